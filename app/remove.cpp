#include "remove.h"

#include "frame.h"

#include <QWidget>

removeClass::removeClass(QWidget *window) : QObject(window) { frame::applyPopup(window); }
