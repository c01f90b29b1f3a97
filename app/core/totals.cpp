#include "totals.h"

#include "db.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace totals {
namespace sql {
// The totals of gl_tran. A day row holds one account's lines of one date, a month row one
// account's lines of one month (the first six characters of their date), a date row every
// account's lines of one date. Undated lines are kept under dated = 0 with an empty month and
// date, lines without an account under accounted = 0 in the day rows only. `lines` counts the
// lines, `cents` adds the amounts the totals hold exactly (centsOfAmount) and `odd` counts the
// other lines, those without an amount included, which the readers sum from gl_tran. `cents`
// has no type, so that a sum beyond 64 bits, which SQLite turns into a real number, stays one
// and tells the readers too. A row whose lines are all gone stays, with zeros.
constexpr const char *createTotalsDay =
    "CREATE TABLE gl_totals_day (dated INTEGER NOT NULL, month TEXT NOT NULL, date TEXT NOT NULL,"
    " accounted INTEGER NOT NULL, ac_id TEXT NOT NULL, lines INTEGER NOT NULL, cents NOT NULL,"
    " odd INTEGER NOT NULL, PRIMARY KEY (dated, month, date, accounted, ac_id)) WITHOUT ROWID";
constexpr const char *createTotalsMonth =
    "CREATE TABLE gl_totals_month (ac_id TEXT NOT NULL, dated INTEGER NOT NULL,"
    " month TEXT NOT NULL, lines INTEGER NOT NULL, cents NOT NULL, odd INTEGER NOT NULL,"
    " PRIMARY KEY (ac_id, dated, month)) WITHOUT ROWID";
constexpr const char *createTotalsDate =
    "CREATE TABLE gl_totals_date (dated INTEGER NOT NULL, date TEXT NOT NULL,"
    " lines INTEGER NOT NULL, cents NOT NULL, odd INTEGER NOT NULL, PRIMARY KEY (dated, date))"
    " WITHOUT ROWID";
// One row when the totals may no longer match the lines: the readers then sum the lines, and
// the next run of bookinit fills the totals afresh.
constexpr const char *createTotalsStale =
    "CREATE TABLE gl_totals_stale (stale INTEGER PRIMARY KEY)";
// Every object of the totals: their tables, every trigger on them, and the triggers on gl_tran
// that bear the totals' names.
constexpr const char *totalsObjects =
    "SELECT name, sql FROM sqlite_master WHERE (type = 'table' AND name IN ('gl_totals_day',"
    " 'gl_totals_month', 'gl_totals_date', 'gl_totals_stale')) OR (type = 'trigger' AND tbl_name"
    " IN ('gl_totals_day', 'gl_totals_month', 'gl_totals_date', 'gl_totals_stale'))"
    " OR (type = 'trigger' AND tbl_name = 'gl_tran' AND name IN ('gl_tran_totals_insert',"
    " 'gl_tran_totals_delete', 'gl_tran_totals_update', 'gl_tran_totals_replace',"
    " 'gl_tran_totals_renumber'))";

// The cents of the amount $ when the totals hold it exactly, else NULL: a text of an optional
// minus, digits and at most one point with up to two digits after it ("12.5", "-42.75", "100",
// "7."), 16 characters at most, so that its cents fit 64 bits, and no NUL, which the text
// functions stop at. The database reads such a text as exactly that decimal; anything else (more
// places, an exponent, a plus, blanks, letters, more than 16 characters) is left to the exact
// sum over the lines. Every line written runs this, so it is kept to few calls: the digits
// without the point are read as one integer and scaled by the places after the point, whose
// count (-1 for no point) also turns three places or more into NULL, with no pattern of its own.
constexpr const char *centsOfAmount =
    "CASE WHEN typeof($) = 'text' AND length($) <= 16 AND length(CAST($ AS BLOB)) = length($)"
    " AND $ NOT GLOB '*[^0-9.-]*' AND $ NOT GLOB '?*-*' AND $ NOT GLOB '*.*.*'"
    " THEN CAST(replace($, '.', '') AS INTEGER) * CASE length($) - instr($ || '.', '.')"
    " WHEN 2 THEN 1 WHEN 1 THEN 10 WHEN 0 THEN 100 WHEN -1 THEN 100 END END";

// The triggers on gl_tran add a line to its day row, or take it away; those on the day rows
// pass every change on to the month and date rows (day rows are never deleted). Every program that
// opens the file parses them, and a program that deletes or changes many lines at once runs them
// for each, so they are kept short. The pattern tests of a line's amount are the dearest part, so
// its cents (@CENTS, centsOfAmount) are worked out once, in a one-row subquery that the database
// runs as a co-routine, and used twice from there: for the cents and for the odd count. A new
// line goes to its day row as an upsert whose update reads the proposed row (excluded); a line
// taken away updates the row it was counted in, both sums from one row-valued subquery.
constexpr const char *addToDay =
    "INSERT INTO gl_totals_day SELECT new.date IS NOT NULL, coalesce(substr(new.date, 1, 6), ''),"
    " coalesce(new.date, ''), new.ac_id IS NOT NULL, coalesce(new.ac_id, ''), 1, coalesce(c, 0),"
    " c IS NULL FROM (SELECT @CENTS AS c) WHERE true ON CONFLICT DO UPDATE SET lines = lines + 1,"
    " cents = cents + excluded.cents, odd = odd + excluded.odd;";
constexpr const char *takeFromDay =
    "UPDATE gl_totals_day SET lines = lines - 1, (cents, odd) = (SELECT cents - coalesce(c, 0),"
    " odd - (c IS NULL) FROM (SELECT @CENTS AS c)) WHERE dated = (old.date IS NOT NULL)"
    " AND month = coalesce(substr(old.date, 1, 6), '') AND date = coalesce(old.date, '')"
    " AND accounted = (old.ac_id IS NOT NULL) AND ac_id = coalesce(old.ac_id, '');";
constexpr const char *totalsInsertTrigger =
    "CREATE TRIGGER gl_tran_totals_insert AFTER INSERT ON gl_tran BEGIN @ADD END";
constexpr const char *totalsDeleteTrigger =
    "CREATE TRIGGER gl_tran_totals_delete AFTER DELETE ON gl_tran BEGIN @TAKE END";
// The bank's tick changes txt1 only and does not fire it.
constexpr const char *totalsUpdateTrigger =
    "CREATE TRIGGER gl_tran_totals_update AFTER UPDATE OF ac_id, date, amount ON gl_tran"
    " WHEN old.ac_id IS NOT new.ac_id OR old.date IS NOT new.date"
    " OR old.amount IS NOT new.amount BEGIN @TAKE @ADD END";
// A line written over another of its id (another program's INSERT OR REPLACE, or UPDATE OR
// REPLACE of the id) deletes that other line without its delete trigger, unless that program
// turned recursive triggers on, and the totals would go on counting it. These mark the totals
// stale instead. (The program's own postings take a new id, which is -1 here and never found.)
// The renumbering is caught whatever name the statement gives the id (id, rowid, oid,
// _rowid_): a trigger UPDATE OF id fires only when the SET names id itself.
constexpr const char *totalsReplaceTrigger =
    "CREATE TRIGGER gl_tran_totals_replace BEFORE INSERT ON gl_tran"
    " WHEN EXISTS (SELECT 1 FROM gl_tran WHERE id = new.id)"
    " BEGIN INSERT OR IGNORE INTO gl_totals_stale VALUES (1); END";
constexpr const char *totalsRenumberTrigger =
    "CREATE TRIGGER gl_tran_totals_renumber BEFORE UPDATE ON gl_tran"
    " WHEN new.id IS NOT old.id AND EXISTS (SELECT 1 FROM gl_tran WHERE id = new.id)"
    " BEGIN INSERT OR IGNORE INTO gl_totals_stale VALUES (1); END";
// A day row's month and date rows exist once it does.
constexpr const char *dayInsertTrigger =
    "CREATE TRIGGER gl_totals_day_insert AFTER INSERT ON gl_totals_day BEGIN"
    " INSERT INTO gl_totals_month SELECT new.ac_id, new.dated, new.month, new.lines, new.cents,"
    " new.odd WHERE new.accounted ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,"
    " cents = cents + excluded.cents, odd = odd + excluded.odd;"
    " INSERT INTO gl_totals_date SELECT new.dated, new.date, new.lines, new.cents, new.odd"
    " WHERE true ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,"
    " cents = cents + excluded.cents, odd = odd + excluded.odd; END";
constexpr const char *dayUpdateTrigger =
    "CREATE TRIGGER gl_totals_day_update AFTER UPDATE ON gl_totals_day BEGIN"
    " UPDATE gl_totals_month SET lines = lines + (new.lines - old.lines),"
    " cents = cents + (new.cents - old.cents), odd = odd + (new.odd - old.odd)"
    " WHERE new.accounted AND ac_id = new.ac_id AND dated = new.dated AND month = new.month;"
    " UPDATE gl_totals_date SET lines = lines + (new.lines - old.lines),"
    " cents = cents + (new.cents - old.cents), odd = odd + (new.odd - old.odd)"
    " WHERE dated = new.dated AND date = new.date; END";

// An index or constraint that makes a line unique in something other than its id lets a REPLACE
// delete another line without any trigger firing (an INTEGER PRIMARY KEY has no index here; the
// guards above catch a line written over another of its id).
constexpr const char *replacingIndex =
    "SELECT EXISTS (SELECT 1 FROM pragma_index_list('gl_tran') WHERE \"unique\")";
constexpr const char *stale = "SELECT EXISTS (SELECT 1 FROM gl_totals_stale)";
// The months wholly before the bound as one row each, and the dates of the bound's own month,
// which the bound may split. A month other than the bound's first six characters lies wholly on
// one side of it, the side its own text lies on. (dated = 1 and accounted = 1 are written as
// equalities so that the keys that begin with them are searched, not scanned.)
constexpr const char *accountBefore =
    "SELECT lines, cents, odd FROM gl_totals_month WHERE ac_id = ?1 AND dated = 1"
    " AND month < ?2 AND month <> substr(?2, 1, 6)"
    " UNION ALL SELECT lines, cents, odd FROM gl_totals_day"
    " WHERE dated = 1 AND month = substr(?2, 1, 6) AND date < ?2 AND accounted = 1 AND ac_id = ?1";
constexpr const char *accountUpTo =
    "SELECT lines, cents, odd FROM gl_totals_month WHERE ac_id = ?1 AND dated = 1"
    " AND month <= ?2 AND month <> substr(?2, 1, 6)"
    " UNION ALL SELECT lines, cents, odd FROM gl_totals_day"
    " WHERE dated = 1 AND month = substr(?2, 1, 6) AND date <= ?2 AND accounted = 1"
    " AND ac_id = ?1";
// The lines' own sums, where the totals cannot give one.
constexpr const char *linesBefore =
    "SELECT decimal_sum(amount, id) FROM gl_tran WHERE ac_id = ? AND date < ?";
constexpr const char *linesUpTo =
    "SELECT decimal_sum(amount, id) FROM gl_tran WHERE ac_id = ? AND date <= ?";
constexpr const char *otherTriggers =
    "SELECT NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'gl_tran'"
    " AND name NOT IN ('gl_tran_totals_insert', 'gl_tran_totals_delete', 'gl_tran_totals_update',"
    " 'gl_tran_totals_replace', 'gl_tran_totals_renumber'))";
constexpr const char *clear =
    "DELETE FROM gl_totals_day; DELETE FROM gl_totals_month; DELETE FROM gl_totals_date";
constexpr const char *clearStale = "DELETE FROM gl_totals_stale";
constexpr const char *markStale = "INSERT OR IGNORE INTO gl_totals_stale VALUES (1)";

// A sum of cents $ in a group, added in two halves that cannot overflow, so that it is exact
// whenever it fits 64 bits, as the triggers' sums are; beyond that, or when a part is a real
// number already, a real number: the readers' sign to sum those lines themselves.
constexpr const char *centsSum =
    "CASE WHEN max(typeof($) = 'real') THEN total($)"
    " ELSE coalesce(sum($ / 4294967296) * 4294967296 + sum($ % 4294967296), 0) END";

// A bulk write's day rows, by their keys, kept on its own connection only.
constexpr const char *createTouched =
    "CREATE TEMP TABLE IF NOT EXISTS totals_touched (dated INTEGER NOT NULL, month TEXT NOT NULL,"
    " date TEXT NOT NULL, accounted INTEGER NOT NULL, ac_id TEXT NOT NULL,"
    " PRIMARY KEY (dated, month, date, accounted, ac_id)) WITHOUT ROWID";
constexpr const char *lastId = "SELECT coalesce(max(id), 0) FROM gl_tran";
constexpr const char *touchNewLines =
    "INSERT OR IGNORE INTO temp.totals_touched SELECT date IS NOT NULL,"
    " coalesce(substr(date, 1, 6), ''), coalesce(date, ''), ac_id IS NOT NULL,"
    " coalesce(ac_id, '') FROM gl_tran WHERE id >= ?";
constexpr const char *touchLine =
    "INSERT OR IGNORE INTO temp.totals_touched VALUES (?1 IS NOT NULL,"
    " coalesce(substr(?1, 1, 6), ''), coalesce(?1, ''), ?2 IS NOT NULL, coalesce(?2, ''))";
// Each touched day row from its lines (none: zeros), through the account index; the LIMIT keeps
// the inner query apart so that each amount is read once. Then the month and date rows of the
// touched days from all their day rows.
constexpr const char *refreshDay =
    "INSERT INTO gl_totals_day SELECT dated, month, date, accounted, ac_id, count(line),"
    " @GROUPCENTS, count(line) - count(c) FROM (SELECT t.dated, t.month, t.date, t.accounted,"
    " t.ac_id, g.id AS line, @CENTS AS c FROM temp.totals_touched AS t LEFT JOIN gl_tran AS g"
    " ON g.ac_id IS iif(t.accounted, t.ac_id, NULL) AND g.date IS iif(t.dated, t.date, NULL)"
    " LIMIT -1) WHERE true GROUP BY dated, month, date, accounted, ac_id"
    " ON CONFLICT DO UPDATE SET lines = excluded.lines, cents = excluded.cents,"
    " odd = excluded.odd";
constexpr const char *refreshMonth =
    "INSERT INTO gl_totals_month SELECT t.ac_id, t.dated, t.month, sum(d.lines), @GROUPCENTS,"
    " sum(d.odd) FROM (SELECT DISTINCT ac_id, dated, month FROM temp.totals_touched"
    " WHERE accounted) AS t JOIN gl_totals_day AS d ON d.dated = t.dated AND d.month = t.month"
    " AND d.accounted = 1 AND d.ac_id = t.ac_id WHERE true GROUP BY t.ac_id, t.dated, t.month"
    " ON CONFLICT DO UPDATE SET lines = excluded.lines, cents = excluded.cents,"
    " odd = excluded.odd";
constexpr const char *refreshDate =
    "INSERT INTO gl_totals_date SELECT t.dated, t.date, sum(d.lines), @GROUPCENTS, sum(d.odd)"
    " FROM (SELECT DISTINCT dated, month, date FROM temp.totals_touched) AS t"
    " JOIN gl_totals_day AS d ON d.dated = t.dated AND d.month = t.month AND d.date = t.date"
    " WHERE true GROUP BY t.dated, t.date ON CONFLICT DO UPDATE SET lines = excluded.lines,"
    " cents = excluded.cents, odd = excluded.odd";
constexpr const char *clearTouched = "DELETE FROM temp.totals_touched";
} // namespace sql

