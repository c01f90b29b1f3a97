#include "reconciliation.h"

#include "db.h"
#include "ledgerfile.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <span>
#include <stdexcept>
#include <thread>

namespace sql {
// Earlier lines still waiting to clear, then the whole month: each a range of the (ac_id, date)
// index. The column after the grid's tells the lines still waiting to clear from the cleared
// ones.
// Each reads the ids from its index first and then the lines in ascending id, so that the lines
// come in the order shown without sorting whole rows, and neighbouring ids share a page.
const std::string earlierUncleared = "SELECT " + selectList(bankrecon::kBankColumns) +
                                     ", 1 FROM gl_tran WHERE id IN (SELECT id FROM gl_tran"
                                     " WHERE ac_id = ? AND date < ? AND txt1 IS NOT 'x')"
                                     " ORDER BY id";
const std::string monthLines = "SELECT " + selectList(bankrecon::kBankColumns) +
                               ", txt1 IS NOT 'x' FROM gl_tran WHERE id IN (SELECT id"
                               " FROM gl_tran WHERE ac_id = ? AND date >= ? AND date <= ?)"
                               " ORDER BY id";
// Whether the earlier lines are enough to be worth a connection of their own (see bankLines).
constexpr const char *manyEarlier = "SELECT count(*) >= 2000 FROM (SELECT 1 FROM gl_tran"
                                    " WHERE ac_id = ? AND date < ? AND txt1 IS NOT 'x' LIMIT 2000)";
constexpr const char *journalMode = "PRAGMA journal_mode";
constexpr const char *accountName =
    "SELECT ac_name FROM chartac WHERE ac_id = ? ORDER BY id LIMIT 1";
constexpr const char *outstanding = "SELECT id, date, description, amount FROM gl_tran"
                                    " WHERE ac_id = ? AND date <= ? AND txt1 IS NOT 'x'"
                                    " ORDER BY id";
// A double-click sets the opposite of what the grid showed, and only while the line still
// holds that: ticked ("x") or not (anything else, NULL included).
constexpr const char *tick = "UPDATE gl_tran SET txt1 = 'x' WHERE id = ? AND txt1 IS NOT 'x'";
constexpr const char *untick = "UPDATE gl_tran SET txt1 = '' WHERE id = ? AND txt1 IS 'x'";
constexpr const char *lineExists = "SELECT EXISTS (SELECT 1 FROM gl_tran WHERE id = ?)";
} // namespace sql

namespace bankrecon {

namespace {

std::string text(SQLite::Statement &q, int i) {
  const Cell c = db::column(q, i);
  return c ? std::string(*c) : std::string();
}

/// The outstanding line of the current row, whose first four columns are id, date, description
/// and amount.
OutstandingLine outstandingLine(SQLite::Statement &q) {
  return {.id = q.getColumn(0).getInt64(),
          .date = text(q, 1),
          .description = text(q, 2),
          .amount = text(q, 3)};
}

/// Writes the grid's columns of each row into `sink`, and the rows still waiting to clear into
/// `outstanding` when given.
void copyGroup(SQLite::Statement &q, RowSink &sink, std::vector<OutstandingLine> *outstanding) {
  std::array<Cell, kBankColumns.size()> cells;
  while (q.executeStep()) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = db::column(q, static_cast<int>(i));
    sink.addRow(std::span<const Cell>(cells));
    // The cells already read give the line; NULL texts read as empty.
    if (outstanding && q.getColumn(static_cast<int>(kBankColumns.size())).getInt() != 0)
      outstanding->push_back({.id = q.getColumn(ColId).getInt64(),
                              .date = std::string(cells[ColDate].value_or("")),
                              .description = std::string(cells[ColDescription].value_or("")),
                              .amount = std::string(cells[ColAmount].value_or(""))});
  }
}

} // namespace

