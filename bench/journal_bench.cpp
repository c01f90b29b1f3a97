// The journal entry screen: opening, Save of a posting pair with its refresh, the date filter
// and the unbalanced-date check.

#include "account.h"
#include "accounts.h"
#include "db.h"
#include "journal.h"
#include "literal.h"
#include "screen_helpers.h"

namespace {

using namespace bench;

const QString kMaster = QStringLiteral("Cash at Bank | 1200");

void fillPosting(QWidget *w, const std::string &date) {
  choose(w, "var_masterac", kMaster);
  type(w, "var_year", QString::fromStdString(date.substr(0, 4)));
  choose(w, "var_month", QString::fromStdString(date.substr(4, 2)));
  choose(w, "var_day", QString::fromStdString(date.substr(6, 2)));
  type(w, "var_ac_code", QStringLiteral("6300"));
  type(w, "var_ac_name", QStringLiteral("Utility Bills"));
  type(w, "var_jrno", QStringLiteral("JV-BENCH"));
  type(w, "var_desc", QStringLiteral("Power"));
  type(w, "var_amount", QStringLiteral("80"));
}

/// The account line of the pair the data-function benchmarks post on `date`.
journal::Line utilityBill(const std::string &date) {
  return {.acId = "6300",
          .acName = "Utility Bills",
          .year = date.substr(0, 4),
          .month = date.substr(4, 2),
          .day = date.substr(6, 2),
          .jrNo = "JV-BENCH",
          .amount = "",
          .description = "Power"};
}

const bool registered = [] {
  registerPerSize("journal_open/literal", Variant::Plain, [](benchmark::State &state, auto) {
    for (auto _ : state) {
      VectorSink picker, list;
      double balance = 0;
      literal::journalOpen(picker, list, balance);
      benchmark::DoNotOptimize(balance);
      state.counters["rows"] = static_cast<double>(list.rows.size());
    }
  });
  registerApp("journal_open", [](benchmark::State &state, auto) {
    for (auto _ : state) {
      RecordTable picker, list;
      db::read([&](SQLite::Database &conn) { accounts::picker::all(conn, picker); });
      const std::string caption = db::read([&](SQLite::Database &conn) {
        journal::latestLines(conn, list);
        return journal::balanceCaption(journal::balance(conn));
      });
      benchmark::DoNotOptimize(caption.size());
      state.counters["rows"] = static_cast<double>(list.rowCount());
    }
  });
  registerPerSize(
      "journal_open/screen", Variant::Indexed,
      [](benchmark::State &state, auto) {
        for (auto _ : state) {
          ScreenWindow w;
          accountClass screen(w.get());
          w.showAndPaint();
        }
        noErrorBoxes(state);
      },
      true);

  registerPerSize("journal_post/literal", Variant::Plain, [](benchmark::State &state, auto n) {
    const std::string date = facts(n).lastDate;
    const long long before = maxLineId();
    for (auto _ : state) {
      VectorSink list;
      double balance = 0;
      literal::postPairAndRefresh("6300", "Utility Bills", "1200", date, 80, list, balance);
      state.PauseTiming();
      removeLinesAbove(before);
      state.ResumeTiming();
    }
  });
  registerApp("journal_post", [](benchmark::State &state, auto n) {
    const std::string date = facts(n).lastDate;
    const long long before = maxLineId();
    const journal::Line line = utilityBill(date);
    for (auto _ : state) {
      db::write([&](SQLite::Database &conn) { journal::postPair(conn, line, 80, "1200"); });
      RecordTable list;
      db::read([&](SQLite::Database &conn) {
        journal::transactionList(conn, date, list);
        journal::largestId(conn);
      });
      const std::string caption = db::read(
          [](SQLite::Database &conn) { return journal::balanceCaption(journal::balance(conn)); });
      benchmark::DoNotOptimize(caption.size());
      state.PauseTiming();
      removeLinesAbove(before);
      state.ResumeTiming();
    }
  });
  // The posting alone, without the refresh: what the totals' trigger adds to each pair.
  registerApp("journal_pair", [](benchmark::State &state, auto n) {
    const std::string date = facts(n).lastDate;
    const long long before = maxLineId();
    const journal::Line line = utilityBill(date);
    for (auto _ : state) {
      db::write([&](SQLite::Database &conn) { journal::postPair(conn, line, 80, "1200"); });
      state.PauseTiming();
      removeLinesAbove(before);
      state.ResumeTiming();
    }
  });
  registerPerSize("journal_post/screen", Variant::Indexed, [](benchmark::State &state, auto n) {
    const std::string date = facts(n).lastDate;
    const long long before = maxLineId();
    ScreenWindow w;
    accountClass screen(w.get());
    w.showAndPaint();
    for (auto _ : state) {
      fillPosting(w.get(), date);
      click(w.get(), "btn_add");
      QApplication::processEvents();
      state.PauseTiming();
      removeLinesAbove(before);
      state.ResumeTiming();
    }
    noErrorBoxes(state);
  });

  registerPerSize("journal_filter/literal", Variant::Plain, [](benchmark::State &state, auto n) {
    const std::string date = facts(n).lastDate;
    for (auto _ : state) {
      VectorSink list;
      double balance = 0;
      literal::dateFilter(date, list, balance);
      state.counters["rows"] = static_cast<double>(list.rows.size());
    }
  });
  // On a file without the date index the filter's walk over the distinct dates reads the whole
  // table once per date; beyond 10,000 lines one run takes minutes.
  registerApp(
      "journal_filter",
      [](benchmark::State &state, auto n) {
        const std::string date = facts(n).lastDate;
        for (auto _ : state) {
          RecordTable list;
          db::read([&](SQLite::Database &conn) {
            journal::linesMatchingDate(conn, date, list);
            journal::largestId(conn);
          });
          const std::string caption = db::read([](SQLite::Database &conn) {
            return journal::balanceCaption(journal::balance(conn));
          });
          benchmark::DoNotOptimize(caption.size());
          state.counters["rows"] = static_cast<double>(list.rowCount());
        }
      },
      10000);
  registerPerSize("journal_filter/screen", Variant::Indexed, [](benchmark::State &state, auto n) {
    const QString date = QString::fromStdString(facts(n).lastDate);
    ScreenWindow w;
    accountClass screen(w.get());
    w.showAndPaint();
    for (auto _ : state) {
      type(w.get(), "var_filter", date);
      click(w.get(), "btn_filter");
      QApplication::processEvents();
    }
    noErrorBoxes(state);
  });

  registerPerSize("journal_check/literal", Variant::Plain, [](benchmark::State &state, auto) {
    for (auto _ : state) {
      VectorSink out;
      literal::unbalancedDates(out);
      state.counters["rows"] = static_cast<double>(out.rows.size());
    }
  });
  registerApp("journal_check", [](benchmark::State &state, auto) {
    for (auto _ : state) {
      RecordTable out;
      db::read([&](SQLite::Database &conn) { journal::unbalancedDates(conn, out); });
      state.counters["rows"] = static_cast<double>(out.rowCount());
    }
  });
  registerPerSize("journal_check/screen", Variant::Indexed, [](benchmark::State &state, auto) {
    ScreenWindow w;
    accountClass screen(w.get());
    w.showAndPaint();
    for (auto _ : state) {
      click(w.get(), "btn_checkunbalance");
      QApplication::processEvents();
    }
    noErrorBoxes(state);
  });
  return true;
}();

} // namespace
