// What the totals add to bookinit: filling them from the lines of a file made before them, as a
// re-run of bookinit on that file does, and their three tables on an empty ledger, as a first run
// makes them; the re-run on a file whose totals are up to date, and bookinit --check. And what
// the readers pay to make sure the file is as bookinit made it before they read the totals.

#include "bench_support.h"
#include "schema.h"
#include "screen_helpers.h"
#include "totals.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace bench;

/// A bank import's worth of postings in one transaction, 10,000 lines over one month, as pairs
/// against the bank; through totals::BulkWrite when `bulk`, else with the triggers firing for
/// each line.
void postMany(bool bulk) {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE);
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  std::optional<totals::BulkWrite> guard;
  if (bulk)
    guard.emplace(conn);
  SQLite::Statement q(conn, "INSERT INTO gl_tran (ac_id, ac_name, date, jr_no, amount)"
                            " VALUES (?, ?, ?, 'BANK', ?)");
  for (int i = 0; i < 5000; ++i) {
    const std::string date = "202512" + std::to_string(10 + i % 18);
    const std::string cents = std::to_string(100 + i % 9000);
    const std::string amount =
        cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
    for (const auto &[code, name, sign] :
         {std::tuple{"1200", "Cash at Bank", ""}, {"4000", "Sales Income", "-"}}) {
      q.bind(1, code);
      q.bind(2, name);
      q.bind(3, date);
      q.bind(4, sign + amount);
      q.exec();
      q.reset();
    }
  }
  if (guard)
    guard->finish();
  tx.commit();
}

/// The test the readers made before they compared definitions: the totals' objects found by
/// name (all but the stale mark and its two guards, which came later, counted against the rest
/// of the layout), and whether the stale mark is there.
std::string namesOnlyTest() {
  const std::vector<totals::Object> &layout = totals::layout();
  const auto quoted = [](auto first, auto last) {
    std::string list;
    for (auto o = first; o != last; ++o)
      list += (list.empty() ? "'" : ", '") + o->name + "'";
    return list;
  };
  const auto tables = layout.begin() + static_cast<std::ptrdiff_t>(totals::kLayoutTables);
  const std::string later = std::string("'") + totals::kStaleTable +
                            "', 'gl_tran_totals_replace', 'gl_tran_totals_renumber'";
  return "SELECT count(*) FILTER (WHERE name NOT IN (" + later +
         ")) = " + std::to_string(layout.size() - 3) + ", count(*) FILTER (WHERE name = '" +
         totals::kStaleTable + "') FROM sqlite_master WHERE (type = 'table' AND name IN (" +
         quoted(layout.begin(), tables) + ")) OR (type = 'trigger' AND name IN (" +
         quoted(tables, layout.end()) + "))";
}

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
  // 10,000 lines written in one transaction: with the triggers, and with them left out and the
  // touched rows worked out afresh.
  for (const auto &[name, bulk] :
       {std::pair{"totals_bulk/app", true}, {"totals_bulk/triggers", false}})
    registerPerSize(name, Variant::Indexed, [bulk = bulk](benchmark::State &state, auto) {
      timePostings(state, [bulk] { postMany(bulk); });
    });
  // The readers' test, against the names-only test they made before on the same connection.
  registerPerSize("totals_present/app", Variant::Indexed, [](benchmark::State &state, auto) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
    for (auto _ : state)
      benchmark::DoNotOptimize(totals::present(db));
  });
  registerPerSize("totals_present/names", Variant::Indexed, [](benchmark::State &state, auto) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
    const std::string names = namesOnlyTest();
    const std::string stale =
        std::string("SELECT EXISTS (SELECT 1 FROM ") + totals::kStaleTable + ")";
    for (auto _ : state)
      benchmark::DoNotOptimize(db.execAndGet(names).getInt() + db.execAndGet(stale).getInt());
  });
  return true;
}();

} // namespace
