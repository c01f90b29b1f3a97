#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class bankreconClass : public QObject {
  Q_OBJECT
public:
  explicit bankreconClass(QWidget *window);
};
