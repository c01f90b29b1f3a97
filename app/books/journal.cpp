#include "journal.h"

#include "db.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace journal {

namespace sql {
constexpr const char *insertLine =
    "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount, description)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *masterName =
    "SELECT ac_name FROM chartac WHERE ac_id = ? ORDER BY id LIMIT 1";
// Only while the line holds what the list showed: IS compares NULL with NULL, and texts
// byte for byte.
constexpr const char *updateLine =
    "UPDATE gl_tran SET ac_id = ?, ac_name = ?, year = ?, month = ?, day = ?, date = ?,"
    " jr_no = ?, amount = ?, description = ? WHERE id = ? AND date IS ? AND jr_no IS ?"
    " AND ac_id IS ? AND ac_name IS ? AND description IS ? AND amount IS ?";
constexpr const char *lineExists = "SELECT EXISTS (SELECT 1 FROM gl_tran WHERE id = ?)";
// Guarded as the update is: only the line as the list showed it.
constexpr const char *deleteLine =
    "DELETE FROM gl_tran WHERE id = ? AND date IS ? AND jr_no IS ? AND ac_id IS ?"
    " AND ac_name IS ? AND description IS ? AND amount IS ?";
// The widest ID the file holds: one step down the key.
constexpr const char *largestId = "SELECT max(id) FROM gl_tran";
// The date index serves the newest dates in order, and holds the id: only the ids of the last
// date reached are sorted, however many lines a date holds, and only the lines listed are read.
constexpr const char *latestIds = "SELECT id FROM gl_tran ORDER BY date DESC, id DESC LIMIT ?";
const std::string lineById = "SELECT " + selectList(kLineColumns) + " FROM gl_tran WHERE id = ?";
const std::string linesOfDate =
    "SELECT " + selectList(kLineColumns) + " FROM gl_tran WHERE date = ? ORDER BY id DESC LIMIT ?";
// A ledger holds few dates beside its lines, so the date filter tries its pattern once per
// distinct date, stepping through the date index (d), and fetches the lines of the dates that
// match. When those are a large part of the ledger, one pass over the table is cheaper.
constexpr const char *distinctDates =
    "WITH RECURSIVE d(date) AS (SELECT min(date) FROM gl_tran UNION ALL"
    " SELECT (SELECT min(date) FROM gl_tran WHERE date > d.date) FROM d WHERE d.date IS NOT NULL)";
const std::string countLinesOfMatchingDates =
    std::string(distinctDates) +
    " SELECT count(*) FROM gl_tran WHERE date IN (SELECT date FROM d WHERE date LIKE ?)";
const std::string linesOfMatchingDates =
    std::string(distinctDates) + " SELECT " + selectList(kLineColumns) +
    " FROM gl_tran WHERE date IN (SELECT date FROM d WHERE date LIKE ?) ORDER BY id";
const std::string linesMatchingDate =
    "SELECT " + selectList(kLineColumns) + " FROM gl_tran WHERE date LIKE ? ORDER BY id";
} // namespace sql

namespace {

void bindLine(SQLite::Statement &q, const Line &line) {
  q.bind(1, line.acId);
  q.bind(2, line.acName);
  q.bind(3, line.year);
  q.bind(4, line.month);
  q.bind(5, line.day);
  q.bind(6, line.date());
  q.bind(7, line.jrNo);
  q.bind(8, line.amount);
  q.bind(9, line.description);
}

void insert(SQLite::Statement &q, const Line &line) {
  bindLine(q, line);
  q.exec();
  q.reset();
}

} // namespace

long long postLine(SQLite::Database &conn, const Line &line) {
  SQLite::Statement q(conn, sql::insertLine);
  insert(q, line);
  return conn.getLastInsertRowid();
}

PairResult postPair(SQLite::Database &conn, const Line &line, double amount,
                    const std::string &masterCode) {
  std::string masterName;
  {
    SQLite::Statement q(conn, sql::masterName);
    q.bind(1, masterCode);
    if (!q.executeStep())
      return PairResult::MasterMissing;
    if (!q.getColumn(0).isNull())
      masterName = q.getColumn(0).getString();
  }
  const double a = numbers::roundAmount(amount);
  if (a == 0)
    return PairResult::ZeroAmount;

  const Line accountLine{.acId = line.acId,
                         .acName = line.acName,
                         .year = line.year,
                         .month = line.month,
                         .day = line.day,
                         .jrNo = line.jrNo,
                         .amount = numbers::numberText(a),
                         .description = line.description + ' ' + masterName};
  const Line masterLine{.acId = masterCode,
                        .acName = masterName,
                        .year = line.year,
                        .month = line.month,
                        .day = line.day,
                        .jrNo = line.jrNo,
                        .amount = numbers::numberText(-a),
                        .description = line.description + ' ' + line.acName};

  // The debit side goes first, so it always holds the smaller id of the pair. One statement for
  // both: preparing it also compiles the totals' trigger.
  SQLite::Statement q(conn, sql::insertLine);
  if (a > 0) {
    insert(q, accountLine);
    insert(q, masterLine);
  } else {
    insert(q, masterLine);
    insert(q, accountLine);
  }
  return PairResult::Posted;
}

