#include "remove.h"

#include "backup.h"
#include "db.h"
#include "dialogs.h"
#include "form.h"
#include "frame.h"
#include "grid.h"
#include "op.h"
#include "progress.h"
#include "style.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>

namespace sql {
// Lines within one date come in no fixed order. The unary plus keeps SQLite off the date
// index: fetching every line through it, in the index's order, costs more on a long ledger
// than one sort of the whole table. The id, last, is not shown: it bounds what Remove deletes.
constexpr const char *show =
    "SELECT ac_id, ac_name, date, description, amount, id FROM gl_tran ORDER BY +date DESC, id";
// The list read a page at a time: the dates newest first with their line counts, kept by the
// totals, and the lines of one date by id from the date index. Undated lines come last, as the
// descending sort puts NULL.
constexpr const char *dates = "SELECT dated, date, lines FROM gl_totals_date WHERE lines > 0"
                              " ORDER BY dated DESC, date DESC";
constexpr const char *datedPage =
    "SELECT ac_id, ac_name, date, description, amount FROM gl_tran WHERE date = ? AND id <= ?"
    " ORDER BY id LIMIT ? OFFSET ?";
constexpr const char *undatedPage =
    "SELECT ac_id, ac_name, date, description, amount FROM gl_tran WHERE date IS NULL"
    " AND id <= ? ORDER BY id LIMIT ? OFFSET ?";
// Exactly the lines listed, up to the largest id the list read: the key is AUTOINCREMENT, so
// a line posted after the list was read has a larger id than every line in it, and every line
// up to that id was in it. A line deleted elsewhere meanwhile is simply gone. The mark in
// sqlite_sequence survives the delete, so the line numbering continues after the removal.
constexpr const char *remove = "DELETE FROM gl_tran WHERE id <= ?";
// How far the list has got is shown against this.
constexpr const char *count = "SELECT count(*) FROM gl_tran";
// The lines a removal kept: those posted after the list was read.
constexpr const char *countAfter = "SELECT count(*) FROM gl_tran WHERE id > ?";
// When no line was posted since the list was read, the listed lines are every line, and the
// delete without a condition lets SQLite drop the table's pages at once instead of row by row.
constexpr const char *largestId = "SELECT max(id) FROM gl_tran";
constexpr const char *removeEvery = "DELETE FROM gl_tran";
} // namespace sql

namespace {

constexpr std::size_t kShownColumns = 5;

/// Passes the shown columns on to the grid and keeps the largest line id among the rows.
class ListedLines : public RowSink {
public:
  explicit ListedLines(RowSink &grid) : grid_(grid) {}
  void clear() override {
    grid_.clear();
    largestId_.reset();
  }
  using RowSink::addRow;
  void addRow(std::span<const Cell> cells) override {
    grid_.addRow(cells.first(kShownColumns));
    long long id = 0;
    const std::string_view text = cells[kShownColumns].value_or(std::string_view{});
    if (std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc{})
      largestId_ = std::max(largestId_.value_or(id), id);
  }
  std::optional<long long> largestId() const { return largestId_; }

private:
  RowSink &grid_;
  std::optional<long long> largestId_;
};

std::int64_t lineCount() {
  SQLite::Database conn = db::open();
  return conn.execAndGet(sql::count).getInt64();
}

/// Every line into `sink`; the largest id among them, nullopt for none.
std::optional<long long> allLines(RowSink &sink) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::show);
  ListedLines listed(sink);
  db::copyRows(q, listed);
  return listed.largestId();
}

/// The list as the grid reads it, a page at a time: the dates and their line counts are read
/// once, with the largest id, and a page reads the lines of the dates it spans.
class ListedPages final : public PagedRows {
public:
  std::size_t rowCount() const override { return starts_.empty() ? 0 : total_; }

