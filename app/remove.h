#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class removeClass : public QObject {
  Q_OBJECT
public:
  explicit removeClass(QWidget *window);
};
