#include "totals_make.h"

#include "totals.h"

#include <string>
#include <string_view>
#include <utility>

namespace totals {
namespace sql {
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
} // namespace sql

namespace {

/// The three fills, with their sums written out.
struct Fills {
  std::string day, month, date;
};
const Fills &fills() {
  static const Fills f{replaced(replaced(sql::fillTotalsDay, "@GROUPCENTS", groupCentsOf("c")),
                                "@CENTS", centsOf("amount")),
                       replaced(sql::fillTotalsMonth, "@GROUPCENTS", groupCentsOf("cents")),
                       replaced(sql::fillTotalsDate, "@GROUPCENTS", groupCentsOf("cents"))};
  return f;
}

} // namespace

bool upToDate(SQLite::Database &conn) {
  return asMade(conn) && conn.execAndGet(sql::totalsFresh).getInt() != 0;
}

void make(SQLite::Database &conn) {
  conn.exec(sql::dropTotals);
  const auto &objects = layout();
  for (std::size_t i = 0; i < kLayoutTables; ++i)
    conn.exec(objects[i].definition);
  conn.exec(fills().day);
  conn.exec(fills().month);
  conn.exec(fills().date);
  for (std::size_t i = kLayoutTables; i < objects.size(); ++i)
    conn.exec(objects[i].definition);
}

bool matchLines(SQLite::Database &conn) {
  conn.exec(sql::checkTables);
  const auto intoCheck = [](std::string statement) {
    for (const char *t : {"day", "month", "date"})
      statement = replaced(std::move(statement), std::string("gl_totals_") + t,
                           std::string("temp.check_") + t);
    return statement;
  };
  conn.exec(intoCheck(fills().day));
  conn.exec(intoCheck(fills().month));
  conn.exec(intoCheck(fills().date));
  const bool same = conn.execAndGet(sql::checkCompare).getInt() != 0;
  conn.exec(sql::checkDrop);
  return same;
}

void drop(SQLite::Database &conn) { conn.exec(sql::dropTotals); }

} // namespace totals
