#include "store.h"

#include "frame.h"

#include <QWidget>

storeClass::storeClass(QWidget *window) : QObject(window) { frame::applyPopup(window); }