namespace {

/// A trigger on gl_tran with its statements written out.
std::string lineTrigger(const char *pattern) {
  std::string s =
      replaced(pattern, "@ADD", replaced(sql::addToDay, "@CENTS", centsOf("new.amount")));
  return replaced(std::move(s), "@TAKE",
                  replaced(sql::takeFromDay, "@CENTS", centsOf("old.amount")));
}

/// The definitions in the file of every object that bears the totals' names or hangs on their
/// tables, by name.
std::map<std::string, std::string> objectsFound(SQLite::Database &conn) {
  std::map<std::string, std::string> found;
  SQLite::Statement q(conn, sql::totalsObjects);
  while (q.executeStep())
    found[q.getColumn(0).getString()] = q.getColumn(1).getString();
  return found;
}

} // namespace

std::string replaced(std::string text, std::string_view token, std::string_view with) {
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + with.size()))
    text.replace(at, token.size(), with);
  return text;
}

std::string centsOf(std::string_view amount) { return replaced(sql::centsOfAmount, "$", amount); }

std::string groupCentsOf(std::string_view cents) { return replaced(sql::centsSum, "$", cents); }

const std::vector<Object> &layout() {
  static const std::vector<Object> objects{
      {"gl_totals_day", sql::createTotalsDay},
      {"gl_totals_month", sql::createTotalsMonth},
      {"gl_totals_date", sql::createTotalsDate},
      {"gl_totals_stale", sql::createTotalsStale},
      {"gl_tran_totals_insert", lineTrigger(sql::totalsInsertTrigger)},
      {"gl_tran_totals_delete", lineTrigger(sql::totalsDeleteTrigger)},
      {"gl_tran_totals_update", lineTrigger(sql::totalsUpdateTrigger)},
      {"gl_tran_totals_replace", sql::totalsReplaceTrigger},
      {"gl_tran_totals_renumber", sql::totalsRenumberTrigger},
      {"gl_totals_day_insert", sql::dayInsertTrigger},
      {"gl_totals_day_update", sql::dayUpdateTrigger},
  };
  return objects;
}

