// The financial statements: the trial balance, the income statement and the balance sheet for
// one year and for the default period the statement screen opens with.

#include "financereport.h"
#include "literal.h"
#include "screen_helpers.h"

#include <QDate>

namespace {

using namespace bench;

std::string today() {
  return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
}

const bool registered = [] {
  registerPerSize("statements_year/literal", Variant::Plain, [](benchmark::State &state, auto n) {
    const std::string y = facts(n).lastYear;
    for (auto _ : state) {
      VectorSink tb, is, bs;
      literal::statements(y + "0101", y + "1228", true, tb, is, bs);
      state.counters["rows"] =
          static_cast<double>(tb.rows.size() + is.rows.size() + bs.rows.size());
    }
  });
  registerPerSize("statements_default/literal", Variant::Plain, [](benchmark::State &state, auto) {
    const std::string to = today();
    for (auto _ : state) {
      VectorSink tb, is, bs;
      literal::statements("19000101", to, false, tb, is, bs);
      state.counters["rows"] =
          static_cast<double>(tb.rows.size() + is.rows.size() + bs.rows.size());
    }
  });
  // The screen builds all three from one read of the ledger's per-account sums.
  auto gatherAndWrite = [](benchmark::State &state, const statements::Period &p) {
    for (auto _ : state) {
      RecordTable tb, is, bs;
      const statements::Figures f = statements::gather(p);
      statements::writeTrialBalance(p, f.trialBalance, tb);
      statements::writeIncomeStatement(p, f.incomeStatement, is);
      statements::writeBalanceSheet(p, f.balanceSheet, bs);
      state.counters["rows"] = static_cast<double>(tb.rowCount() + is.rowCount() + bs.rowCount());
    }
  };
  registerApp("statements_year", [gatherAndWrite](benchmark::State &state, auto n) {
    const std::string y = facts(n).lastYear;
    gatherAndWrite(state, *statements::chosenPeriod(y, "01", y, "12"));
  });
  registerApp("statements_default", [gatherAndWrite](benchmark::State &state, auto) {
    gatherAndWrite(state, statements::defaultPeriod(QDate::currentDate()));
  });
  registerPerSize(
      "statements_open/screen", Variant::Indexed,
      [](benchmark::State &state, auto) {
        for (auto _ : state) {
          ScreenWindow w;
          financereportClass screen(w.get());
          w.showAndPaint();
        }
        noErrorBoxes(state);
      },
      true);
  registerPerSize("statements_year/screen", Variant::Indexed, [](benchmark::State &state, auto n) {
    const QString y = QString::fromStdString(facts(n).lastYear);
    ScreenWindow w;
    financereportClass screen(w.get());
    w.showAndPaint();
    type(w.get(), "var_year", y);
    choose(w.get(), "var_month", QStringLiteral("01"));
    type(w.get(), "var_yearto", y);
    choose(w.get(), "var_monthto", QStringLiteral("12"));
    for (auto _ : state) {
      click(w.get(), "btn_search");
      QApplication::processEvents();
    }
    noErrorBoxes(state);
  });
  return true;
}();

} // namespace
