// The cost of summing the amount texts exactly (decimal_sum) beside the database's own binary
// sum over the same lines: the whole ledger as the balance caption sums it, and per account and
// date range as the statements sum it.

#include "bench_support.h"
#include "db.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

using namespace bench;

void sumQuery(benchmark::State &state, const char *sql) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql);
  for (auto _ : state) {
    q.reset();
    std::size_t rows = 0;
    while (q.executeStep())
      ++rows;
    benchmark::DoNotOptimize(rows);
  }
}

const bool registered = [] {
  registerPerSize("sum_all/double", Variant::Indexed, [](benchmark::State &state, auto) {
    sumQuery(state, "SELECT total(amount) FROM gl_tran");
  });
  registerPerSize("sum_all/exact", Variant::Indexed, [](benchmark::State &state, auto) {
    sumQuery(state, "SELECT decimal_sum(amount) FROM gl_tran");
  });
  registerPerSize("sum_by_account/double", Variant::Indexed, [](benchmark::State &state, auto) {
    sumQuery(state, "SELECT ac_id, sum(amount) FROM gl_tran WHERE ac_id IN"
                    " (SELECT ac_id FROM chartac) GROUP BY ac_id");
  });
  registerPerSize("sum_by_account/exact", Variant::Indexed, [](benchmark::State &state, auto) {
    sumQuery(state, "SELECT ac_id, decimal_sum(amount) FROM gl_tran WHERE ac_id IN"
                    " (SELECT ac_id FROM chartac) GROUP BY ac_id");
  });
  registerPerSize("sum_by_date/double", Variant::Indexed, [](benchmark::State &state, auto) {
    sumQuery(state, "SELECT date, round(total(amount)) FROM gl_tran GROUP BY date ORDER BY date");
  });
  registerPerSize("sum_by_date/exact", Variant::Indexed, [](benchmark::State &state, auto) {
    sumQuery(state, "SELECT date, decimal_sum(amount) FROM gl_tran GROUP BY date ORDER BY date");
  });
  return true;
}();

} // namespace