bool asMade(SQLite::Database &conn) {
  static const std::map<std::string, std::string> expected = [] {
    std::map<std::string, std::string> m;
    for (const Object &o : layout())
      m.emplace(o.name, o.definition);
    return m;
  }();
  return objectsFound(conn) == expected;
}

bool kept(SQLite::Database &conn) {
  const std::map<std::string, std::string> found = objectsFound(conn);
  // The stale mark is the one table a file of an earlier version may lack.
  return std::all_of(layout().begin(), layout().begin() + kLayoutTables - 1,
                     [&found](const Object &o) { return found.count(o.name) != 0; });
}

bool present(SQLite::Database &conn) {
  return asMade(conn) && conn.execAndGet(sql::replacingIndex).getInt() == 0 &&
         conn.execAndGet(sql::stale).getInt() == 0;
}

void Sum::add(SQLite::Statement &row, int first) {
  lines += row.getColumn(first).getInt64();
  const SQLite::Column cents = row.getColumn(first + 1);
  if (row.getColumn(first + 2).getInt64() != 0 || !cents.isInteger())
    exact = false;
  else
    sum += numbers::Decimal::hundredths(cents.getInt64());
}

void Sum::addFolded(SQLite::Statement &row, int first) {
  const SQLite::Column folded = row.getColumn(first);
  if (folded.isNull())
    return; // no row to fold
  lines += folded.getInt64();
  if (row.getColumn(first + 2).getInt64() != 0)
    exact = false;
  const SQLite::Column cents = row.getColumn(first + 1);
  if (cents.isNull())
    return;
  // decimal_sum gives the whole number of cents as "-123456.0"; its last two digits are the
  // hundredths.
  std::string digits = cents.getString();
  if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, ".0") == 0)
    digits.resize(digits.size() - 2);
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative)
    digits.erase(0, 1);
  if (digits.size() < 3)
    digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  const numbers::Decimal value = numbers::Decimal::parse(digits);
  sum += negative ? -value : value;
}

