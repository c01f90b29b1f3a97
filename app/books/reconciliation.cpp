#include "reconciliation.h"

#include "db.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <span>
#include <stdexcept>

namespace sql {
// Earlier lines still waiting to clear, then the whole month: each a range of the (ac_id, date)
// index. The column after the grid's tells the lines still waiting to clear from the cleared
// ones.
const std::string earlierUncleared = "SELECT " + selectList(bankrecon::kBankColumns) +
                                     ", 1 FROM gl_tran"
                                     " WHERE ac_id = ? AND date < ? AND txt1 IS NOT 'x'";
const std::string monthLines = "SELECT " + selectList(bankrecon::kBankColumns) +
                               ", txt1 IS NOT 'x' FROM gl_tran"
                               " WHERE ac_id = ? AND date >= ? AND date <= ?";
constexpr const char *byId = " ORDER BY id";
// Lines told as they are read: by date, as the indexes hold them, and within a date by id, which
// SQLite sorts one date at a time. Its sort by id alone would hold the first line back until the
// last is read.
constexpr const char *byDate = " ORDER BY date, id";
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
void copyGroup(SQLite::Statement &q, RowSink &sink, std::vector<OutstandingLine> *outstanding,
               const OutstandingObserver &onOutstanding) {
  std::array<Cell, kBankColumns.size()> cells;
  while (q.executeStep()) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = db::column(q, static_cast<int>(i));
    sink.addRow(std::span<const Cell>(cells));
    // The cells already read give the line; NULL texts read as empty.
    if (outstanding && q.getColumn(static_cast<int>(kBankColumns.size())).getInt() != 0) {
      outstanding->push_back({.id = q.getColumn(ColId).getInt64(),
                              .date = std::string(cells[ColDate].value_or("")),
                              .description = std::string(cells[ColDescription].value_or("")),
                              .amount = std::string(cells[ColAmount].value_or(""))});
      if (onOutstanding)
        onOutstanding(outstanding->back());
    }
  }
}

/// copyGroup() with the lines told to `onOutstanding` as they are read, and the rows put into
/// `sink` in ascending id once the group is read (those read before a failure too).
void copyGroupAsRead(SQLite::Statement &q, RowSink &sink, std::vector<OutstandingLine> &outstanding,
                     const OutstandingObserver &onOutstanding) {
  /// The rows as read, each counted at once by a sink that shows progress.
  class HeldRows final : public RowSink {
  public:
    explicit HeldRows(RowSink &progress) : progress_(progress) {}
    void clear() override { rows.clear(); }
    using RowSink::addRow;
    void addRow(std::span<const Cell> cells) override {
      rows.addRow(cells);
      progress_.rowPending();
    }
    RecordTable rows;

  private:
    RowSink &progress_;
  } held(sink);
  const RecordTable &rows = held.rows;
  std::vector<OutstandingLine> lines;
  const auto putById = [&] {
    std::vector<std::pair<std::int64_t, std::size_t>> order(rows.rowCount());
    for (std::size_t r = 0; r < order.size(); ++r) {
      const Cell id = rows.cell(r, ColId);
      std::int64_t value = 0;
      if (id)
        std::from_chars(id->data(), id->data() + id->size(), value);
      order[r] = {value, r};
    }
    std::sort(order.begin(), order.end());
    std::array<Cell, kBankColumns.size()> cells;
    for (const auto &[id, r] : order) {
      for (std::size_t c = 0; c < cells.size(); ++c)
        cells[c] = rows.cell(r, c);
      sink.addRow(std::span<const Cell>(cells));
    }
    std::sort(lines.begin(), lines.end(),
              [](const OutstandingLine &a, const OutstandingLine &b) { return a.id < b.id; });
    outstanding.insert(outstanding.end(), std::make_move_iterator(lines.begin()),
                       std::make_move_iterator(lines.end()));
  };
  try {
    copyGroup(q, held, &lines, onOutstanding);
  } catch (...) {
    putById();
    throw;
  }
  putById();
}

} // namespace

void bankLines(SQLite::Database &conn, std::string_view acId, std::string_view start,
               std::string_view end, RowSink &sink, std::vector<OutstandingLine> *outstanding,
               const OutstandingObserver &onOutstanding) {
  std::vector<OutstandingLine> earlierLines, monthUncleared;
  // Lines told as they are read come by date and are sorted by id here.
  const bool asRead = outstanding && onOutstanding;
  const auto group = [&](SQLite::Statement &q, std::vector<OutstandingLine> &lines) {
    if (asRead)
      copyGroupAsRead(q, sink, lines, onOutstanding);
    else
      copyGroup(q, sink, outstanding ? &lines : nullptr, {});
  };
  SQLite::Statement earlier(conn, sql::earlierUncleared + (asRead ? sql::byDate : sql::byId));
  earlier.bind(1, std::string(acId));
  earlier.bind(2, std::string(start));
  group(earlier, earlierLines);
  SQLite::Statement month(conn, sql::monthLines + (asRead ? sql::byDate : sql::byId));
  month.bind(1, std::string(acId));
  month.bind(2, std::string(start));
  month.bind(3, std::string(end));
  group(month, monthUncleared);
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
            std::string_view end, RowSink &sink, SearchRead &out,
            const OutstandingObserver &onOutstanding) {
  out = {};
  sink.clear();
  std::vector<OutstandingLine> outstanding;
  bankLines(conn, acId, start, end, sink, &outstanding, onOutstanding);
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

void appendStatementLine(std::string &out, const OutstandingLine &line) {
  out += line.date;
  out += ' ';
  out += line.description;
  out += ' ';
  out += line.amount;
  out += '\n';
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
  std::string text;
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
    text.clear();
    appendStatementLine(text, line);
    out.write(text);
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