  void read(std::size_t first, std::size_t count, RowSink &sink) const override {
    if (first >= total_ || count == 0)
      return;
    SQLite::Database conn = db::open();
    SQLite::Statement dated(conn, sql::datedPage);
    SQLite::Statement undated(conn, sql::undatedPage);
    auto at = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), first) -
                                       starts_.begin() - 1);
    std::size_t offset = first - starts_[at];
    for (; at < dates_.size() && count > 0; ++at, offset = 0) {
      const Date &d = dates_[at];
      SQLite::Statement &q = d.date ? dated : undated;
      q.reset();
      int i = 1;
      if (d.date)
        q.bind(i++, *d.date);
      q.bind(i++, static_cast<std::int64_t>(largestId_));
      q.bind(i++, static_cast<std::int64_t>(std::min(count, d.lines - offset)));
      q.bind(i, static_cast<std::int64_t>(offset));
      std::array<Cell, kShownColumns> cells;
      while (q.executeStep()) {
        for (std::size_t c = 0; c < cells.size(); ++c)
          cells[c] = db::column(q, static_cast<int>(c));
        sink.addRow(std::span<const Cell>(cells));
      }
      count -= std::min(count, d.lines - offset);
    }
  }

  /// The list of every line of `conn` up to the largest id, or nullptr when the totals cannot
  /// be relied on; `largest` gets that id (nullopt for an empty ledger).
  static std::unique_ptr<ListedPages> list(SQLite::Database &conn,
                                           std::optional<long long> &largest) {
    // The counts and the bound are read in one transaction, so that they describe one moment.
    SQLite::Transaction tx(conn, SQLite::TransactionBehavior::DEFERRED);
    if (!totals::present(conn))
      return nullptr;
    auto pages = std::make_unique<ListedPages>();
    {
      SQLite::Statement q(conn, sql::largestId);
      q.executeStep();
      if (!q.getColumn(0).isNull())
        largest = q.getColumn(0).getInt64();
    }
    SQLite::Statement q(conn, sql::dates);
    while (q.executeStep()) {
      const SQLite::Column date = q.getColumn(1);
      // A date the totals hold as other than text is compared otherwise by the lines' own sort.
      if (q.getColumn(0).getInt() != 0 && !date.isText())
        return nullptr;
      const auto lines = static_cast<std::size_t>(q.getColumn(2).getInt64());
      pages->starts_.push_back(pages->total_);
      pages->dates_.push_back({q.getColumn(0).getInt() != 0
                                   ? std::optional<std::string>(date.getString())
                                   : std::nullopt,
                               lines});
      pages->total_ += lines;
    }
    pages->largestId_ = largest.value_or(0);
    tx.commit();
    return pages;
  }

private:
  struct Date {
    std::optional<std::string> date; ///< nullopt for the undated lines
    std::size_t lines = 0;
  };
  std::vector<Date> dates_;
  std::vector<std::size_t> starts_; ///< the first row of each date
  std::size_t total_ = 0;
  long long largestId_ = 0;
};

/// One statement, all or nothing: a failure part-way rolls every line back. Nothing is
/// deleted when nothing was listed. Returns how many lines stay because they were posted after
/// the list was read.
std::int64_t removeListedLines(std::optional<long long> largestListed) {
  SQLite::Database conn = db::open();
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  bool nothingSince = false;
  {
    SQLite::Statement largest(conn, sql::largestId);
    largest.executeStep();
    nothingSince = largestListed && !largest.getColumn(0).isNull() &&
                   largest.getColumn(0).getInt64() <= *largestListed;
  }
  if (nothingSince) {
    // Every line goes. SQLite frees a whole table's pages at once only while no DELETE trigger
    // would fire: a million lines in half a second, against 1.6 s line by line through the table
    // and its three indexes and 5.7 s with the totals' triggers running for each. So the totals'
    // own triggers are left out of this one delete and the totals emptied with it. A trigger of
    // anyone else's on gl_tran still fires for each line, and the totals then follow line by line.
    const bool ownTriggersOnly = totals::onlyOwnTriggers(conn);
    const bool keptTotals = totals::kept(conn);
    if (ownTriggersOnly)
      totals::suspendTriggers(conn);
    conn.exec(sql::removeEvery);
    if (ownTriggersOnly && keptTotals)
      totals::clear(conn);
    tx.commit();
    return 0;
  }
  // Lines posted since the list was read stay, so the totals follow each deleted line.
  {
    SQLite::Statement q(conn, sql::remove);
    if (largestListed)
      q.bind(1, static_cast<std::int64_t>(*largestListed));
    else
      q.bind(1); // NULL: no line
    q.exec();
  }
  std::int64_t kept = 0;
  if (largestListed) {
    SQLite::Statement after(conn, sql::countAfter);
    after.bind(1, static_cast<std::int64_t>(*largestListed));
    after.executeStep();
    kept = after.getColumn(0).getInt64();
  } else {
    kept = conn.execAndGet(sql::count).getInt64();
  }
  tx.commit();
  return kept;
}

QString keptText(std::int64_t kept) {
  return kept == 1 ? QStringLiteral("1 line posted since the list was read was kept.")
                   : QStringLiteral("%1 lines posted since the list was read were kept.").arg(kept);
}

const QString kNotReadWhole =
    QStringLiteral("The list was not read to its end; Remove deletes nothing until it is.");

} // namespace