Sum &Sum::operator+=(const Sum &other) {
  lines += other.lines;
  sum += other.sum;
  exact = exact && other.exact;
  return *this;
}

std::optional<Sum> accountBefore(SQLite::Database &conn, const std::string &acId,
                                 const std::string &bound, bool inclusive) {
  if (!present(conn))
    return std::nullopt;
  SQLite::Statement q(conn, inclusive ? sql::accountUpTo : sql::accountBefore);
  q.bind(1, acId);
  q.bind(2, bound);
  Sum s;
  while (q.executeStep())
    s.add(q, 0);
  return s;
}

bool onlyOwnTriggers(SQLite::Database &conn) {
  return conn.execAndGet(sql::otherTriggers).getInt() != 0;
}

namespace {

/// Turns the triggers of `conn`'s statements on or off; returns whether they were on.
bool setTriggers(SQLite::Database &conn, bool on) {
  int was = 1;
  const int rc =
      sqlite3_db_config(conn.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, &was);
  if (rc != SQLITE_OK)
    throw SQLite::Exception(conn.getHandle(), rc);
  return was != 0;
}

} // namespace

void suspendTriggers(SQLite::Database &conn) { setTriggers(conn, false); }

void resumeTriggers(SQLite::Database &conn) { setTriggers(conn, true); }

