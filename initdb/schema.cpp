#include "schema.h"

#include "password.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace schema {
namespace sql {
constexpr const char *createStoreinfo =
    "CREATE TABLE IF NOT EXISTS storeinfo (sid INTEGER PRIMARY KEY AUTOINCREMENT, store_name TEXT,"
    " license TEXT, address TEXT, no_majikan_e TEXT, sst_no TEXT, gst_no TEXT, biz_no TEXT,"
    " txt1 TEXT, txt2 TEXT, txt3 TEXT, txt4 TEXT, txt5 TEXT, txt6 TEXT, txt7 TEXT, txt8 TEXT,"
    " txt9 TEXT)";
constexpr const char *createChartac =
    "CREATE TABLE IF NOT EXISTS chartac (id INTEGER PRIMARY KEY AUTOINCREMENT, ac_id TEXT,"
    " ac_name TEXT, ac_type TEXT, statement_type TEXT, trial_balance TEXT,"
    " txt1 TEXT, txt2 TEXT, txt3 TEXT, txt4 TEXT, txt5 TEXT, txt6 TEXT, txt7 TEXT, txt8 TEXT,"
    " txt9 TEXT)";
constexpr const char *createGlTran =
    "CREATE TABLE IF NOT EXISTS gl_tran (id INTEGER PRIMARY KEY AUTOINCREMENT, ac_id TEXT,"
    " ac_name TEXT, ac_type TEXT, statement_type TEXT, trial_balance TEXT, year TEXT,"
    " month TEXT, day TEXT, date TEXT, jr_no TEXT, amount TEXT, description TEXT,"
    " txt1 TEXT, txt2 TEXT, txt3 TEXT, txt4 TEXT, txt5 TEXT, txt6 TEXT, txt7 TEXT, txt8 TEXT,"
    " txt9 TEXT)";
// The latest-lines list, the balance caption and the unbalanced-date check read the first
// index alone; every per-account sum of the ledger and the statements reads the second.
constexpr const char *createGlTranDateIndex =
    "CREATE INDEX IF NOT EXISTS gl_tran_date_amount ON gl_tran(date, amount)";
constexpr const char *createGlTranAccountIndex =
    "CREATE INDEX IF NOT EXISTS gl_tran_ac_date_amount ON gl_tran(ac_id, date, amount)";
// The bank reconciliation lists every earlier line of the bank account that the bank has not
// cleared. This partial index holds the lines of every account that carry no tick (most of a
// ledger, since only bank lines are ticked), so the list skips the bank's cleared lines instead
// of reading each of them.
constexpr const char *createGlTranUnclearedIndex =
    "CREATE INDEX IF NOT EXISTS gl_tran_ac_uncleared ON gl_tran(ac_id, date)"
    " WHERE txt1 IS NOT 'x'";
constexpr const char *glTranExists =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gl_tran')";
constexpr const char *glTranHasSummedColumns =
    "SELECT count(*) = 3 FROM pragma_table_info('gl_tran') WHERE name IN ('ac_id', 'date', "
    "'amount')";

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
constexpr const char *dropTotals =
    "DROP TRIGGER IF EXISTS gl_tran_totals_insert; DROP TRIGGER IF EXISTS gl_tran_totals_delete;"
    " DROP TRIGGER IF EXISTS gl_tran_totals_update; DROP TRIGGER IF EXISTS gl_tran_totals_replace;"
    " DROP TRIGGER IF EXISTS gl_tran_totals_renumber; DROP TABLE IF EXISTS gl_totals_day;"
    " DROP TABLE IF EXISTS gl_totals_month; DROP TABLE IF EXISTS gl_totals_date;"
    " DROP TABLE IF EXISTS gl_totals_stale";
// Every object of the totals: their tables, every trigger on them, and the triggers on gl_tran
// that bear the totals' names.
constexpr const char *totalsObjects =
    "SELECT name, sql FROM sqlite_master WHERE (type = 'table' AND name IN ('gl_totals_day',"
    " 'gl_totals_month', 'gl_totals_date', 'gl_totals_stale')) OR (type = 'trigger' AND tbl_name"
    " IN ('gl_totals_day', 'gl_totals_month', 'gl_totals_date', 'gl_totals_stale'))"
    " OR (type = 'trigger' AND tbl_name = 'gl_tran' AND name IN ('gl_tran_totals_insert',"
    " 'gl_tran_totals_delete', 'gl_tran_totals_update', 'gl_tran_totals_replace',"
    " 'gl_tran_totals_renumber'))";
constexpr const char *totalsFresh = "SELECT NOT EXISTS (SELECT 1 FROM gl_totals_stale)";

// The cents of the amount $ when the totals hold it exactly, else NULL: a text of an optional
// minus, digits and at most one point with up to two digits after it ("12.5", "-42.75", "100",
// "7."), 16 characters at most, so that its cents fit 64 bits, and no NUL, which the text
// functions stop at. The database reads such a text as exactly that decimal; anything else (more
// places, an exponent, a plus, blanks, letters, more than 16 characters) is left to the exact
// sum over the lines.
constexpr const char *centsOfAmount =
    "CASE WHEN typeof($) = 'text' AND length($) <= 16 AND length(CAST($ AS BLOB)) = length($)"
    " AND $ NOT GLOB '*[^0-9.-]*'"
    " AND $ NOT GLOB '?*-*' AND $ NOT GLOB '*.*.*' AND $ NOT GLOB '*.???*' THEN CAST(replace("
    "substr($ || iif(instr($, '.'), '00', '.00'), 1, instr($ || '.', '.') + 2), '.', '')"
    " AS INTEGER) END";
// A sum of cents $ in a group, added in two halves that cannot overflow, so that it is exact
// whenever it fits 64 bits, as the triggers' sums are; beyond that, or when a part is a real
// number already, a real number: the readers' sign to sum those lines themselves.
constexpr const char *centsSum =
    "CASE WHEN max(typeof($) = 'real') THEN total($)"
    " ELSE coalesce(sum($ / 4294967296) * 4294967296 + sum($ % 4294967296), 0) END";
// The day rows from the lines, then the other two from the day rows. The LIMIT keeps the inner
// query from being merged into the grouping, which would read each amount once for every use
// of c.
constexpr const char *fillTotalsDay =
    "INSERT INTO gl_totals_day SELECT date IS NOT NULL, coalesce(substr(date, 1, 6), ''),"
    " coalesce(date, ''), ac_id IS NOT NULL, coalesce(ac_id, ''), count(*), @GROUPCENTS,"
    " count(*) - count(c) FROM (SELECT ac_id, date, @CENTS AS c FROM gl_tran LIMIT -1)"
    " GROUP BY 1, 3, 4, 5";
constexpr const char *fillTotalsMonth =
    "INSERT INTO gl_totals_month SELECT ac_id, dated, month, sum(lines), @GROUPCENTS, sum(odd)"
    " FROM gl_totals_day WHERE accounted GROUP BY ac_id, dated, month";
constexpr const char *fillTotalsDate =
    "INSERT INTO gl_totals_date SELECT dated, date, sum(lines), @GROUPCENTS, sum(odd)"
    " FROM gl_totals_day GROUP BY dated, date";

// The triggers on gl_tran add a line to its day row, or take it away; those on the day rows
// pass every change on to the month and date rows (day rows are never deleted). Every program that
// opens the file parses them, and a program that deletes or changes many lines at once runs them
// for each, so they are kept short and read no subquery. @CENTS is the line's cents
// (centsOfAmount).
constexpr const char *addToDay =
    "INSERT INTO gl_totals_day SELECT new.date IS NOT NULL, coalesce(substr(new.date, 1, 6), ''),"
    " coalesce(new.date, ''), new.ac_id IS NOT NULL, coalesce(new.ac_id, ''), 1,"
    " coalesce(@CENTS, 0), @CENTS IS NULL WHERE true ON CONFLICT DO UPDATE SET lines = lines + 1,"
    " cents = cents + excluded.cents, odd = odd + excluded.odd;";
constexpr const char *takeFromDay =
    "UPDATE gl_totals_day SET lines = lines - 1, cents = cents - coalesce(@CENTS, 0),"
    " odd = odd - (@CENTS IS NULL) WHERE dated = (old.date IS NOT NULL)"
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
constexpr const char *totalsReplaceTrigger =
    "CREATE TRIGGER gl_tran_totals_replace BEFORE INSERT ON gl_tran"
    " WHEN EXISTS (SELECT 1 FROM gl_tran WHERE id = new.id)"
    " BEGIN INSERT OR IGNORE INTO gl_totals_stale VALUES (1); END";
constexpr const char *totalsRenumberTrigger =
    "CREATE TRIGGER gl_tran_totals_renumber BEFORE UPDATE OF id ON gl_tran"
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

constexpr const char *createUser =
    "CREATE TABLE IF NOT EXISTS user (uid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT,"
    " pass TEXT, utype TEXT, status TEXT, email TEXT, contact TEXT,"
    " txt1 TEXT, txt2 TEXT, txt3 TEXT, txt4 TEXT, txt5 TEXT, txt6 TEXT, txt7 TEXT, txt8 TEXT,"
    " txt9 TEXT)";
constexpr const char *insertStore =
    "INSERT INTO storeinfo (sid, store_name, license, address) VALUES (100, 'My Store', '', '')";
constexpr const char *insertChart =
    "INSERT INTO chartac (id, ac_id, ac_name, ac_type, statement_type) VALUES (?, ?, ?, ?, ?)";
constexpr const char *insertUser =
    "INSERT INTO user (uid, name, pass, utype, status) VALUES (?, ?, ?, ?, 'Active')";
} // namespace sql

