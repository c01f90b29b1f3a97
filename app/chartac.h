#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class chartacClass : public QObject {
  Q_OBJECT
public:
  explicit chartacClass(QWidget *window);
};
