#include "totals.h"

#include <sqlite3.h>

namespace totals {
namespace sql {
// The eight objects that keep the totals, and the stale mark with its two triggers, which a
// file made by an earlier version lacks (its totals are read all the same).
constexpr const char *present =
    "SELECT count(*) FILTER (WHERE name NOT IN ('gl_totals_stale', 'gl_tran_totals_replace',"
    " 'gl_tran_totals_renumber')) = 8, count(*) FILTER (WHERE name = 'gl_totals_stale')"
    " FROM sqlite_master WHERE (type = 'table' AND name IN ('gl_totals_day',"
    " 'gl_totals_month', 'gl_totals_date', 'gl_totals_stale')) OR (type = 'trigger'"
    " AND tbl_name = 'gl_tran' AND name IN ('gl_tran_totals_insert', 'gl_tran_totals_delete',"
    " 'gl_tran_totals_update', 'gl_tran_totals_replace', 'gl_tran_totals_renumber'))"
    " OR (type = 'trigger' AND tbl_name = 'gl_totals_day'"
    " AND name IN ('gl_totals_day_insert', 'gl_totals_day_update'))";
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
constexpr const char *otherTriggers =
    "SELECT NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'gl_tran'"
    " AND name NOT IN ('gl_tran_totals_insert', 'gl_tran_totals_delete', 'gl_tran_totals_update',"
    " 'gl_tran_totals_replace', 'gl_tran_totals_renumber'))";
constexpr const char *clear =
    "DELETE FROM gl_totals_day; DELETE FROM gl_totals_month; DELETE FROM gl_totals_date";
constexpr const char *clearStale = "DELETE FROM gl_totals_stale";
} // namespace sql

namespace {

struct Layout {
  bool kept = false;   ///< the tables and triggers that keep the totals are there
  bool marked = false; ///< the stale mark is there
};

Layout layout(SQLite::Database &conn) {
  SQLite::Statement q(conn, sql::present);
  q.executeStep();
  return {q.getColumn(0).getInt() != 0, q.getColumn(1).getInt() != 0};
}

} // namespace

bool kept(SQLite::Database &conn) { return layout(conn).kept; }

bool present(SQLite::Database &conn) {
  const Layout l = layout(conn);
  return l.kept && (!l.marked || conn.execAndGet(sql::stale).getInt() == 0);
}

void Sum::add(SQLite::Statement &row, int first) {
  lines += row.getColumn(first).getInt64();
  const SQLite::Column cents = row.getColumn(first + 1);
  if (row.getColumn(first + 2).getInt64() != 0 || !cents.isInteger())
    exact = false;
  else
    sum += numbers::Decimal::hundredths(cents.getInt64());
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

void suspendTriggers(SQLite::Database &conn) {
  const int rc = sqlite3_db_config(conn.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0,
                                   static_cast<int *>(nullptr));
  if (rc != SQLITE_OK)
    throw SQLite::Exception(conn.getHandle(), rc);
}

void clear(SQLite::Database &conn) {
  conn.exec(sql::clear);
  // With every line gone, empty totals are right whatever was written over before.
  if (layout(conn).marked)
    conn.exec(sql::clearStale);
}

} // namespace totals
