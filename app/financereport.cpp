#include "financereport.h"

#include "frame.h"

#include <QWidget>

financereportClass::financereportClass(QWidget *window) : QObject(window) { frame::applyFullSize(window, frame::kProductTitle); }