void clear(SQLite::Database &conn) {
  conn.exec(sql::clear);
  // With every line gone, empty totals are right whatever was written over before.
  if (objectsFound(conn).count("gl_totals_stale") != 0)
    conn.exec(sql::clearStale);
}

BulkWrite::BulkWrite(SQLite::Database &conn) : conn_(conn) {
  if (!asMade(conn_) || !onlyOwnTriggers(conn_))
    return;
  conn_.exec(sql::createTouched);
  conn_.exec(sql::clearTouched);
  firstNewId_ = conn_.execAndGet(sql::lastId).getInt64() + 1;
  triggersWereOn_ = setTriggers(conn_, false);
  suspended_ = true;
}

BulkWrite::~BulkWrite() {
  if (!suspended_ || finished_)
    return;
  try {
    setTriggers(conn_, triggersWereOn_);
    conn_.exec(sql::markStale);
  } catch (const std::exception &) {
    // Nothing more can be done here; a rolled-back write leaves the totals as they were.
  }
}

void BulkWrite::touch(const std::optional<std::string> &acId,
                      const std::optional<std::string> &date) {
  if (!suspended_)
    return;
  SQLite::Statement q(conn_, sql::touchLine);
  if (date)
    q.bind(1, *date);
  if (acId)
    q.bind(2, *acId);
  q.exec();
}

