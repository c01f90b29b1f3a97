#include "chartac.h"

#include "frame.h"

#include <QWidget>

chartacClass::chartacClass(QWidget *window) : QObject(window) { frame::applyPopup(window); }
