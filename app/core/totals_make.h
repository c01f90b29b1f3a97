#pragma once

#include <SQLiteCpp/Database.h>

/// The making of the totals from the lines, for bookinit (schema::createTotals, checkTotals and
/// dropTotals), the ledger generator and the tests. Each works on `conn` as it finds it: the
/// caller holds the transaction. They throw SQLite::Exception.
namespace totals {

/// True when the totals are in the file exactly as layout() makes them and not marked stale.
bool upToDate(SQLite::Database &conn);
/// Drops the totals and makes them again: the tables, filled from the lines, then the triggers.
void make(SQLite::Database &conn);
/// True when the totals hold exactly what a fill from the lines gives (rows of zeros that a
/// delete leaves aside). The fill goes to temporary copies of the three tables.
bool matchLines(SQLite::Database &conn);
/// Takes the totals and their triggers away, as in a file made before them.
void drop(SQLite::Database &conn);

} // namespace totals
