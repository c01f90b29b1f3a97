#include "op.h"

#include "db.h"
#include "dialogs.h"
#include "frame.h"
#include "grid.h"
#include "progress.h"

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

std::optional<QString> attempt(const std::function<void()> &work) {
  BusyCursor busy;
  try {
    work();
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

bool run(QWidget *window, const std::function<void()> &work) {
  // The box opens once the cursor is back: from then on the user is asked to read, not to wait.
  const std::optional<QString> failure = attempt(work);
  if (failure)
    dialogs::error(window, db::errorText(*failure));
  return !failure;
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

bool fill(QWidget *window, RecordGrid *grid, const std::function<void(RowSink &)> &query) {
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
      cancelled = !progress::fill(window, kReading, 0, written, query);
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
