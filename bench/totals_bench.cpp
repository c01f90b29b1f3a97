// What the totals add to bookinit: filling them from the lines of a file made before them, as a
// re-run of bookinit on that file does, and their three tables on an empty ledger, as a first run
// makes them; the re-run on a file whose totals are up to date, and bookinit --check. And what
// the readers pay to make sure the file is as bookinit made it before they read the totals.

#include "bench_support.h"
#include "schema.h"
#include "totals.h"

#include <SQLiteCpp/Database.h>

#include <filesystem>

namespace {

using namespace bench;

const bool registered = [] {
  registerPerSizeOnce(
      "totals_fill/app", Variant::NoTotals,
      [](benchmark::State &state, auto n) {
        for (auto _ : state) {
          state.PauseTiming();
          const std::filesystem::path dir = scratchCopy(n, Variant::NoTotals, "fill");
          SQLite::Database db((dir / "brenvik.db").string(), SQLite::OPEN_READWRITE);
          state.ResumeTiming();
          schema::createTotals(db);
        }
      },
      true);
  // The ordinary re-run's step for the indexes and the totals, which compares their
  // definitions and reads no line.
  registerPerSize("totals_rerun/app", Variant::Indexed, [](benchmark::State &state, auto) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    for (auto _ : state)
      schema::createGlTran(db);
  });
  registerPerSizeOnce("totals_check/app", Variant::Indexed, [](benchmark::State &state, auto n) {
    for (auto _ : state) {
      state.PauseTiming();
      const std::filesystem::path dir = scratchCopy(n, Variant::Indexed, "check");
      SQLite::Database db((dir / "brenvik.db").string(), SQLite::OPEN_READWRITE);
      state.ResumeTiming();
      if (schema::checkTotals(db) != schema::TotalsCheck::Matched)
        state.SkipWithError("the totals of a generated file did not match");
    }
  });
  // The readers' test, against the names-only test they made before on the same connection.
  registerPerSize("totals_present/app", Variant::Indexed, [](benchmark::State &state, auto) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
    for (auto _ : state)
      benchmark::DoNotOptimize(totals::present(db));
  });
  registerPerSize("totals_present/names", Variant::Indexed, [](benchmark::State &state, auto) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
    for (auto _ : state)
      benchmark::DoNotOptimize(
          db.execAndGet(
                "SELECT count(*) FILTER (WHERE name NOT IN ('gl_totals_stale',"
                " 'gl_tran_totals_replace', 'gl_tran_totals_renumber')) = 8,"
                " count(*) FILTER (WHERE name = 'gl_totals_stale') FROM sqlite_master"
                " WHERE (type = 'table' AND name IN ('gl_totals_day', 'gl_totals_month',"
                " 'gl_totals_date', 'gl_totals_stale')) OR (type = 'trigger' AND tbl_name ="
                " 'gl_tran' AND name IN ('gl_tran_totals_insert', 'gl_tran_totals_delete',"
                " 'gl_tran_totals_update', 'gl_tran_totals_replace', 'gl_tran_totals_renumber'))"
                " OR (type = 'trigger' AND tbl_name = 'gl_totals_day' AND name IN"
                " ('gl_totals_day_insert', 'gl_totals_day_update'))")
              .getInt() +
          db.execAndGet("SELECT EXISTS (SELECT 1 FROM gl_totals_stale)").getInt());
  });
  return true;
}();

} // namespace
