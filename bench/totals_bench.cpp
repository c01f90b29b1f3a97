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
        for (auto _ : state) {
          state.PauseTiming();
          const std::filesystem::path dir = scratchCopy(n, Variant::NoTotals, "fill");
          SQLite::Database db((dir / "brenvik.db").string(), SQLite::OPEN_READWRITE);
          state.ResumeTiming();
          schema::createTotals(db);
        }
      },
      true);
  return true;
}();

} // namespace