removeClass::removeClass(QWidget *window) : QObject(window), window_(window) {
  frame::applyPopup(window);
  QVBoxLayout *layout = frame::popupColumn(window, 8);
  layout->addWidget(frame::titleBar(
      QStringLiteral("Remove all gl transactions except Chart of Account"), window));

  auto *warning = new QLabel(QStringLiteral("Please backup your data before remove"), window);
  warning->setObjectName(QStringLiteral("lbl_warning"));
  warning->setAlignment(Qt::AlignCenter);
  warning->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: bold;")
                             .arg(QLatin1String(style::kWarning))
                             .arg(style::kEmphasisPt));
  layout->addWidget(warning);

  btn_remove = form::button(QStringLiteral("btn_remove"), QStringLiteral("Remove"), window);
  btn_remove->setMinimumWidth(140);
  layout->addWidget(btn_remove, 0, Qt::AlignHCenter);

  // Where the grid stands, so that a list cut short is not taken for the whole ledger.
  lbl_unread = new QLabel(kNotReadWhole, window);
  lbl_unread->setObjectName(QStringLiteral("lbl_unread"));
  lbl_unread->setStyleSheet(
      QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(style::kWarning)));
  lbl_unread->hide();
  layout->addWidget(lbl_unread);
  layout->addWidget(buildGrid());
  setTabOrder();

  connect(btn_remove, &QPushButton::clicked, this, &removeClass::remove);

  show();
  btn_remove->setFocus(Qt::OtherFocusReason);
}

QWidget *removeClass::buildGrid() {
  transactionTable =
      new RecordGrid(QStringLiteral("transactionTable"),
                     {{QStringLiteral("ac_id"), QStringLiteral("Account Code"), 120},
                      {QStringLiteral("ac_name"), QStringLiteral("Name"), 240},
                      {QStringLiteral("date"), QStringLiteral("Date"), 100},
                      {QStringLiteral("description"), QStringLiteral("Description"), 400},
                      {QStringLiteral("amount"), QStringLiteral("Amount"), 140}},
                     window_);
  return transactionTable;
}

void removeClass::setTabOrder() { form::chainTabs({btn_remove, transactionTable}); }

bool removeClass::show() {
  // With the totals kept, the list reads only the pages on screen; a file without them (or with
  // totals marked stale) is read whole, as it always was.
  {
    std::unique_ptr<ListedPages> pages;
    std::optional<long long> largest;
    if (!op::run(window_, [&] {
          SQLite::Database conn = db::open();
          pages = ListedPages::list(conn, largest);
        })) {
      lbl_unread->setVisible(!listedWhole_);
      return listedWhole_;
    }
    if (pages) {
      listedUpTo_ = largest;
      listedWhole_ = true;
      transactionTable->records()->replace(std::move(pages));
      lbl_unread->setVisible(false);
      return true;
    }
  }
  RecordTable rows;
  std::optional<long long> largest;
  bool cancelled = false;
  // A long ledger takes a moment to list: its progress shows, and Cancel keeps the list as it
  // was, and so what Remove would delete.
  const bool listed = op::run(window_, [&] {
    try {
      cancelled =
          !progress::fill(window_, QStringLiteral("Reading every line of the ledger"), lineCount(),
                          rows, [&largest](RowSink &sink) { largest = allLines(sink); });
    } catch (...) {
      // The rows read before a failure stay listed; such a list bounds nothing.
      listedUpTo_.reset();
      listedWhole_ = false;
      transactionTable->records()->replace(std::move(rows));
      throw;
    }
  });
  if (listed && !cancelled) {
    listedUpTo_ = largest;
    listedWhole_ = true;
    transactionTable->records()->replace(std::move(rows));
  }
  // A Cancel after a whole list keeps it, and what Remove deletes.
  lbl_unread->setVisible(!listedWhole_);
  return listedWhole_;
}

void removeClass::remove() {
  // Remove deletes what the list holds, so a list cut short is read again first, to be seen
  // before the question.
  if (!listedWhole_ && !show()) {
    dialogs::error(window_, kNotReadWhole);
    return;
  }
  if (!dialogs::confirm(window_, QStringLiteral("Are you sure to remove?")))
    return;
  // The removal cannot be undone; the copy is the way back, and going on without it is the
  // user's choice. Cancel while it is made removes nothing.
  const backup::Outcome copy = backup::takeShown(window_, "removal");
  if (copy.cancelled)
    return;
  if (copy.failure && !dialogs::confirm(window_, backup::kFailedText + *copy.failure +
                                                     QStringLiteral(". Remove every line without a "
                                                                    "copy?")))
    return;
  std::int64_t kept = 0;
  if (!op::run(window_, [&] { kept = removeListedLines(listedUpTo_); }))
    return;
  // The list shows lines that are gone now: a Cancel of the new one must not keep it.
  listedWhole_ = false;
  listedUpTo_.reset();
  transactionTable->records()->replace(RecordTable());
  show();
  if (kept > 0)
    dialogs::info(window_, dialogs::kInfoTitle, keptText(kept));
}
