// Printed reports to PDF: a ledger of 100,000 lines, and the three statements of each generated
// ledger, each written through the same safe write as the PDF button.

#include "db.h"
#include "report.h"
#include "screen_helpers.h"
#include "statements.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace bench;

/// A ledger account grid of `lines` lines after its brought-forward row, texts as the screen
/// shows them: id, date, jr_no, description, amount and the running balance.
RecordTable ledgerRows(int lines) {
  RecordTable t;
  t.reserve(static_cast<std::size_t>(lines) + 1, 6, static_cast<std::size_t>(lines) * 60);
  t.addRow({std::nullopt, std::nullopt, std::nullopt, "b/f", "1000.0", "1000.0"});
  long long cents = 100000;
  for (int i = 0; i < lines; ++i) {
    const long long amount = (i % 3 == 0 ? -1 : 1) * (1250 + (i * 7919) % 250000);
    cents += amount;
    char date[16], jr[16], desc[64], amt[32], bal[32];
    std::snprintf(date, sizeof date, "20%02d%02d%02d", 16 + i / 10000 % 10, 1 + i / 28 % 12,
                  1 + i % 28);
    std::snprintf(jr, sizeof jr, "J%d", 1 + i / 2);
    std::snprintf(desc, sizeof desc, "%s %d", i % 3 == 0 ? "Cheque paid to supplier" : "Deposit",
                  i + 1);
    const auto money = [](char *out, std::size_t size, long long c) {
      const long long whole = (c < 0 ? -c : c);
      std::snprintf(out, size, "%s%lld.%02lld", c < 0 ? "-" : "", whole / 100, whole % 100);
    };
    money(amt, sizeof amt, amount);
    money(bal, sizeof bal, cents);
    const std::string id = std::to_string(i + 2);
    t.addRow({id, date, jr, desc, amt, bal});
  }
  return t;
}

std::vector<report::Column> ledgerColumns() {
  using report::Align;
  return {{"ID", 50, Align::Figures},      {"Date", 85, Align::Text},
          {"Jr No", 65, Align::Text},      {"Description", 280, Align::Text},
          {"Amount", 105, Align::Figures}, {"Balance", 105, Align::Figures}};
}

const bool registered = [] {
  benchmark::RegisterBenchmark(
      "report_ledger_pdf/100000",
      [](benchmark::State &state) {
        resetPeak();
        const RecordTable rows = ledgerRows(100000);
        const std::vector<report::Report> reports{{"Ledger Account: 1200 Cash at Bank",
                                                   report::periodText("20160101", "20251228"),
                                                   ledgerColumns(), &rows}};
        const std::string path = (std::filesystem::temp_directory_path() / "brenvik-ledger.pdf");
        for (auto _ : state) {
          report::writePdf(path, report::pageLayout(QLocale::c()), {"Harbour Trading", "LN-1", ""},
                           reports, QDateTime::currentDateTime());
        }
        state.counters["MB_file"] =
            static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
        state.counters["peak_MB"] = peakMB();
        std::filesystem::remove(path);
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  // What "PDF All" does once the statement screen has read the ledger, and with that read.
  registerPerSize("report_statements_pdf", Variant::Indexed, [](benchmark::State &state, auto n) {
    const std::string y = facts(n).lastYear;
    const statements::Period p = *statements::chosenPeriod(y, "01", y, "12");
    const std::string path = QDir::current().filePath("statements.pdf").toStdString();
    for (auto _ : state) {
      RecordTable tb, is, bs;
      const statements::Figures f = statements::gather(p);
      statements::writeTrialBalance(p, f.trialBalance, tb);
      statements::writeIncomeStatement(p, f.incomeStatement, is);
      statements::writeBalanceSheet(p, f.balanceSheet, bs);
      using report::Align;
      const std::vector<report::Column> three{{"A/c Code", 190, Align::Text},
                                              {"Name", 190, Align::Mixed},
                                              {"Amount", 95, Align::Figures}};
      const std::vector<report::Column> four{{"Account", 220, Align::Text},
                                             {"", 108, Align::Figures},
                                             {"", 108, Align::Figures},
                                             {"", 108, Align::Figures}};
      const report::Business business =
          db::read([](SQLite::Database &conn) { return report::business(conn); });
      report::writePdf(path, report::pageLayout(QLocale::c()), business,
                       {{"Trial Balance", report::periodText(p.from, p.to), three, &tb},
                        {"Income Statement", report::periodText(p.from, p.to), four, &is},
                        {"Balance Sheet", report::asAtText(p.to), four, &bs}},
                       QDateTime::currentDateTime());
    }
    std::filesystem::remove(path);
  });
  return true;
}();

} // namespace
