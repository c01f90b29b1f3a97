#pragma once

#include <QApplication>

/// Shows the busy cursor for the life of the guard. Take it around work that may run long on a
/// big ledger, and let it end before a message box opens.
class BusyCursor {
public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor &) = delete;
  BusyCursor &operator=(const BusyCursor &) = delete;
};
