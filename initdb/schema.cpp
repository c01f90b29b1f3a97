#include "schema.h"

#include "password.h"
#include "totals.h"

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

constexpr const char *dropTotals =
    "DROP TRIGGER IF EXISTS gl_tran_totals_insert; DROP TRIGGER IF EXISTS gl_tran_totals_delete;"
    " DROP TRIGGER IF EXISTS gl_tran_totals_update; DROP TRIGGER IF EXISTS gl_tran_totals_replace;"
    " DROP TRIGGER IF EXISTS gl_tran_totals_renumber; DROP TABLE IF EXISTS gl_totals_day;"
    " DROP TABLE IF EXISTS gl_totals_month; DROP TABLE IF EXISTS gl_totals_date;"
    " DROP TABLE IF EXISTS gl_totals_stale";
constexpr const char *totalsFresh = "SELECT NOT EXISTS (SELECT 1 FROM gl_totals_stale)";
// The check's own fill goes to temporary tables of the same columns, compared both ways.
constexpr const char *checkTables =
    "DROP TABLE IF EXISTS temp.check_day; DROP TABLE IF EXISTS temp.check_month;"
    " DROP TABLE IF EXISTS temp.check_date;"
    " CREATE TEMP TABLE check_day AS SELECT * FROM gl_totals_day WHERE false;"
    " CREATE TEMP TABLE check_month AS SELECT * FROM gl_totals_month WHERE false;"
    " CREATE TEMP TABLE check_date AS SELECT * FROM gl_totals_date WHERE false";
// Rows the triggers leave with all zeros once their lines are gone are not compared.
constexpr const char *checkCompare =
    "WITH kept_day AS (SELECT * FROM gl_totals_day WHERE lines OR cents OR odd),"
    " kept_month AS (SELECT * FROM gl_totals_month WHERE lines OR cents OR odd),"
    " kept_date AS (SELECT * FROM gl_totals_date WHERE lines OR cents OR odd)"
    " SELECT NOT EXISTS (SELECT * FROM kept_day EXCEPT SELECT * FROM temp.check_day)"
    " AND NOT EXISTS (SELECT * FROM temp.check_day EXCEPT SELECT * FROM kept_day)"
    " AND NOT EXISTS (SELECT * FROM kept_month EXCEPT SELECT * FROM temp.check_month)"
    " AND NOT EXISTS (SELECT * FROM temp.check_month EXCEPT SELECT * FROM kept_month)"
    " AND NOT EXISTS (SELECT * FROM kept_date EXCEPT SELECT * FROM temp.check_date)"
    " AND NOT EXISTS (SELECT * FROM temp.check_date EXCEPT SELECT * FROM kept_date)";
constexpr const char *checkDrop =
    "DROP TABLE temp.check_day; DROP TABLE temp.check_month; DROP TABLE temp.check_date";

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

std::string groupCents(std::string_view cents) { return totals::groupCentsOf(cents); }

bool totalsUpToDate(SQLite::Database &db) {
  return totals::asMade(db) && db.execAndGet(sql::totalsFresh).getInt() != 0;
}

void fillTotals(SQLite::Database &db) {
  db.exec(replaced(replaced(sql::fillTotalsDay, "@GROUPCENTS", groupCents("c")), "@CENTS",
                   totals::centsOf("amount")));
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

namespace {

/// Drops the totals and makes them again from the lines, inside the caller's transaction.
void makeTotals(SQLite::Database &db) {
  db.exec(sql::dropTotals);
  const auto &layout = totals::layout();
  for (std::size_t i = 0; i < totals::kLayoutTables; ++i)
    db.exec(layout[i].definition);
  fillTotals(db);
  for (std::size_t i = totals::kLayoutTables; i < layout.size(); ++i)
    db.exec(layout[i].definition);
}

/// True when the totals hold exactly what a fill from the lines gives. The fill goes to
/// temporary copies of the three tables.
bool totalsMatchLines(SQLite::Database &db) {
  db.exec(sql::checkTables);
  const auto intoCheck = [](std::string statement) {
    for (const char *t : {"day", "month", "date"})
      statement = replaced(std::move(statement), std::string("gl_totals_") + t,
                           std::string("temp.check_") + t);
    return statement;
  };
  db.exec(intoCheck(replaced(replaced(sql::fillTotalsDay, "@GROUPCENTS", groupCents("c")), "@CENTS",
                             totals::centsOf("amount"))));
  db.exec(intoCheck(replaced(sql::fillTotalsMonth, "@GROUPCENTS", groupCents("cents"))));
  db.exec(intoCheck(replaced(sql::fillTotalsDate, "@GROUPCENTS", groupCents("cents"))));
  const bool same = db.execAndGet(sql::checkCompare).getInt() != 0;
  db.exec(sql::checkDrop);
  return same;
}

} // namespace

void createTotals(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0 || totalsUpToDate(db))
    return;
  // All or nothing: no reader may see triggers over totals that are not yet filled.
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  makeTotals(db);
  tx.commit();
}

TotalsCheck checkTotals(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranExists).getInt() == 0 ||
      db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0)
    return TotalsCheck::NoTotals;
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  TotalsCheck result = TotalsCheck::Matched;
  if (!totalsUpToDate(db))
    result = TotalsCheck::Remade;
  else if (!totalsMatchLines(db))
    result = TotalsCheck::Repaired;
  if (result != TotalsCheck::Matched)
    makeTotals(db);
  tx.commit();
  return result;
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