void BulkWrite::finish() {
  if (!suspended_ || finished_)
    return;
  static const std::string day = replaced(
      replaced(sql::refreshDay, "@GROUPCENTS", groupCentsOf("c")), "@CENTS", centsOf("g.amount"));
  static const std::string month =
      replaced(sql::refreshMonth, "@GROUPCENTS", groupCentsOf("d.cents"));
  static const std::string date =
      replaced(sql::refreshDate, "@GROUPCENTS", groupCentsOf("d.cents"));
  conn_.exec("SAVEPOINT totals_bulk");
  try {
    SQLite::Statement fresh(conn_, sql::touchNewLines);
    fresh.bind(1, static_cast<int64_t>(firstNewId_));
    fresh.exec();
    conn_.exec(day);
    conn_.exec(month);
    conn_.exec(date);
    conn_.exec(sql::clearTouched);
    conn_.exec("RELEASE totals_bulk");
  } catch (...) {
    try {
      conn_.exec("ROLLBACK TO totals_bulk; RELEASE totals_bulk");
    } catch (const std::exception &) {
      // The first failure is the one to report.
    }
    throw;
  }
  setTriggers(conn_, triggersWereOn_);
  finished_ = true;
}

// --- The readers, the fallback to the lines built in ------------------------------------------

std::optional<numbers::Decimal> accountSum(SQLite::Database &conn, const std::string &acId,
                                           const std::string &bound, bool inclusive) {
  const std::optional<Sum> kept = accountBefore(conn, acId, bound, inclusive);
  std::optional<numbers::Decimal> sum;
  if (kept && kept->exact) {
    sum = kept->value();
  } else {
    SQLite::Statement q(conn, inclusive ? sql::linesUpTo : sql::linesBefore);
    q.bind(1, acId);
    q.bind(2, bound);
    q.executeStep();
    sum = db::decimal(q, 0);
  }
  if (sum)
    db::exactSum(*sum);
  return sum;
}

// --- the journal's readers ---

namespace sql {
// Without the totals: both read the (date, amount) index alone, and sum the amount texts
// exactly.
constexpr const char *ledgerLinesSum =
    "SELECT EXISTS (SELECT 1 FROM gl_tran), decimal_sum(amount, id) FROM gl_tran";
constexpr const char *dateLinesSums =
    "SELECT date, decimal_sum(amount, id) FROM gl_tran GROUP BY date ORDER BY date";
// From the totals, every date folded into one row in the query (the number of dates grows with
// the years kept); the lines of a date whose amounts the totals do not all hold are summed from
// gl_tran, through the date index.
const std::string ledgerDatesFolded = std::string("SELECT ") + kFolded + " FROM gl_totals_date";
constexpr const char *inexactDatesSum =
    "SELECT decimal_sum(amount, id) FROM (SELECT amount, id FROM gl_tran WHERE date IN (SELECT date"
    " FROM gl_totals_date WHERE dated AND (odd > 0 OR typeof(cents) <> 'integer'))"
    " UNION ALL SELECT amount, id FROM gl_tran WHERE date IS NULL AND EXISTS (SELECT 1"
    " FROM gl_totals_date WHERE NOT dated AND (odd > 0 OR typeof(cents) <> 'integer')))";
constexpr const char *dateSumsFromTotals =
    "SELECT CASE WHEN dated THEN date END, lines, cents, odd,"
    " CASE WHEN odd > 0 OR typeof(cents) <> 'integer' THEN (CASE WHEN dated"
    " THEN (SELECT decimal_sum(amount, id) FROM gl_tran WHERE gl_tran.date = t.date)"
    " ELSE (SELECT decimal_sum(amount, id) FROM gl_tran WHERE gl_tran.date IS NULL) END) END"
    " FROM gl_totals_date AS t ORDER BY dated, date";
constexpr const char *hasDateIndex =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = 'gl_tran'"
    " AND name = 'gl_tran_date_amount')";
} // namespace sql

std::optional<numbers::Decimal> ledgerSum(SQLite::Database &conn) {
  if (present(conn)) {
    SQLite::Statement q(conn, sql::ledgerDatesFolded);
    q.executeStep();
    Sum all;
    all.addFolded(q, 0);
    if (all.lines == 0)
      return std::nullopt;
    numbers::Decimal exact = all.sum;
    if (!all.exact) {
      SQLite::Statement lines(conn, sql::inexactDatesSum);
      lines.executeStep();
      exact += db::decimal(lines, 0).value_or(numbers::Decimal());
    }
    return db::exactSum(exact);
  }
  SQLite::Statement q(conn, sql::ledgerLinesSum);
  q.executeStep();
  if (q.getColumn(0).getInt64() == 0)
    return std::nullopt;
  return db::exactSum(db::decimal(q, 1).value_or(numbers::Decimal()));
}

