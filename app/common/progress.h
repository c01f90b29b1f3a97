#pragma once

#include "rows.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace progress {

/// Runs `query` into `rows` behind a progress dialog for `parent`'s window (dialogs::progress),
/// which appears once the reading has lasted about half a second; `total` is the number of rows
/// expected, or 0 when not known (the dialog then counts the rows read). Returns false when the
/// user pressed Cancel: `rows` then holds a part the caller should drop. A failure of the query
/// is rethrown with the rows read before it in `rows`.
bool fill(QWidget *parent, const QString &label, std::int64_t total, RowSink &rows,
          const std::function<void(RowSink &)> &query);

} // namespace progress
