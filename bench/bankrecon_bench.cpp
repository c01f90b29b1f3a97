// The bank reconciliation screen: Search for one month of the bank account.

#include "bankrecon.h"
#include "db.h"
#include "grid.h"
#include "literal.h"
#include "screen_helpers.h"

#include <QPlainTextEdit>

namespace {

using namespace bench;

const std::string kBank = "1200";
const std::string kStatementBalance = "1000.00";

std::string lastMonth(std::int64_t lines) {
  const std::string &d = facts(lines).lastDate;
  return d.size() >= 6 ? d.substr(4, 2) : "12";
}

/// The bank account, `year`, `month` and the statement balance typed into the screen's form.
void typeSearch(QWidget *window, const std::string &year, const std::string &month) {
  type(window, "var_ac_code", QString::fromStdString(kBank));
  type(window, "var_year", QString::fromStdString(year));
  choose(window, "var_month", QString::fromStdString(month));
  type(window, "var_search", QString::fromStdString(kStatementBalance));
}

const bool registered = [] {
  registerPerSize("bank_search/literal", Variant::Plain, [](benchmark::State &state, auto n) {
    const std::string year = facts(n).lastYear, month = lastMonth(n);
    for (auto _ : state) {
      VectorSink grid;
      std::string statement;
      literal::bankSearch(kBank, year, month, kStatementBalance, grid, statement);
      state.counters["rows"] = static_cast<double>(grid.rows.size());
    }
  });
  registerApp("bank_search", [](benchmark::State &state, auto n) {
    const std::string year = facts(n).lastYear, month = lastMonth(n);
    for (auto _ : state) {
      RecordTable grid;
      bankrecon::StatementInput in;
      const std::string start = bankrecon::monthStart(year, month);
      in.monthEnd = bankrecon::monthEnd(year, month);
      bankrecon::SearchRead read;
      db::read([&](SQLite::Database &conn) {
        bankrecon::search(conn, kBank, start, in.monthEnd, grid, read);
      });
      in.accountName = read.accountName.value_or("");
      in.bankBalance = kStatementBalance;
      in.bookBalance = read.bookBalance.value_or(numbers::Decimal());
      in.outstanding =
          std::move(read.outstanding).value_or(std::vector<bankrecon::OutstandingLine>());
      bankrecon::StringSink statement;
      bankrecon::writeStatement(in, statement);
      benchmark::DoNotOptimize(statement.text.size());
      state.counters["rows"] = static_cast<double>(grid.rowCount());
    }
  });
  registerPerSize(
      "bank_search/screen", Variant::Indexed,
      [](benchmark::State &state, auto n) {
        const std::string year = n ? facts(n).lastYear : "2025", month = lastMonth(n);
        ScreenWindow w;
        bankreconClass screen(w.get());
        w.showAndPaint();
        typeSearch(w.get(), year, month);
        for (auto _ : state) {
          click(w.get(), "btn_search");
          QApplication::processEvents();
        }
        noErrorBoxes(state);
      },
      true);
  // A Search whose statement the area does not hold yet, as the first Search of a month: the
  // area is emptied, untimed, before each.
  registerPerSize("bank_search_first/screen", Variant::Indexed,
                  [](benchmark::State &state, auto n) {
                    const std::string year = n ? facts(n).lastYear : "2025", month = lastMonth(n);
                    ScreenWindow w;
                    bankreconClass screen(w.get());
                    w.showAndPaint();
                    typeSearch(w.get(), year, month);
                    auto *area = child<QPlainTextEdit>(w.get(), "txt_bill_area");
                    for (auto _ : state) {
                      state.PauseTiming();
                      area->clear();
                      QApplication::processEvents();
                      state.ResumeTiming();
                      click(w.get(), "btn_search");
                      QApplication::processEvents();
                    }
                    noErrorBoxes(state);
                  });
  // A tick and its undo on the grid's last line, a line of the month, which stays listed: the
  // write and what the screen shows after it.
  registerPerSize("bank_tick/screen", Variant::Indexed, [](benchmark::State &state, auto n) {
    const std::string year = facts(n).lastYear, month = lastMonth(n);
    ScreenWindow w;
    bankreconClass screen(w.get());
    w.showAndPaint();
    typeSearch(w.get(), year, month);
    click(w.get(), "btn_search");
    RecordModel *records = child<RecordGrid>(w.get(), "chartac_Table")->records();
    if (records->rowCount() == 0) {
      state.SkipWithError("the month lists no line");
      return;
    }
    const int last = records->rowCount() - 1;
    for (auto _ : state) {
      screen.double_tap(last, records->rowTexts(last));
      screen.double_tap(last, records->rowTexts(last));
      QApplication::processEvents();
    }
    noErrorBoxes(state);
  });
  registerPerSize(
      "bank_open/screen", Variant::Indexed,
      [](benchmark::State &state, auto) {
        for (auto _ : state) {
          ScreenWindow w;
          bankreconClass screen(w.get());
          w.showAndPaint();
        }
        noErrorBoxes(state);
      },
      true);
  return true;
}();

} // namespace