std::vector<DateSum> dateSums(SQLite::Database &conn) {
  const bool fromTotals = present(conn);
  SQLite::Statement q(conn, fromTotals ? sql::dateSumsFromTotals : sql::dateLinesSums);
  std::vector<DateSum> out;
  while (q.executeStep()) {
    numbers::Decimal sum;
    if (fromTotals) {
      Sum date;
      date.add(q, 1);
      if (date.lines == 0)
        continue; // a date whose lines were all deleted
      sum = date.exact ? date.sum : db::decimal(q, 4).value_or(numbers::Decimal());
    } else {
      sum = db::decimal(q, 1).value_or(numbers::Decimal());
    }
    const Cell date = db::column(q, 0);
    out.push_back({.date = date ? std::optional<std::string>(*date) : std::nullopt,
                   .sum = db::exactSum(sum)});
  }
  return out;
}

bool datesIndexed(SQLite::Database &conn) {
  return conn.execAndGet(sql::hasDateIndex).getInt() != 0;
}

// --- the ledger account's readers ---

namespace sql {
// The account's days of the period, by date. The month bounds let the search use the key (a
// date between the ends has its month between theirs).
constexpr const char *accountDays =
    "SELECT date, lines, cents, odd FROM gl_totals_day WHERE dated = 1"
    " AND month >= substr(?2, 1, 6) AND month <= substr(?3, 1, 6) AND date >= ?2 AND date <= ?3"
    " AND accounted = 1 AND ac_id = ?1 AND lines > 0 ORDER BY date";
} // namespace sql

std::optional<AccountDays> accountDays(SQLite::Database &conn, const std::string &acId,
                                       const std::string &start, const std::string &end) {
  const std::optional<Sum> before = accountBefore(conn, acId, start, false);
  if (!before || !before->exact)
    return std::nullopt;
  AccountDays out{.before = before->value(), .days = {}};
  SQLite::Statement q(conn, sql::accountDays);
  q.bind(1, acId);
  q.bind(2, start);
  q.bind(3, end);
  while (q.executeStep()) {
    const SQLite::Column cents = q.getColumn(2);
    if (!q.getColumn(0).isText() || q.getColumn(3).getInt64() != 0 || !cents.isInteger())
      return std::nullopt;
    out.days.push_back({.date = q.getColumn(0).getString(),
                        .lines = q.getColumn(1).getInt64(),
                        .sum = numbers::Decimal::hundredths(cents.getInt64())});
  }
  return out;
}

// --- the bank reconciliation's readers ---

// --- the statements' readers ---

namespace sql {
// The sums of every chart account's lines (or of the one account ?4) in the four parts of the
// ledger, each part one range of the account index per code, so that every line is read once
// and from the index alone. The parts for datefrom <= dateto: undated, before the period, the
// period, after it; ?3 asks for the undated lines and those after the period.
constexpr const char *ledgerParts =
    "SELECT 0, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date IS NULL GROUP BY ac_id"
    " UNION ALL SELECT 1, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4) AND date < ?1"
    " GROUP BY ac_id"
    " UNION ALL SELECT 2, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date >= ?1 AND date <= ?2 GROUP BY ac_id"
    " UNION ALL SELECT 3, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date > ?2 GROUP BY ac_id";
// The same parts for a period that ends before it starts: up to dateto, between the two dates,
// from datefrom on.
constexpr const char *ledgerPartsReversed =
    "SELECT 0, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date IS NULL GROUP BY ac_id"
    " UNION ALL SELECT 1, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4) AND date <= ?2"
    " GROUP BY ac_id"
    " UNION ALL SELECT 2, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date > ?2 AND date < ?1 GROUP BY ac_id"
    " UNION ALL SELECT 3, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date >= ?1 GROUP BY ac_id";
// The same parts from the totals: every month that lies wholly in one part as one row, and the
// months of datefrom and dateto (their first six characters), which a bound may split, as their
// dates. A month other than a bound's lies on the side of that bound its own text lies on.
// ?3 is true for a period that ends before it starts.
constexpr const char *totalsParts =
    "SELECT ac_id, CASE WHEN NOT dated THEN 0"
    " WHEN ?3 THEN (CASE WHEN month <= ?2 THEN 1 WHEN month < ?1 THEN 2 ELSE 3 END)"
    " ELSE (CASE WHEN month < ?1 THEN 1 WHEN month <= ?2 THEN 2 ELSE 3 END) END,"
    " lines, cents, odd FROM gl_totals_month WHERE ac_id IN (SELECT ac_id FROM chartac)"
    " AND NOT (dated AND month IN (substr(?1, 1, 6), substr(?2, 1, 6)))"
    " UNION ALL SELECT ac_id,"
    " CASE WHEN ?3 THEN (CASE WHEN date <= ?2 THEN 1 WHEN date < ?1 THEN 2 ELSE 3 END)"
    " ELSE (CASE WHEN date < ?1 THEN 1 WHEN date <= ?2 THEN 2 ELSE 3 END) END,"
    " lines, cents, odd FROM gl_totals_day WHERE dated = 1"
    " AND month IN (substr(?1, 1, 6), substr(?2, 1, 6)) AND accounted = 1"
    " AND ac_id IN (SELECT ac_id FROM chartac)";
} // namespace sql

