#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class accountClass : public QObject {
  Q_OBJECT
public:
  explicit accountClass(QWidget *window);
};
