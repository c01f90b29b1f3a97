// The removal screen's list of every line, the workbook export of a grid that large, and the
// copy of the ledger taken before a removal.

#include "backup.h"
#include "export.h"
#include "grid.h"
#include "literal.h"
#include "remove.h"
#include "screen_helpers.h"

#include <filesystem>

namespace {

using namespace bench;

const bool registered = [] {
  registerPerSize("remove_open/literal", Variant::Plain, [](benchmark::State &state, auto) {
    for (auto _ : state) {
      RecordTable out;
      literal::removeList(out);
      state.counters["rows"] = static_cast<double>(out.rowCount());
    }
  });
  registerPerSize(
      "remove_open/screen", Variant::Indexed,
      [](benchmark::State &state, auto) {
        int rows = 0;
        for (auto _ : state) {
          ScreenWindow w;
          removeClass screen(w.get());
          w.showAndPaint();
          rows = child<RecordGrid>(w.get(), "transactionTable")->records()->rowCount();
        }
        state.counters["rows"] = rows;
        noErrorBoxes(state);
      },
      true);
  // The removal grid holds every line: at a million lines it is the largest grid the program
  // shows, and so the export's worst case.
  registerPerSize("export_grid/app", Variant::Indexed, [](benchmark::State &state, auto) {
    ScreenWindow w;
    removeClass screen(w.get());
    const RecordModel &grid = *child<RecordGrid>(w.get(), "transactionTable")->records();
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / "brenvik-bench-export.xlsx";
    resetPeak();
    for (auto _ : state)
      exporter::writeWorkbook(grid, out.string());
    state.counters["rows"] = grid.rowCount();
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
    noErrorBoxes(state);
  });
  // The copy taken before every removal and at the first login of a day.
  registerPerSize("backup/app", Variant::Indexed, [](benchmark::State &state, auto) {
    std::uintmax_t bytes = 0;
    resetPeak();
    for (auto _ : state) {
      const std::filesystem::path copy = backup::take("bench");
      state.PauseTiming();
      bytes = std::filesystem::file_size(copy);
      std::filesystem::remove(copy);
      state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  });
  return true;
}();

} // namespace
