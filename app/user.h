#pragma once

#include <QObject>

class QWidget;

/// Not built yet: the window form only.
class userClass : public QObject {
  Q_OBJECT
public:
  explicit userClass(QWidget *window);
};
