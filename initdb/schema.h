#pragma once

#include <SQLiteCpp/Database.h>

#include <array>
#include <span>
#include <string_view>

namespace schema {

struct ChartSeed {
  int id;
  const char *code;
  const char *name;
  const char *acType;
  const char *statementType;
};

/// The standard chart of 24 accounts, in insertion order with fixed keys.
const std::array<ChartSeed, 24> &chartSeed();

/// True when `text` is a valid initial password: exactly three decimal digits.
bool isValidInitialPassword(std::string_view text);

// Each create function makes its table only where it is missing and never alters one that is
// there. They throw SQLite::Exception on failure.
void createStoreinfo(SQLite::Database &db);
void createChartac(SQLite::Database &db);
/// Also creates the indexes on gl_tran that the lists and statements read, and its totals.
void createGlTran(SQLite::Database &db);
/// The indexes on gl_tran alone, as createGlTran makes them: those missing are made and an older
/// file's index that one of them replaces goes. An index that cannot be made is left out.
void createGlTranIndexes(SQLite::Database &db);

/// The totals of gl_tran kept in the file (totals.h: per account and month, per account and date,
/// per date over all accounts), and the triggers on gl_tran that keep them on every INSERT,
/// UPDATE and DELETE, by this program or any other client, or mark them stale when a line is
/// written over another.
/// Does nothing when they are all there as this version makes them and not stale, or when
/// gl_tran lacks ac_id, date or amount; otherwise, in one transaction, (re)creates them and
/// fills them from the lines. Throws SQLite::Exception.
void createTotals(SQLite::Database &db);
/// What checkTotals found.
enum class TotalsCheck {
  Matched,  ///< the totals were what the lines give
  Repaired, ///< they differed from the lines (a write behind the triggers) and were made again
  Remade,   ///< they were not as this version makes them, or marked stale, and were made again
  NoTotals, ///< gl_tran is missing or lacks ac_id, date or amount: there are none to check
};
/// Recomputes the totals from the lines and, in one transaction, makes them again when they
/// differ, when an object of theirs is not as createTotals makes it or when they are marked
/// stale. Reads every line: for an explicit check, not for the ordinary run. Throws
/// SQLite::Exception.
TotalsCheck checkTotals(SQLite::Database &db);
/// Takes the totals and their triggers away again, as in a file made before them (for the
/// benchmarks' generator and the tests). Throws SQLite::Exception.
void dropTotals(SQLite::Database &db);
void createUser(SQLite::Database &db);

/// Inserts the 24 chart rows in one transaction. Throws SQLite::Exception, after rolling the
/// whole chart back, when any key is taken.
void seedChart(SQLite::Database &db);
/// bookinit's steps on an open connection, after bringing the totals of an existing
/// gl_tran up to date (a file made before them gets them here, since a re-run stops at the
/// chart). Throws on the first unguarded failure; what earlier steps committed stays.
void initialise(SQLite::Database &db, std::string_view initialPassword);
/// The same steps on a file known to be empty, where no insert can meet an existing row:
/// every failure throws, so that a ledger without its store or users is never taken for done.
void initialiseNew(SQLite::Database &db, std::string_view initialPassword);

// ---- Imported bank statements ----

/// bank_import (one row per statement line that an import ticked a book line for or posted a
/// pair for, so that a later import of the same line is recognised) and bank_csv_mapping (the
/// CSV column mapping last used for a book account). Each is made where missing; an existing
/// one is never altered. Throws SQLite::Exception.
void createBankImports(SQLite::Database &db);

/// How many of the objects named `names` the file holds, of `type` and on table `table` when they
/// are given. Throws SQLite::Exception.
int objectsPresent(SQLite::Database &db, std::span<const char *const> names,
                   const char *type = nullptr, const char *table = nullptr);

/// True when the file holds everything this version adds to an existing ledger: the gl_tran
/// indexes, the totals as this version makes them, and the imported statements' tables.
bool upToDate(SQLite::Database &db);
/// Adds what upToDate() finds missing, and nothing else: no row of the books is touched.
/// Throws SQLite::Exception.
void bringUpToDate(SQLite::Database &db);

} // namespace schema