namespace {

std::string replaced(std::string text, std::string_view token, std::string_view with) {
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + with.size()))
    text.replace(at, token.size(), with);
  return text;
}

std::string centsOf(std::string_view amount) { return replaced(sql::centsOfAmount, "$", amount); }
std::string groupCents(std::string_view cents) { return replaced(sql::centsSum, "$", cents); }

/// A trigger on gl_tran with its statements written out.
std::string lineTrigger(const char *pattern) {
  std::string s =
      replaced(pattern, "@ADD", replaced(sql::addToDay, "@CENTS", centsOf("new.amount")));
  return replaced(std::move(s), "@TAKE",
                  replaced(sql::takeFromDay, "@CENTS", centsOf("old.amount")));
}

/// The totals' tables and triggers by name, with the statement that creates each, in the order
/// they are made: the tables, then (after the fill) the triggers.
const std::vector<std::pair<std::string, std::string>> &totalsLayout() {
  static const std::vector<std::pair<std::string, std::string>> layout{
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
  return layout;
}
constexpr std::size_t kTotalsTables = 4;

bool totalsUpToDate(SQLite::Database &db) {
  std::map<std::string, std::string> found;
  SQLite::Statement q(db, sql::totalsObjects);
  while (q.executeStep())
    found[q.getColumn(0).getString()] = q.getColumn(1).getString();
  const auto &layout = totalsLayout();
  return found == std::map<std::string, std::string>(layout.begin(), layout.end()) &&
         db.execAndGet(sql::totalsFresh).getInt() != 0;
}

void fillTotals(SQLite::Database &db) {
  db.exec(replaced(replaced(sql::fillTotalsDay, "@GROUPCENTS", groupCents("c")), "@CENTS",
                   centsOf("amount")));
  db.exec(replaced(sql::fillTotalsMonth, "@GROUPCENTS", groupCents("cents")));
  db.exec(replaced(sql::fillTotalsDate, "@GROUPCENTS", groupCents("cents")));
}

} // namespace

