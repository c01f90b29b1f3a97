#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class storeClass : public QObject {
  Q_OBJECT
public:
  explicit storeClass(QWidget *window);
};
