#include "account.h"

#include "frame.h"

#include <QWidget>

accountClass::accountClass(QWidget *window) : QObject(window) { frame::applyFullSize(window, frame::kProductTitle); }