const std::array<ChartSeed, 24> &chartSeed() {
  static const std::array<ChartSeed, 24> seed{{
      {1, "1100", "Cash on Hand", "Current Assets", "Balance Sheet"},
      {2, "1200", "Cash at Bank", "Current Assets", "Balance Sheet"},
      {3, "1300", "Inventory", "Current Assets", "Balance Sheet"},
      {4, "1400", "Account Receivables", "Account Receivables", "Balance Sheet"},
      {5, "1500", "Property, Plant & Equipment", "Non Current Assets", "Balance Sheet"},
      {6, "1510", "Furniture & Fittings", "Non Current Assets", "Balance Sheet"},
      {7, "1600", "Long-term Investment", "Non Current Assets", "Balance Sheet"},
      {8, "2000", "Account Payables", "Account Payables", "Balance Sheet"},
      {9, "2100", "Bank Loan", "Non Current Liabilities", "Balance Sheet"},
      {10, "3000", "Owners Capital", "Equity", "Balance Sheet"},
      {11, "3100", "Retained Earning", "Equity", "Balance Sheet"},
      {12, "3200", "Drawing", "Equity", "Balance Sheet"},
      {13, "4000", "Sales Income", "Income", "Income Statement"},
      {14, "4100", "Other Income", "Income", "Income Statement"},
      {15, "5000", "Cost of Sales", "Cost of Good Sold", "Income Statement"},
      {16, "6000", "Printing & Stationeries", "Expense", "Income Statement"},
      {17, "6200", "Salary Expense", "Expense", "Income Statement"},
      {18, "6300", "Utility Bills", "Expense", "Income Statement"},
      {19, "6400", "Office Expense", "Expense", "Income Statement"},
      {20, "6500", "Repair & Maintenance", "Expense", "Income Statement"},
      {21, "6510", "EPF Expense", "Expense", "Income Statement"},
      {22, "6520", "SOCSO Expense", "Expense", "Income Statement"},
      {23, "6530", "Insurance", "Expense", "Income Statement"},
      {24, "2200", "Accruals", "Current Liabilities", "Balance Sheet"},
  }};
  return seed;
}

