#pragma once

#include "guarded.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;
class QWidget;
class RecordGrid;
class RowSink;

namespace SQLite {
class Database;
}

/// The one shape of an operation: the slot reads the form and validates it, then runs the work
/// here (busy cursor, failures caught), reports and refreshes. No exception leaves a slot.
namespace op {

/// Runs `work` under the busy cursor. When it throws a std::exception, the cursor goes back and
/// then an error box owned by `window`'s window shows "Error due to : " and the message; false
/// then. Cancelled (the user stopped it) is no failure to report: false, and no box.
bool run(QWidget *window, const std::function<void()> &work);

/// run() for one read of the ledger: `work` gets a connection of its own inside one read
/// transaction (db::read), so that everything it reads is of one moment.
bool read(QWidget *window, const std::function<void(SQLite::Database &)> &work);
/// run() for one change of the ledger: `work` gets a connection of its own inside one
/// IMMEDIATE transaction (db::write), committed when it returns and rolled back when it throws.
bool write(QWidget *window, const std::function<void(SQLite::Database &)> &work);

/// What became of work run by attempt().
struct Attempt {
  std::optional<QString> failure; ///< the message of the std::exception it threw
  bool cancelled = false;         ///< the user stopped it (Cancelled): no failure to report
  bool done() const { return !failure && !cancelled; }
};

/// Runs `work` under the busy cursor, for the operations that word their own failure. The
/// cursor is back when it returns.
Attempt attempt(const std::function<void()> &work);

/// The progress dialog's label and the number of rows a fill expects (0 when not known: the
/// dialog then counts the rows read).
struct Progress {
  QString label;
  std::int64_t total = 0;
};

/// A search or filter into `grid`: runs `query`, which writes every matching row, as run() does.
/// When it found none, "No record found" in an error box and false; the grid keeps what it
/// showed then, and after a failure. A long search shows its progress (progress::fill); its
/// Cancel leaves the grid as it was and shows nothing more; false then.
bool fillOrNone(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query);
/// fillOrNone() whose query reads on one connection, in one snapshot (db::read).
bool fillOrNone(QWidget *window, RecordGrid *grid,
                const std::function<void(SQLite::Database &, RowSink &)> &query);

/// A list or computation into `grid`, as run() runs it and with its progress shown when it takes
/// long: the rows replace the grid's once `query` is done. `query` empties its sink before it
/// writes (a computation once its first read has succeeded): after a failure the grid shows the
/// rows written since, or keeps what it showed when the failure came first. Cancel leaves the
/// grid as it was. False after a failure or a Cancel.
bool fill(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query);
/// fill() with the progress dialog's own label and expected rows.
bool fill(QWidget *window, RecordGrid *grid, const Progress &progress,
          const std::function<void(RowSink &)> &query);
/// fill() whose query reads on one connection, in one snapshot (db::read).
bool fill(QWidget *window, RecordGrid *grid,
          const std::function<void(SQLite::Database &, RowSink &)> &query);
bool fill(QWidget *window, RecordGrid *grid, const Progress &progress,
          const std::function<void(SQLite::Database &, RowSink &)> &query);

/// The boxes that end a guarded write.
struct GuardedTexts {
  QString done;    ///< a success box ("Account Updated Successfully")
  QString missing; ///< an error box: the record is gone
  QString changed; ///< an error box: changed elsewhere (dialogs::changedElsewhere's wording)
};
/// Shows the box `outcome` calls for; true when it was Done.
bool told(QWidget *window, Guarded outcome, const GuardedTexts &texts);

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