namespace {

/// One group of the bank grid read into memory: its rows, and its lines still waiting to clear.
struct Group {
  RecordTable rows;
  std::vector<OutstandingLine> uncleared;
};

void readEarlier(SQLite::Database &conn, std::string_view acId, std::string_view start,
                 RowSink &sink, std::vector<OutstandingLine> *uncleared) {
  SQLite::Statement earlier(conn, sql::earlierUncleared);
  earlier.bind(1, std::string(acId));
  earlier.bind(2, std::string(start));
  copyGroup(earlier, sink, uncleared);
}

/// The earlier lines on a connection of its own, read on another thread while `conn` reads the
/// month, when that gives the same lines as reading them on `conn`; nullopt when it cannot.
///
/// `conn` takes its read lock first and holds it to its commit. Without a write-ahead log no
/// other program can commit while a reader holds that lock, so the second connection, which
/// reads within that time, sees the very snapshot `conn` sees. A writer already waiting to
/// commit keeps new readers out: the second connection does not wait for it (it would wait for
/// `conn`, which waits for it), and the earlier lines are then read on `conn` after all.
class EarlierBeside {
public:
  EarlierBeside(SQLite::Database &conn, std::string_view acId, std::string_view start,
                bool wantUncleared) {
    SQLite::Statement many(conn, sql::manyEarlier);
    many.bind(1, std::string(acId));
    many.bind(2, std::string(start));
    // Within a transaction that read took the lock, and the log's mode is then the file's own.
    if (!many.executeStep() || many.getColumn(0).getInt() == 0 ||
        sqlite3_get_autocommit(conn.getHandle()) != 0 ||
        conn.execAndGet(sql::journalMode).getString() == "wal")
      return;
    reader_ =
        std::jthread([this, acId = std::string(acId), start = std::string(start), wantUncleared] {
          try {
            // No busy wait, from the first read of the schema on.
            SQLite::Database other(ledgerfile::kName, SQLite::OPEN_READONLY, 0);
            SQLite::Transaction tx(other, SQLite::TransactionBehavior::DEFERRED);
            Group g;
            readEarlier(other, acId, start, g.rows, wantUncleared ? &g.uncleared : nullptr);
            tx.commit();
            read_ = std::move(g);
          } catch (...) {
            // Busy, or any other failure: `conn` reads the lines itself and reports what fails.
            read_.reset();
          }
        });
  }

  EarlierBeside(const EarlierBeside &) = delete;
  EarlierBeside &operator=(const EarlierBeside &) = delete;

  /// Whether the lines are being read beside.
  bool reading() const { return reader_.joinable(); }
  /// The lines read beside, once the reading ended; nullopt when `conn` is to read them.
  std::optional<Group> take() {
    if (!reader_.joinable())
      return std::nullopt;
    reader_.join();
    return std::move(read_);
  }

private:
  std::optional<Group> read_;
  std::jthread reader_;
};

void copyRows(const RecordTable &from, RowSink &to) {
  std::vector<Cell> cells;
  for (std::size_t r = 0; r < from.rowCount(); ++r) {
    cells.resize(from.cellCount(r));
    for (std::size_t c = 0; c < cells.size(); ++c)
      cells[c] = from.cell(r, c);
    to.addRowAs(from.role(r), std::span<const Cell>(cells));
  }
}

} // namespace

void bankLines(SQLite::Database &conn, std::string_view acId, std::string_view start,
               std::string_view end, RowSink &sink, std::vector<OutstandingLine> *outstanding) {
  std::vector<OutstandingLine> earlierLines, monthUncleared;
  const auto readMonth = [&](RowSink &into) {
    SQLite::Statement month(conn, sql::monthLines);
    month.bind(1, std::string(acId));
    month.bind(2, std::string(start));
    month.bind(3, std::string(end));
    copyGroup(month, into, outstanding ? &monthUncleared : nullptr);
  };
  EarlierBeside earlier(conn, acId, start, outstanding != nullptr);
  if (!earlier.reading()) {
    readEarlier(conn, acId, start, sink, outstanding ? &earlierLines : nullptr);
    readMonth(sink);
  } else {
    // The month is held until the earlier lines are in the sink, and a failure of its reading
    // until the rows read before it are: the sink gets what a reading on `conn` alone gives.
    RecordTable monthRows;
    std::exception_ptr monthFailure;
    try {
      readMonth(monthRows);
    } catch (...) {
      monthFailure = std::current_exception();
    }
    if (std::optional<Group> beside = earlier.take()) {
      copyRows(beside->rows, sink);
      earlierLines = std::move(beside->uncleared);
    } else {
      readEarlier(conn, acId, start, sink, outstanding ? &earlierLines : nullptr);
    }
    copyRows(monthRows, sink);
    if (monthFailure)
      std::rethrow_exception(monthFailure);
  }
  if (!outstanding)
    return;
  // A line posted late may carry an earlier date than lines of the month with lower ids.
  outstanding->reserve(outstanding->size() + earlierLines.size() + monthUncleared.size());
  std::merge(std::make_move_iterator(earlierLines.begin()),
             std::make_move_iterator(earlierLines.end()),
             std::make_move_iterator(monthUncleared.begin()),
             std::make_move_iterator(monthUncleared.end()), std::back_inserter(*outstanding),
             [](const OutstandingLine &a, const OutstandingLine &b) { return a.id < b.id; });
}

