#include "user.h"

#include "frame.h"

#include <QWidget>

userClass::userClass(QWidget *window) : QObject(window) { frame::applyPopup(window); }
