#include "schema.h"

#include "ledgerfile.h"
#include "password.h"
#include "totals_make.h"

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
// The indexes on gl_tran, each after "CREATE INDEX IF NOT EXISTS " and its name. The bank
// reconciliation lists every earlier line of the bank account that the bank has not cleared:
// the partial index holds the lines of every account that carry no tick (most of a ledger, since
// only bank lines are ticked), so the list skips the bank's cleared lines instead of reading
// each of them. It holds the columns the list and the statement show, in the order they read
// them (by date, then id): the old open items lie one to a page across the table, and looking
// each up there was most of a Search on a large ledger.
constexpr const char *glTranDateIndexOn = " ON gl_tran(date, amount)";
constexpr const char *glTranAccountIndexOn = " ON gl_tran(ac_id, date, amount)";
constexpr const char *glTranUnclearedIndexOn =
    " ON gl_tran(ac_id, date, id, description, amount, txt1) WHERE txt1 IS NOT 'x'";
constexpr const char *glTranExists =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gl_tran')";
constexpr const char *glTranHasSummedColumns =
    "SELECT count(*) = 3 FROM pragma_table_info('gl_tran') WHERE name IN ('ac_id', 'date', "
    "'amount')";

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

/// "?, ?, ?": one parameter for each of `count` names.
std::string parameters(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += i == 0 ? "?" : ", ?";
  return list;
}

} // namespace

int objectsPresent(SQLite::Database &db, std::span<const char *const> names, const char *type,
                   const char *table) {
  std::string query =
      "SELECT count(*) FROM sqlite_master WHERE name IN (" + parameters(names.size()) + ")";
  if (type)
    query += " AND type = ?";
  if (table)
    query += " AND tbl_name = ?";
  SQLite::Statement q(db, query);
  int at = 0;
  for (const char *name : names)
    q.bind(++at, name);
  if (type)
    q.bind(++at, type);
  if (table)
    q.bind(++at, table);
  q.executeStep();
  return q.getColumn(0).getInt();
}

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

/// The indexes without the totals; `guarded` lets each fail silently.
void makeGlTranIndexes(SQLite::Database &db, bool guarded) {
  static_assert(ledgerfile::kGlTranIndexes.size() == 3, "one definition for each index");
  const std::array<std::string, 3> definitions{
      std::string("CREATE INDEX IF NOT EXISTS ") + ledgerfile::kDateIndex + sql::glTranDateIndexOn,
      std::string("CREATE INDEX IF NOT EXISTS ") + ledgerfile::kAccountIndex +
          sql::glTranAccountIndexOn,
      std::string("CREATE INDEX IF NOT EXISTS ") + ledgerfile::kUnclearedIndex +
          sql::glTranUnclearedIndexOn};
  // An older file's index that another replaces is dropped first, so that the new one takes
  // its pages rather than growing the file by as much again (160 MB at ten million lines), and
  // with the new ones as one change: it stays wherever they cannot all be made.
  if (objectsPresent(db, ledgerfile::kRetiredGlTranIndexes, "index", "gl_tran") > 0) {
    db.exec("SAVEPOINT retire_indexes");
    try {
      for (const char *retired : ledgerfile::kRetiredGlTranIndexes)
        db.exec(std::string("DROP INDEX IF EXISTS ") + retired);
      for (const std::string &index : definitions)
        db.exec(index);
      db.exec("RELEASE retire_indexes");
      return;
    } catch (const std::exception &) {
      db.exec("ROLLBACK TO retire_indexes");
      db.exec("RELEASE retire_indexes");
      if (!guarded)
        throw;
    }
  }
  for (const std::string &index : definitions) {
    if (!guarded) {
      db.exec(index);
      continue;
    }
    try {
      db.exec(index);
    } catch (const std::exception &) {
    }
  }
}

void createIndexesAndTotals(SQLite::Database &db, bool guarded) {
  makeGlTranIndexes(db, guarded);
  createTotals(db);
}

} // namespace

void createGlTranIndexes(SQLite::Database &db) { makeGlTranIndexes(db, true); }

void createTotals(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0 || totals::upToDate(db))
    return;
  // All or nothing: no reader may see triggers over totals that are not yet filled.
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  totals::make(db);
  tx.commit();
}

TotalsCheck checkTotals(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranExists).getInt() == 0 ||
      db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0)
    return TotalsCheck::NoTotals;
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  TotalsCheck result = TotalsCheck::Matched;
  if (!totals::upToDate(db))
    result = TotalsCheck::Remade;
  else if (!totals::matchLines(db))
    result = TotalsCheck::Repaired;
  if (result != TotalsCheck::Matched)
    totals::make(db);
  tx.commit();
  return result;
}

void dropTotals(SQLite::Database &db) { totals::drop(db); }

void createGlTran(SQLite::Database &db) {
  db.exec(sql::createGlTran);
  // The indexes only speed reads up. A gl_tran made by someone else without the indexed columns
  // must not stop the seeding of the users, so their failure is ignored.
  createIndexesAndTotals(db, true);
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

/// bookinit's steps; `guarded` lets the store and user inserts and the indexes fail silently.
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
  createIndexesAndTotals(db, guarded);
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
    createIndexesAndTotals(db, true);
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
constexpr const char *bankImportIndexOn = " ON bank_import(ac_id, bank_ref)";
constexpr const char *createBankCsvMapping =
    "CREATE TABLE IF NOT EXISTS bank_csv_mapping (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " ac_id TEXT, mapping TEXT, saved_at TEXT)";

} // namespace

void createBankImports(SQLite::Database &db) {
  SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
  db.exec(createBankImport);
  db.exec(std::string("CREATE INDEX IF NOT EXISTS ") + ledgerfile::kBankImportIndex +
          bankImportIndexOn);
  db.exec(createBankCsvMapping);
  tx.commit();
}

bool upToDate(SQLite::Database &db) {
  if (objectsPresent(db, ledgerfile::kBankImportObjects) !=
      static_cast<int>(ledgerfile::kBankImportObjects.size()))
    return false;
  if (db.execAndGet(sql::glTranExists).getInt() == 0)
    return true;
  // A gl_tran without the summed columns can have neither the indexes nor the totals.
  if (db.execAndGet(sql::glTranHasSummedColumns).getInt() == 0)
    return true;
  return objectsPresent(db, ledgerfile::kGlTranIndexes, "index", "gl_tran") ==
             static_cast<int>(ledgerfile::kGlTranIndexes.size()) &&
         objectsPresent(db, ledgerfile::kRetiredGlTranIndexes, "index", "gl_tran") == 0 &&
         totals::upToDate(db);
}

void bringUpToDate(SQLite::Database &db) {
  if (db.execAndGet(sql::glTranExists).getInt() != 0)
    createIndexesAndTotals(db, true);
  createBankImports(db);
}

} // namespace schema
