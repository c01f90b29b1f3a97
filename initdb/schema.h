#pragma once

#include <SQLiteCpp/Database.h>

#include <array>
#include <string_view>

namespace schema {

/// The database file, relative to the working directory of whichever program opens it.
inline constexpr const char *kFileName = "brenvik.db";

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
/// Also creates the two covering indexes on gl_tran that the lists and statements read.
void createGlTran(SQLite::Database &db);
void createUser(SQLite::Database &db);

/// Inserts the 24 chart rows in one transaction. Throws SQLite::Exception, after rolling the
/// whole chart back, when any key is taken.
void seedChart(SQLite::Database &db);
/// The eight steps of bookinit on an open connection. Throws on the first unguarded failure;
/// what earlier steps committed stays.
void initialise(SQLite::Database &db, std::string_view initialPassword);
/// The same eight steps on a file known to be empty, where no insert can meet an existing row:
/// every failure throws, so that a ledger without its store or users is never taken for done.
void initialiseNew(SQLite::Database &db, std::string_view initialPassword);

} // namespace schema