bool isValidInitialPassword(std::string_view text) {
  return text.size() == 3 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void createStoreinfo(SQLite::Database &db) { db.exec(sql::createStoreinfo); }
void createChartac(SQLite::Database &db) { db.exec(sql::createChartac); }
namespace {

void createGlTranIndexes(SQLite::Database &db, bool guarded) {
  for (const char *index : {sql::createGlTranDateIndex, sql::createGlTranAccountIndex,
                            sql::createGlTranUnclearedIndex}) {
    if (!guarded) {
      db.exec(index);
      continue;
    }
    try {
      db.exec(index);
    } catch (const std::exception &) {
    }
  }
  createTotals(db);
}

} // namespace

void createTotals(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0 || totalsUpToDate(db))
    return;
  // All or nothing: no reader may see triggers over totals that are not yet filled.
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  db.exec(sql::dropTotals);
  const auto &layout = totalsLayout();
  for (std::size_t i = 0; i < kTotalsTables; ++i)
    db.exec(layout[i].second);
  fillTotals(db);
  for (std::size_t i = kTotalsTables; i < layout.size(); ++i)
    db.exec(layout[i].second);
  tx.commit();
}

void dropTotals(SQLite::Database &db) { db.exec(sql::dropTotals); }

void createGlTran(SQLite::Database &db) {
  db.exec(sql::createGlTran);
  // The indexes only speed reads up. A gl_tran made by someone else without the indexed columns
  // must not stop the seeding of the users, so their failure is ignored.
  createGlTranIndexes(db, true);
}
void createUser(SQLite::Database &db) { db.exec(sql::createUser); }

void seedChart(SQLite::Database &db) {
  SQLite::Transaction tx(db);
  SQLite::Statement insert(db, sql::insertChart);
  for (const ChartSeed &row : chartSeed()) {
    insert.bind(1, row.id);
    insert.bind(2, row.code);
    insert.bind(3, row.name);
    insert.bind(4, row.acType);
    insert.bind(5, row.statementType);
    insert.exec();
    insert.reset();
  }
  tx.commit();
}

