#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;
class RecordGrid;
class RowSink;

/// The one shape of an operation: the slot reads the form and validates it, then runs the work
/// here (busy cursor, failures caught), reports and refreshes. No exception leaves a slot.
namespace op {

/// Runs `work` under the busy cursor. When it throws a std::exception, the cursor goes back and
/// then an error box owned by `window`'s window shows "Error due to : " and the message; false
/// then.
bool run(QWidget *window, const std::function<void()> &work);

/// Runs `work` under the busy cursor, for the operations that word their own failure: the
/// message of the std::exception it threw, or nullopt. The cursor is back when it returns.
std::optional<QString> attempt(const std::function<void()> &work);

/// A search or filter into `grid`: runs `query`, which writes every matching row, as run() does.
/// When it found none, "No record found" in an error box and false; the grid keeps what it
/// showed then, and after a failure. A long search shows its progress (progress::fill); its
/// Cancel leaves the grid as it was and shows nothing more; false then.
bool fillOrNone(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query);

/// A list or computation into `grid`, as run() runs it and with its progress shown when it takes
/// long: the rows replace the grid's once `query` is done. `query` empties its sink before it
/// writes (a computation once its first read has succeeded): after a failure the grid shows the
/// rows written since, or keeps what it showed when the failure came first. Cancel leaves the
/// grid as it was. False after a failure or a Cancel.
bool fill(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query);

namespace detail {
QWidget *open(QWidget *owner, const std::function<QObject *(QWidget *)> &build);
}

/// Builds a `Screen` on a new child window of `owner` and shows the window. A screen that cannot
/// be built is reported in an error box owned by `owner`, as run() words it, and leaves no
/// window; nullptr then.
template <typename Screen> QWidget *openScreen(QWidget *owner) {
  return detail::open(owner, [](QWidget *window) -> QObject * { return new Screen(window); });
}

} // namespace op
