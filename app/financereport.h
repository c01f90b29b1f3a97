#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class financereportClass : public QObject {
  Q_OBJECT
public:
  explicit financereportClass(QWidget *window);
};