namespace {

void seedStore(SQLite::Database &db) { db.exec(sql::insertStore); }

void seedUser(SQLite::Database &db, int uid, const char *name, const char *utype,
              std::string_view initialPassword) {
  SQLite::Statement insert(db, sql::insertUser);
  insert.bind(1, uid);
  insert.bind(2, name);
  insert.bind(3, password::hash(initialPassword));
  insert.bind(4, utype);
  insert.exec();
}

/// The eight steps; `guarded` lets the store and user inserts and the indexes fail silently.
void steps(SQLite::Database &db, std::string_view initialPassword, bool guarded) {
  const auto guard = [guarded](auto &&insert) {
    if (!guarded) {
      insert();
      return;
    }
    try {
      insert();
    } catch (const std::exception &) {
      // Normally the row is there already; an existing store or user is never changed.
    }
  };
  createStoreinfo(db);
  guard([&] { seedStore(db); });
  createChartac(db);
  seedChart(db);
  db.exec(sql::createGlTran);
  createGlTranIndexes(db, guarded);
  createUser(db);
  createBankImports(db);
  guard([&] { seedUser(db, 100, "Admin", "Admin", initialPassword); });
  guard([&] { seedUser(db, 101, "Employee", "Employee", initialPassword); });
}

} // namespace

void initialise(SQLite::Database &db, std::string_view initialPassword) {
  // A file made before the indexes or the totals gets them here, since a re-run stops at the
  // chart.
  if (db.execAndGet(sql::glTranExists).getInt() != 0) {
    createGlTranIndexes(db, true);
    createBankImports(db);
  }
  steps(db, initialPassword, true);
}

void initialiseNew(SQLite::Database &db, std::string_view initialPassword) {
  steps(db, initialPassword, false);
}

// ---- Imported bank statements ----

namespace {

// The bank's own reference (FITID, AcctSvcrRef) or, for a CSV line, its date, amount,
// description and place among equal lines; the statement's account and currency, so that the
// next import of the book account can tell another account or currency; the book line it
// ticked or the bank line of the pair it posted.
constexpr const char *createBankImport =
    "CREATE TABLE IF NOT EXISTS bank_import (id INTEGER PRIMARY KEY AUTOINCREMENT, ac_id TEXT,"
    " bank_ref TEXT, date TEXT, amount TEXT, description TEXT, counterparty TEXT,"
    " statement_account TEXT, currency TEXT, file_name TEXT, file_hash TEXT, ticked_id TEXT,"
    " posted_id TEXT, imported_at TEXT)";
constexpr const char *createBankImportIndex =
    "CREATE INDEX IF NOT EXISTS bank_import_ref ON bank_import(ac_id, bank_ref)";
constexpr const char *createBankCsvMapping =
    "CREATE TABLE IF NOT EXISTS bank_csv_mapping (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " ac_id TEXT, mapping TEXT, saved_at TEXT)";
constexpr const char *countBankImportObjects =
    "SELECT count(*) FROM sqlite_master WHERE name IN ('bank_import', 'bank_import_ref',"
    " 'bank_csv_mapping')";
constexpr const char *countGlTranIndexes =
    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'gl_tran' AND name"
    " IN ('gl_tran_date_amount', 'gl_tran_ac_date_amount', 'gl_tran_ac_uncleared')";

} // namespace

void createBankImports(SQLite::Database &db) {
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  db.exec(createBankImport);
  db.exec(createBankImportIndex);
  db.exec(createBankCsvMapping);
  tx.commit();
}

bool upToDate(SQLite::Database &db) {
  if (db.execAndGet(countBankImportObjects).getInt() != 3)
    return false;
  if (db.execAndGet(sql::glTranExists).getInt() == 0)
    return true;
  // A gl_tran without the summed columns can have neither the indexes nor the totals.
  if (db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0)
    return true;
  return db.execAndGet(countGlTranIndexes).getInt() == 3 && totalsUpToDate(db);
}

void bringUpToDate(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranExists).getInt() != 0)
    createGlTranIndexes(db, true);
  createBankImports(db);
}

} // namespace schema
