// The ledger account screen: the busiest account over its last year and over all years.

#include "grid.h"
#include "ledger.h"
#include "literal.h"
#include "screen_helpers.h"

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

// Picks the account in the picker as a click would, then lets get_data fill the ledger.
void chooseAccount(QWidget *w, ledgerClass &screen, const std::string &code) {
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
        ledger::accountLedger(code, p, out);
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
        chooseAccount(w.get(), screen, code);
        QApplication::processEvents();
      }
      state.counters["rows"] =
          child<RecordGrid>(w.get(), "TransactionTable")->records()->rowCount();
      noErrorBoxes(state);
    });
  }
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
