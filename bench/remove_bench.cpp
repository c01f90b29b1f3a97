// The removal screen's list of every line, the workbook export of a grid that large, and the
// copy of the ledger taken before a removal.

#include "backup.h"
#include "export.h"
#include "grid.h"
#include "literal.h"
#include "remove.h"
#include "screen_helpers.h"

#include <filesystem>
#include <memory>
#include <utility>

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
  // A jump to anywhere in the list, as a drag of the scroll bar makes it, and the paint of the
  // rows it shows: each jump lands on rows not read yet.
  registerPerSize("remove_scroll/screen", Variant::Indexed, [](benchmark::State &state, auto) {
    ScreenWindow w;
    removeClass screen(w.get());
    w.showAndPaint();
    auto *grid = child<RecordGrid>(w.get(), "transactionTable");
    const int rows = grid->records()->rowCount();
    std::uint64_t at = 12345;
    for (auto _ : state) {
      at = at * 6364136223846793005ULL + 1442695040888963407ULL;
      const int row =
          rows > 0 ? static_cast<int>((at >> 33) % static_cast<std::uint64_t>(rows)) : 0;
      grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
      grid->viewport()->repaint();
    }
    state.counters["rows"] = rows;
    noErrorBoxes(state);
  });
  // The removal itself, on a fresh copy of the file each time (copy and the screen's opening
  // untimed): on the file as bookinit makes it and on one made before the totals.
  for (const auto &[name, variant] : {std::pair{"remove_all/screen", Variant::Indexed},
                                      {"remove_all/nototals", Variant::NoTotals}}) {
    registerPerSizeOnce(name, variant, [variant = variant](benchmark::State &state, auto n) {
      int left = -1;
      for (auto _ : state) {
        state.PauseTiming();
        InDir in(scratchCopy(n, variant, "remove"));
        auto w = std::make_unique<ScreenWindow>();
        new removeClass(w->get()); // the window owns it
        state.ResumeTiming();
        click(w->get(), "btn_remove");
        QApplication::processEvents();
        state.PauseTiming();
        // Lines left in the file or on the screen; 0 after a removal.
        left = child<RecordGrid>(w->get(), "transactionTable")->records()->rowCount() +
               static_cast<int>(lineCount());
        w.reset();
        state.ResumeTiming();
      }
      state.counters["left"] = left;
      noErrorBoxes(state);
    });
  }
  // What the same removal costs line by line: a plain DELETE of every line by another program,
  // with the totals' trigger firing for each.
  registerPerSizeOnce("remove_rowwise/app", Variant::Indexed, [](benchmark::State &state, auto n) {
    for (auto _ : state) {
      state.PauseTiming();
      InDir in(scratchCopy(n, Variant::Indexed, "remove"));
      SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE);
      state.ResumeTiming();
      conn.exec("BEGIN IMMEDIATE; DELETE FROM gl_tran; COMMIT");
    }
  });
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
