// What the totals add to bookinit: filling them from the lines of a file made before them, as a
// re-run of bookinit on that file does, and their three tables on an empty ledger, as a first run
// makes them.

#include "bench_support.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>

#include <filesystem>

namespace {

using namespace bench;

const bool registered = [] {
  registerPerSizeOnce(
      "totals_fill/app", Variant::NoTotals,
      [](benchmark::State &state, auto n) {
        double before = 0, after = 0;
        for (auto _ : state) {
          state.PauseTiming();
          const std::filesystem::path file =
              scratchCopy(n, Variant::NoTotals, "fill") / "brenvik.db";
          before = static_cast<double>(std::filesystem::file_size(file));
          {
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
            state.ResumeTiming();
            schema::createTotals(db);
            state.PauseTiming();
          }
          after = static_cast<double>(std::filesystem::file_size(file));
          state.ResumeTiming();
        }
        state.counters["added_MB"] = (after - before) / 1e6;
        state.counters["file_MB"] = after / 1e6;
      },
      true);
  return true;
}();

} // namespace
