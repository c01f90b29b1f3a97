#include "op.h"

#include "db.h"
#include "dialogs.h"
#include "frame.h"
#include "grid.h"
#include "progress.h"
#include "rows.h"

#include <QApplication>

#include <exception>
#include <utility>

namespace op {

namespace {
const QString kSearching = QStringLiteral("Searching the ledger");
const QString kReading = QStringLiteral("Reading the ledger");

/// The busy cursor for the life of the guard.
class BusyCursor {
public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor &) = delete;
  BusyCursor &operator=(const BusyCursor &) = delete;
};
} // namespace

Attempt attempt(const std::function<void()> &work) {
  BusyCursor busy;
  Attempt out;
  try {
    work();
  } catch (const Cancelled &) {
    out.cancelled = true;
  } catch (const std::exception &e) {
    out.failure = QString::fromUtf8(e.what());
  }
  return out;
}

bool run(QWidget *window, const std::function<void()> &work) {
  // The box opens once the cursor is back: from then on the user is asked to read, not to wait.
  const Attempt outcome = attempt(work);
  if (outcome.failure)
    dialogs::error(window, db::errorText(*outcome.failure));
  return outcome.done();
}

bool read(QWidget *window, const std::function<void(SQLite::Database &)> &work) {
  return run(window, [&] { db::read(work); });
}

bool write(QWidget *window, const std::function<void(SQLite::Database &)> &work) {
  return run(window, [&] { db::write(work); });
}

namespace {
/// The query of a fill on one connection, in one snapshot.
std::function<void(RowSink &)>
inSnapshot(const std::function<void(SQLite::Database &, RowSink &)> &query) {
  return [&query](RowSink &sink) { db::read([&](SQLite::Database &conn) { query(conn, sink); }); };
}
} // namespace

bool fillOrNone(QWidget *window, RecordGrid *grid,
                const std::function<void(SQLite::Database &, RowSink &)> &query) {
  return fillOrNone(window, grid, inSnapshot(query));
}

bool fill(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query) {
  return fill(window, grid, Progress{kReading, 0}, query);
}

bool fill(QWidget *window, RecordGrid *grid,
          const std::function<void(SQLite::Database &, RowSink &)> &query) {
  return fill(window, grid, Progress{kReading, 0}, inSnapshot(query));
}

bool fill(QWidget *window, RecordGrid *grid, const Progress &shown,
          const std::function<void(SQLite::Database &, RowSink &)> &query) {
  return fill(window, grid, shown, inSnapshot(query));
}

bool fillOrNone(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query) {
  RecordTable rows;
  bool cancelled = false;
  if (!run(window, [&] { cancelled = !progress::fill(window, kSearching, 0, rows, query); }) ||
      cancelled)
    return false;
  if (rows.rowCount() == 0) {
    dialogs::error(window, dialogs::kNoRecord);
    return false;
  }
  grid->records()->replace(std::move(rows));
  return true;
}

bool fill(QWidget *window, RecordGrid *grid, const Progress &shown,
          const std::function<void(RowSink &)> &query) {
  /// Notes whether the query has begun to write: emptied its sink or added a row.
  class Begun final : public RowSink {
  public:
    explicit Begun(RowSink &inner) : inner_(inner) {}
    void clear() override {
      begun = true;
      inner_.clear();
    }
    using RowSink::addRow;
    void addRow(std::span<const Cell> cells) override {
      begun = true;
      inner_.addRow(cells);
    }
    using RowSink::addRowAs;
    void addRowAs(RowRole role, std::span<const Cell> cells) override {
      begun = true;
      inner_.addRowAs(role, cells);
    }
    bool begun = false;

  private:
    RowSink &inner_;
  };
  RecordTable rows;
  Begun written(rows);
  bool cancelled = false;
  const bool done = run(window, [&] {
    try {
      cancelled = !progress::fill(window, shown.label, shown.total, written, query);
    } catch (...) {
      if (written.begun)
        grid->records()->replace(std::move(rows));
      throw;
    }
  });
  if (!done || cancelled)
    return false;
  grid->records()->replace(std::move(rows));
  return true;
}

bool told(QWidget *window, Guarded outcome, const GuardedTexts &texts) {
  switch (outcome) {
  case Guarded::Done: dialogs::success(window, texts.done); return true;
  case Guarded::Missing: dialogs::error(window, texts.missing); return false;
  case Guarded::Changed: dialogs::error(window, texts.changed); return false;
  }
  return false;
}

namespace detail {

QWidget *open(QWidget *owner, const std::function<QObject *(QWidget *)> &build) {
  QWidget *window = frame::newChildWindow(owner);
  try {
    build(window);
  } catch (const std::exception &e) {
    delete window; // a window whose screen could not be built is not left behind
    dialogs::error(owner, db::errorText(e));
    return nullptr;
  }
  window->show();
  return window;
}

} // namespace detail

} // namespace op
