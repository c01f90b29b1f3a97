// The ledger account screen: the busiest account over its last year and over all years.

#include "db.h"
#include "export.h"
#include "grid.h"
#include "ledger.h"
#include "literal.h"
#include "screen_helpers.h"

#include <filesystem>

void bench::chooseLedgerAccount(QWidget *w, ledgerClass &screen, const std::string &code) {
  auto *picker = child<RecordGrid>(w, "chartac_Table");
  const RecordModel *m = picker->records();
  for (int r = 0; r < m->rowCount(); ++r) {
    if (m->text(r, 1) == QString::fromStdString(code)) {
      picker->setCurrentIndex(m->index(r, 0));
      screen.get_data();
      return;
    }
  }
  throw std::runtime_error("the picker has no account " + code);
}

namespace {

using namespace bench;

struct Span {
  const char *name;
  bool allYears;
};
constexpr Span kSpans[] = {{"ledger_year", false}, {"ledger_all", true}};

ledger::Period periodOf(std::int64_t n, bool allYears) {
  const LedgerFacts &f = facts(n);
  return {(allYears ? f.firstYear : f.lastYear) + "0101", f.lastYear + "1228"};
}

const bool registered = [] {
  for (const Span &span : kSpans) {
    const std::string name = span.name;
    const bool all = span.allYears;
    registerPerSize(name + "/literal", Variant::Plain, [all](benchmark::State &state, auto n) {
      const ledger::Period p = periodOf(n, all);
      const std::string code = facts(n).busiestAccount;
      for (auto _ : state) {
        RecordTable out;
        literal::ledger(code, p.start, p.end, out);
        state.counters["rows"] = static_cast<double>(out.rowCount());
      }
    });
    registerApp(name, [all](benchmark::State &state, auto n) {
      const ledger::Period p = periodOf(n, all);
      const std::string code = facts(n).busiestAccount;
      for (auto _ : state) {
        RecordTable out;
        db::read([&](SQLite::Database &conn) { ledger::accountLedger(conn, code, p, out); });
        state.counters["rows"] = static_cast<double>(out.rowCount());
      }
    });
    registerPerSize(name + "/screen", Variant::Indexed, [all](benchmark::State &state, auto n) {
      const ledger::Period p = periodOf(n, all);
      const std::string code = facts(n).busiestAccount;
      ScreenWindow w;
      ledgerClass screen(w.get());
      w.showAndPaint();
      type(w.get(), "var_year", QString::fromStdString(p.start.substr(0, 4)));
      choose(w.get(), "var_month", QStringLiteral("01"));
      type(w.get(), "var_yearto", QString::fromStdString(p.end.substr(0, 4)));
      choose(w.get(), "var_monthto", QStringLiteral("12"));
      for (auto _ : state) {
        chooseLedgerAccount(w.get(), screen, code);
        QApplication::processEvents();
      }
      state.counters["rows"] =
          child<RecordGrid>(w.get(), "TransactionTable")->records()->rowCount();
      noErrorBoxes(state);
    });
  }
  // A jump to anywhere in the all-years ledger and the paint of the rows it shows; also its
  // export, written from the same pages.
  const auto allYearsOnScreen = [](ScreenWindow &w, ledgerClass &screen, std::int64_t n) {
    const ledger::Period p = periodOf(n, true);
    w.showAndPaint();
    type(w.get(), "var_year", QString::fromStdString(p.start.substr(0, 4)));
    choose(w.get(), "var_month", QStringLiteral("01"));
    type(w.get(), "var_yearto", QString::fromStdString(p.end.substr(0, 4)));
    choose(w.get(), "var_monthto", QStringLiteral("12"));
    chooseLedgerAccount(w.get(), screen, facts(n).busiestAccount);
    QApplication::processEvents();
    return child<RecordGrid>(w.get(), "TransactionTable");
  };
  registerPerSize(
      "ledger_scroll/screen", Variant::Indexed,
      [allYearsOnScreen](benchmark::State &state, auto n) {
        ScreenWindow w;
        ledgerClass screen(w.get());
        RecordGrid *grid = allYearsOnScreen(w, screen, n);
        const int rows = grid->records()->rowCount();
        std::uint64_t at = 12345;
        for (auto _ : state) {
          at = at * 6364136223846793005ULL + 1442695040888963407ULL;
          const int row = static_cast<int>((at >> 33) % static_cast<std::uint64_t>(rows));
          grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
          grid->viewport()->repaint();
        }
        state.counters["rows"] = rows;
        noErrorBoxes(state);
      });
  registerPerSize("ledger_export/screen", Variant::Indexed,
                  [allYearsOnScreen](benchmark::State &state, auto n) {
                    ScreenWindow w;
                    ledgerClass screen(w.get());
                    const RecordModel &grid = *allYearsOnScreen(w, screen, n)->records();
                    const std::filesystem::path out =
                        std::filesystem::temp_directory_path() / "brenvik-bench-ledger.xlsx";
                    resetPeak();
                    for (auto _ : state)
                      exporter::writeWorkbook(grid, out.string());
                    state.counters["rows"] = grid.rowCount();
                    std::filesystem::remove(out);
                    noErrorBoxes(state);
                  });
  registerPerSize(
      "ledger_open/screen", Variant::Indexed,
      [](benchmark::State &state, auto) {
        for (auto _ : state) {
          ScreenWindow w;
          ledgerClass screen(w.get());
          w.showAndPaint();
        }
        noErrorBoxes(state);
      },
      true);
  return true;
}();

} // namespace