std::optional<std::string> accountName(SQLite::Database &conn, std::string_view acId) {
  SQLite::Statement q(conn, sql::accountName);
  q.bind(1, std::string(acId));
  if (!q.executeStep())
    return std::nullopt;
  return text(q, 0);
}

numbers::Decimal bookBalance(SQLite::Database &conn, std::string_view acId, std::string_view end) {
  return totals::accountSum(conn, std::string(acId), std::string(end), true)
      .value_or(numbers::Decimal());
}

std::vector<OutstandingLine> outstandingLines(SQLite::Database &conn, std::string_view acId,
                                              std::string_view end) {
  SQLite::Statement q(conn, sql::outstanding);
  q.bind(1, std::string(acId));
  q.bind(2, std::string(end));
  std::vector<OutstandingLine> lines;
  while (q.executeStep())
    lines.push_back(outstandingLine(q));
  return lines;
}

void search(SQLite::Database &conn, std::string_view acId, std::string_view start,
            std::string_view end, RowSink &sink, SearchRead &out) {
  out = {};
  sink.clear();
  std::vector<OutstandingLine> outstanding;
  bankLines(conn, acId, start, end, sink, &outstanding);
  out.outstanding = std::move(outstanding);
  out.listed = true;
  out.accountName = accountName(conn, acId);
  out.named = true;
  if (out.accountName)
    out.bookBalance = bookBalance(conn, acId, end);
}

void searchStatement(SQLite::Database &conn, std::string_view acId, std::string_view end,
                     SearchRead &out) {
  out = {};
  out.accountName = accountName(conn, acId);
  out.named = true;
  if (!out.accountName)
    return;
  out.bookBalance = bookBalance(conn, acId, end);
  out.outstanding = outstandingLines(conn, acId, end);
}

bool setTick(SQLite::Database &conn, std::int64_t id, bool shownCleared) {
  SQLite::Statement write(conn, shownCleared ? sql::untick : sql::tick);
  write.bind(1, static_cast<int64_t>(id));
  if (write.exec() > 0)
    return true;
  SQLite::Statement exists(conn, sql::lineExists);
  exists.bind(1, static_cast<int64_t>(id));
  exists.executeStep();
  if (exists.getColumn(0).getInt() == 0)
    throw std::runtime_error("line " + std::to_string(id) + " is no longer in the ledger");
  return false;
}

void markTick(RecordTable &grid, std::vector<OutstandingLine> &outstanding, std::size_t row,
              std::string_view start, bool cleared) {
  const std::vector<std::string> line = grid.rowTexts(row);
  const std::int64_t id = std::stoll(line.at(ColId));
  const std::string &date = line.at(ColDate);
  const auto at =
      std::lower_bound(outstanding.begin(), outstanding.end(), id,
                       [](const OutstandingLine &l, std::int64_t value) { return l.id < value; });
  const bool listed = at != outstanding.end() && at->id == id;
  if (cleared && listed)
    outstanding.erase(at);
  else if (!cleared && !listed)
    outstanding.insert(at, {.id = id,
                            .date = date,
                            .description = line.at(ColDescription),
                            .amount = line.at(ColAmount)});

  // The rows change only as a whole, so the grid is copied with the one row altered; the copy
  // is of what is held in memory, a few thousand rows at most, never of the ledger.
  const bool leaves = cleared && date < start;
  RecordTable next;
  next.reserve(grid.rowCount(), kBankColumns.size(), grid.byteCount() + 1);
  std::vector<Cell> cells;
  for (std::size_t r = 0; r < grid.rowCount(); ++r) {
    if (r == row && leaves)
      continue;
    cells.assign(grid.cellCount(r), std::nullopt);
    for (std::size_t c = 0; c < cells.size(); ++c)
      cells[c] = grid.cell(r, c);
    if (r == row) {
      cells.resize(std::max<std::size_t>(cells.size(), kBankColumns.size()));
      cells[ColTick] = cleared ? kCleared : std::string_view();
    }
    next.addRowAs(grid.role(r), std::span<const Cell>(cells));
  }
  grid = std::move(next);
}

