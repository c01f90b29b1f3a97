#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class ledgerClass : public QObject {
  Q_OBJECT
public:
  explicit ledgerClass(QWidget *window);
};