namespace {

void bindShown(SQLite::Statement &q, int first, const ShownLine &shown) {
  int i = first;
  for (const std::optional<std::string> *v :
       {&shown.date, &shown.jrNo, &shown.acId, &shown.acName, &shown.description, &shown.amount})
    db::bindValue(q, i++, *v);
}

/// Why a guarded write of line `id` touched nothing, asked in the write's own transaction.
Guarded whyUntouched(SQLite::Database &conn, long long id) {
  SQLite::Statement exists(conn, sql::lineExists);
  exists.bind(1, static_cast<int64_t>(id));
  exists.executeStep();
  return exists.getColumn(0).getInt() ? Guarded::Changed : Guarded::Missing;
}

} // namespace

Guarded updateLine(SQLite::Database &conn, long long id, const Line &line, const ShownLine &shown) {
  SQLite::Statement q(conn, sql::updateLine);
  bindLine(q, line);
  q.bind(10, static_cast<int64_t>(id));
  bindShown(q, 11, shown);
  if (q.exec() > 0)
    return Guarded::Done;
  return whyUntouched(conn, id);
}

Guarded deleteLine(SQLite::Database &conn, long long id, const ShownLine &shown) {
  SQLite::Statement q(conn, sql::deleteLine);
  q.bind(1, static_cast<int64_t>(id));
  bindShown(q, 2, shown);
  if (q.exec() > 0)
    return Guarded::Done;
  return whyUntouched(conn, id);
}

std::optional<long long> largestId(SQLite::Database &conn) {
  SQLite::Statement q(conn, sql::largestId);
  q.executeStep();
  if (q.getColumn(0).isNull())
    return std::nullopt;
  return q.getColumn(0).getInt64();
}

std::string listKey(std::string_view year, std::string_view month, std::string_view day) {
  std::string key;
  key.reserve(year.size() + month.size() + day.size());
  key.append(year).append(month).append(day);
  return key;
}

void latestLines(SQLite::Database &conn, RowSink &sink) {
  std::vector<long long> ids;
  ids.reserve(kListLimit);
  {
    SQLite::Statement q(conn, sql::latestIds);
    q.bind(1, kListLimit);
    while (q.executeStep())
      ids.push_back(q.getColumn(0).getInt64());
  }
  SQLite::Statement line(conn, sql::lineById);
  for (const long long id : ids) {
    line.bind(1, static_cast<int64_t>(id));
    db::copyRows(line, sink);
    line.reset();
  }
}

void linesOfDate(SQLite::Database &conn, std::string_view date, RowSink &sink) {
  SQLite::Statement q(conn, sql::linesOfDate);
  q.bind(1, std::string(date));
  q.bind(2, kListLimit);
  db::copyRows(q, sink);
}

void linesMatchingDate(SQLite::Database &conn, std::string_view text, RowSink &sink) {
  const std::string pattern = db::containsPattern(text);
  if (!totals::datesIndexed(conn)) {
    SQLite::Statement q(conn, sql::linesMatchingDate);
    q.bind(1, pattern);
    db::copyRows(q, sink);
    return;
  }
  SQLite::Statement count(conn, sql::countLinesOfMatchingDates);
  count.bind(1, pattern);
  count.executeStep();
  const long long matching = count.getColumn(0).getInt64();
  if (matching == 0)
    return;
  SQLite::Statement q(conn, matching <= kNarrowFilterLines ? sql::linesOfMatchingDates
                                                           : sql::linesMatchingDate);
  q.bind(1, pattern);
  db::copyRows(q, sink);
}

void transactionList(SQLite::Database &conn, std::string_view key, RowSink &sink) {
  if (key == kNoDateKey)
    latestLines(conn, sink);
  else
    linesOfDate(conn, key, sink);
}

std::optional<numbers::Decimal> balance(SQLite::Database &conn) { return totals::ledgerSum(conn); }

std::string balanceCaption(const std::optional<numbers::Decimal> &total) {
  return "Balance: [" + (total ? total->roundedAmount().text() : std::string("0")) + ']';
}

bool unbalancedDates(SQLite::Database &conn, RowSink &sink) {
  const std::vector<totals::DateSum> dates = totals::dateSums(conn);
  for (const totals::DateSum &d : dates) {
    const numbers::Decimal rounded = d.sum.roundedHalfAway(0);
    if (rounded.sign() == 0)
      continue;
    const std::string text = rounded.text(); // a whole number keeps one decimal: "-20.0"
    sink.addRow({d.date ? Cell(*d.date) : Cell(), Cell(text)});
  }
  return !dates.empty();
}

std::optional<std::string> masterCode(std::string_view choice) {
  const std::size_t bar = choice.find('|');
  if (bar == std::string_view::npos)
    return std::nullopt;
  std::string_view code = choice.substr(bar + 1);
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t first = code.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return std::string();
  code = code.substr(first, code.find_last_not_of(blanks) - first + 1);
  return std::string(code);
}

std::vector<std::string> masterChoices() {
  return {std::string(ledgerdate::kSelect), "Cash on Hand|1100", "Cash at Bank | 1200",
          "Sales Daybook | 4000", "Purchase Daybook | 5000"};
}

} // namespace journal