numbers::Decimal readBankBalance(std::string_view text) {
  if (!numbers::readDecimal(text))
    throw std::invalid_argument("Bank Statement Balance \"" + std::string(text) +
                                "\" is not a number");
  // 1e308 or 39 digits would reconcile against a double that has lost the cents.
  const numbers::Decimal balance = numbers::Decimal::parse(text);
  if (!balance.isExact())
    throw std::invalid_argument("Bank Statement Balance \"" + std::string(text) +
                                "\" has more digits than the reconciliation holds exactly");
  return balance;
}

std::string statementHead(const StatementInput &in) {
  std::string out;
  out += "Bank Reconciliation Statemet: \n";
  out += "Month Ended : " + in.monthEnd + "\n";
  out += "Bank Account : " + in.accountName + "\n";
  out += "\n";
  out += "Balance as per Bank Statement: " + in.bankBalance + "\n";
  out += "\n";
  out += "+-: Outstanding checks \n";
  out += "\n";
  return out;
}

void writeStatement(const StatementInput &in, TextSink &out) {
  out.clear();
  numbers::Decimal adjusted = readBankBalance(in.bankBalance);
  out.write(statementHead(in));
  for (const OutstandingLine &line : in.outstanding) {
    if (!numbers::readDecimal(line.amount))
      throw std::invalid_argument("the amount \"" + line.amount + "\" of line " +
                                  std::to_string(line.id) + " is not a number");
    const numbers::Decimal value = numbers::Decimal::parse(line.amount);
    adjusted += value;
    if (!value.isExact() || !adjusted.isExact())
      throw std::invalid_argument("the amount \"" + line.amount + "\" of line " +
                                  std::to_string(line.id) +
                                  " is beyond the figures the sums hold exactly");
    out.write(line.date + " " + line.description + " " + line.amount + "\n");
  }
  out.write("\n");
  out.write("Book Balance: " + adjusted.text() + "\n");
  out.write("Unreconciled Balance: " + db::exactSum(in.bookBalance - adjusted).text() + "\n");
}

std::optional<ChangedLines> changedLines(std::string_view shown, std::string_view next) {
  if (shown.empty() || next.empty() || shown.back() != '\n' || next.back() != '\n')
    return std::nullopt;
  const std::size_t shorter = std::min(shown.size(), next.size());
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(shorter),
                    next.begin())
          .first -
      shown.begin());
  // The lines both begin with: up to the last line break in the bytes they share.
  const std::size_t lastBreak = same == 0 ? std::string_view::npos : shown.rfind('\n', same - 1);
  ChangedLines c;
  c.begin = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  // The bytes both end with, never reaching back into the lines they begin with.
  std::size_t tail = 0;
  while (tail < shorter - c.begin && shown[shown.size() - 1 - tail] == next[next.size() - 1 - tail])
    ++tail;
  c.oldEnd = shown.size() - tail;
  c.newEnd = next.size() - tail;
  const auto lineStart = [&](std::string_view text, std::size_t at) {
    return at == c.begin || text[at - 1] == '\n';
  };
  if (!lineStart(shown, c.oldEnd) || !lineStart(next, c.newEnd)) {
    // The shared end starts within a line: it is taken from the first line break in it, which
    // both have (both end with one).
    const std::size_t cut = shown.find('\n', c.oldEnd) + 1;
    c.newEnd += cut - c.oldEnd;
    c.oldEnd = cut;
  }
  const auto breaks = [](std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  c.firstLine = breaks(shown.substr(0, c.begin));
  c.oldLines = breaks(shown.substr(c.begin, c.oldEnd - c.begin));
  return c;
}

} // namespace bankrecon