namespace {

/// Every chart account's parts from its lines, or account `code`'s alone (a code the file holds
/// as a blob is bound as one), into `out`.
void periodPartsFromLines(SQLite::Database &conn, const std::string &from, const std::string &to,
                          bool whole, std::map<std::string, PeriodParts> &out,
                          const std::string *code = nullptr, bool blob = false) {
  SQLite::Statement q(conn, to < from ? sql::ledgerPartsReversed : sql::ledgerParts);
  q.bind(1, from);
  q.bind(2, to);
  q.bind(3, whole ? 1 : 0);
  if (code && blob)
    q.bind(4, code->data(), static_cast<int>(code->size()));
  else if (code)
    q.bind(4, *code);
  while (q.executeStep()) {
    const auto part = static_cast<std::size_t>(q.getColumn(0).getInt());
    PartSum &p = out[q.getColumn(1).getString()][part];
    p.present = true;
    p.sum = db::decimal(q, 2);
  }
}

/// The parts from the totals; an account with an amount they do not hold is read from its lines
/// instead.
void periodPartsFromTotals(SQLite::Database &conn, const std::string &from, const std::string &to,
                           bool whole, std::map<std::string, PeriodParts> &out) {
  std::map<std::string, std::array<Sum, kPeriodParts>> kept;
  std::set<std::string> blobs;
  SQLite::Statement q(conn, sql::totalsParts);
  q.bind(1, from);
  q.bind(2, to);
  q.bind(3, to < from ? 1 : 0);
  // The month rows are read account by account, so an account's rows follow one another: its
  // parts are looked up once per run of rows rather than once per row.
  std::string last;
  std::array<Sum, kPeriodParts> *lastParts = nullptr;
  while (q.executeStep()) {
    const SQLite::Column column = q.getColumn(0);
    const auto *bytes = static_cast<const char *>(column.getBlob());
    const std::string_view read =
        bytes ? std::string_view(bytes, static_cast<std::size_t>(column.getBytes()))
              : std::string_view();
    if (!lastParts || read != last) {
      last.assign(read);
      lastParts = &kept[last];
    }
    if (column.isBlob())
      blobs.insert(last);
    (*lastParts)[static_cast<std::size_t>(q.getColumn(1).getInt())].add(q, 2);
  }
  for (const auto &[code, parts] : kept) {
    if (!std::all_of(parts.begin(), parts.end(), [](const Sum &p) { return p.exact; })) {
      periodPartsFromLines(conn, from, to, whole, out, &code, blobs.count(code) != 0);
      continue;
    }
    for (std::size_t i = 0; i < kPeriodParts; ++i)
      if (parts[i].lines > 0)
        out[code][i] = PartSum{true, parts[i].value()};
  }
}

} // namespace

std::map<std::string, PeriodParts> periodParts(SQLite::Database &conn, const std::string &from,
                                               const std::string &to, bool whole) {
  std::map<std::string, PeriodParts> out;
  if (present(conn))
    periodPartsFromTotals(conn, from, to, whole, out);
  else
    periodPartsFromLines(conn, from, to, whole, out);
  return out;
}

// --- the removal's readers ---

namespace sql {
// Undated lines are kept under dated = 0, after every date in this order.
constexpr const char *datesLatestFirst =
    "SELECT dated, date, lines FROM gl_totals_date WHERE lines > 0 ORDER BY dated DESC, date DESC";
} // namespace sql

std::optional<std::vector<DateLines>> datesLatestFirst(SQLite::Database &conn) {
  if (!present(conn))
    return std::nullopt;
  std::vector<DateLines> out;
  SQLite::Statement q(conn, sql::datesLatestFirst);
  while (q.executeStep()) {
    const bool dated = q.getColumn(0).getInt() != 0;
    const SQLite::Column date = q.getColumn(1);
    if (dated && !date.isText())
      return std::nullopt;
    out.push_back({.date = dated ? std::optional(date.getString()) : std::nullopt,
                   .lines = q.getColumn(2).getInt64()});
  }
  return out;
}

} // namespace totals
