#include "removal.h"

#include "db.h"
#include "journal.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace removal {

namespace sql {
// The unary plus keeps SQLite off the date index: fetching every line through it, in the index's
// order, costs more on a long ledger than one sort of the whole table. The id, last, is not
// shown: it bounds what Remove deletes.
const std::string show =
    "SELECT " + selectList(kColumns) + ", id FROM gl_tran ORDER BY +date DESC, id";
// The lines of one date by id from the date index, a page of them.
const std::string datedPage = "SELECT " + selectList(kColumns) +
                              " FROM gl_tran WHERE date = ? AND id <= ? ORDER BY id LIMIT ?"
                              " OFFSET ?";
const std::string undatedPage = "SELECT " + selectList(kColumns) +
                                " FROM gl_tran WHERE date IS NULL AND id <= ? ORDER BY id LIMIT ?"
                                " OFFSET ?";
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
constexpr const char *removeEvery = "DELETE FROM gl_tran";
} // namespace sql

namespace {

/// Passes the shown columns on to the sink and keeps the largest line id among the rows.
class ListedLines : public RowSink {
public:
  explicit ListedLines(RowSink &grid) : grid_(grid) {}
  void clear() override {
    grid_.clear();
    largestId_.reset();
  }
  using RowSink::addRow;
  void addRow(std::span<const Cell> cells) override {
    grid_.addRow(cells.first(kColumns.size()));
    long long id = 0;
    const std::string_view text = cells[kColumns.size()].value_or(std::string_view{});
    if (std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc{})
      largestId_ = std::max(largestId_.value_or(id), id);
  }
  std::optional<long long> largestId() const { return largestId_; }

private:
  RowSink &grid_;
  std::optional<long long> largestId_;
};

/// The list read a page at a time: a page reads the lines of the dates it spans, up to the
/// largest id listed.
class ListedPages final : public PagedRows {
public:
  ListedPages(const std::vector<totals::DateLines> &dates, long long upTo) : largestId_(upTo) {
    dates_.reserve(dates.size());
    starts_.reserve(dates.size());
    for (const totals::DateLines &d : dates) {
      const auto lines = static_cast<std::size_t>(d.lines);
      starts_.push_back(total_);
      dates_.push_back({.date = d.date, .lines = lines});
      total_ += lines;
    }
  }

  std::size_t rowCount() const override { return starts_.empty() ? 0 : total_; }

  void read(std::size_t first, std::size_t count, RowSink &sink) const override {
    if (first >= total_ || count == 0)
      return;
    // A page is one read: the thread's kept connection, its schema read once, not per page.
    db::read([&](SQLite::Database &conn) {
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
        db::copyRows(q, sink);
        count -= std::min(count, d.lines - offset);
      }
    });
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

} // namespace

Pages listPages(SQLite::Database &conn) {
  const std::optional<std::vector<totals::DateLines>> dates = totals::datesLatestFirst(conn);
  if (!dates)
    return {};
  const std::optional<long long> upTo = journal::largestId(conn);
  return {.rows = std::make_unique<ListedPages>(*dates, upTo.value_or(0)), .upTo = upTo};
}

std::optional<long long> allLines(SQLite::Database &conn, RowSink &sink) {
  SQLite::Statement q(conn, sql::show);
  ListedLines listed(sink);
  db::copyRows(q, listed);
  return listed.largestId();
}

std::int64_t lineCount(SQLite::Database &conn) { return conn.execAndGet(sql::count).getInt64(); }

namespace {

/// While it lives, freed pages of `conn` are not overwritten with zeros (SQLite's FAST mode:
/// only the pages the delete writes anyway are cleared); its end puts the connection's own
/// setting back, and its triggers on again.
///
/// A build of SQLite that clears every freed page writes each page of the lines' table and
/// indexes twice more, into the journal and zeroed, for a removal: 9 s of a 10-second Remove of
/// ten million lines. That clearing protects nothing here: the copy taken just before holds
/// every line removed.
class RemovalWrites {
public:
  explicit RemovalWrites(SQLite::Database &conn)
      : conn_(conn), secureDelete_(conn.execAndGet("PRAGMA secure_delete").getInt()) {
    conn_.exec("PRAGMA secure_delete = FAST");
  }
  ~RemovalWrites() {
    try {
      totals::resumeTriggers(conn_);
      conn_.exec("PRAGMA secure_delete = " + std::to_string(secureDelete_));
    } catch (const std::exception &) {
      // A connection that cannot take a pragma is failing anyway; the write's own error tells.
    }
  }
  RemovalWrites(const RemovalWrites &) = delete;
  RemovalWrites &operator=(const RemovalWrites &) = delete;

private:
  SQLite::Database &conn_;
  int secureDelete_;
};

} // namespace

std::int64_t removeListed(SQLite::Database &conn, std::optional<long long> upTo) {
  const RemovalWrites writes(conn);
  const std::optional<long long> largest = journal::largestId(conn);
  if (upTo && largest && *largest <= *upTo) {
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
    return 0;
  }
  // Lines posted since the list was read stay, so the totals follow each deleted line.
  {
    SQLite::Statement q(conn, sql::remove);
    if (upTo)
      q.bind(1, static_cast<std::int64_t>(*upTo));
    else
      q.bind(1); // NULL: no line
    q.exec();
  }
  if (!upTo)
    return conn.execAndGet(sql::count).getInt64();
  SQLite::Statement after(conn, sql::countAfter);
  after.bind(1, static_cast<std::int64_t>(*upTo));
  after.executeStep();
  return after.getColumn(0).getInt64();
}

} // namespace removal
