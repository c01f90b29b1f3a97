// The operations that grew with the ledger, through the screens' own buttons, so that they time
// whatever the screens do: Save to Excel of the largest grid a screen exports (the busiest
// account's ledger over every year), and the first login of a day with its daily copy.

#include "backup.h"
#include "grid.h"
#include "ledger.h"
#include "main.h"
#include "screen_helpers.h"

#include <QDate>
#include <QElapsedTimer>

#include <filesystem>
#include <set>

namespace {

using namespace bench;

std::set<std::filesystem::path> copiesNow() {
  const std::vector<std::filesystem::path> all = backup::copies();
  return {all.begin(), all.end()};
}

/// Removes the copies that are not in `before`, untimed; true when there was one.
bool removeNewCopies(const std::set<std::filesystem::path> &before) {
  bool any = false;
  for (const std::filesystem::path &p : backup::copies())
    if (before.count(p) == 0) {
      std::filesystem::remove(p);
      any = true;
    }
  return any;
}

const bool registered = [] {
  // The grid is filled untimed; the click writes it to the file the save dialog answers.
  registerPerSizeOnce(
      "export_ledger/screen", Variant::Indexed, [](benchmark::State &state, auto n) {
        const LedgerFacts &f = facts(n);
        ScreenWindow w;
        ledgerClass screen(w.get());
        w.showAndPaint();
        type(w.get(), "var_year", QString::fromStdString(f.firstYear));
        choose(w.get(), "var_month", QStringLiteral("01"));
        type(w.get(), "var_yearto", QString::fromStdString(f.lastYear));
        choose(w.get(), "var_monthto", QStringLiteral("12"));
        chooseLedgerAccount(w.get(), screen, f.busiestAccount);
        QApplication::processEvents();
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / "brenvik-bench-ledger.xlsx";
        quiet().savePath = QString::fromStdString(out.string());
        for (auto _ : state) {
          click(w.get(), "btn_excel");
          QApplication::processEvents();
        }
        state.counters["rows"] =
            child<RecordGrid>(w.get(), "TransactionTable")->records()->rowCount();
        if (std::filesystem::exists(out)) {
          state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
          std::filesystem::remove(out);
        }
        quiet().savePath.clear();
        noErrorBoxes(state);
      });

  // The admin's login on a day without a copy, timed to the dashboard; copy_s is the time to the
  // day's copy, which may go on behind the dashboard. The copies a run makes are removed.
  registerPerSizeOnce("daily_copy/screen", Variant::Indexed, [](benchmark::State &state, auto) {
    const std::set<std::filesystem::path> before = copiesNow();
    if (!backup::noneOn(QDate::currentDate())) {
      state.SkipWithError("backups/ already holds a copy of today");
      return;
    }
    double copySeconds = 0;
    for (auto _ : state) {
      state.PauseTiming();
      removeNewCopies(before);
      auto root = std::make_unique<QWidget>();
      auto *login = new Login_System(root.get());
      login->employeeIdEntry()->setText(QStringLiteral("100"));
      login->passwordEntry()->setText(QStringLiteral("123"));
      QElapsedTimer clock;
      clock.start();
      state.ResumeTiming();
      click(root.get(), "btn_admin");
      QApplication::processEvents();
      state.PauseTiming();
      // The copy may finish on the event loop after the dashboard is shown.
      while (backup::noneOn(QDate::currentDate()) && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
      copySeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
      root.reset();
      state.ResumeTiming();
    }
    state.counters["copy_s"] = copySeconds;
    if (!removeNewCopies(before))
      state.SkipWithError("no daily copy was made");
    noErrorBoxes(state);
  });
  return true;
}();

} // namespace
