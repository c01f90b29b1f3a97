#include "bankrecon.h"

#include "frame.h"

#include <QWidget>

bankreconClass::bankreconClass(QWidget *window) : QObject(window) { frame::applyFullSize(window, frame::kProductTitle); }
