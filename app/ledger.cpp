#include "ledger.h"

#include "frame.h"

#include <QWidget>

ledgerClass::ledgerClass(QWidget *window) : QObject(window) { frame::applyFullSize(window, frame::kProductTitle); }
