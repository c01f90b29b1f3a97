// The financial statements: golden tables on small ledgers, the awkward charts and ledgers a file
// may hold, the fast per-account read against the statements' plain per-block queries, and the
// screen driven as a user drives it.
#include "financereport.h"

#include "clock.h"
#include "db.h"
#include "frame.h"
#include "grid.h"
#include "numbers.h"
#include "recorder.h"
#include "schema.h"
#include "totals.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using statements::Period;
using Rows = std::vector<std::vector<std::string>>;
using Writer = void (*)(const Period &, RowSink &);

struct Line {
  std::optional<std::string> date;
  std::string code;
  std::string name;
  std::string amount;
};

void post(const std::vector<Line> &lines) {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
  SQLite::Transaction tx(db);
  SQLite::Statement q(db, "INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES (?, ?, ?, ?)");
  for (const Line &l : lines) {
    q.reset();
    q.bind(1, l.code);
    q.bind(2, l.name);
    if (l.date)
      q.bind(3, *l.date);
    else
      q.bind(3);
    q.bind(4, l.amount);
    q.exec();
  }
  tx.commit();
}

void addAccount(const std::string &code, const std::string &name,
                const std::optional<std::string> &type,
                const std::optional<std::string> &statement) {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
  SQLite::Statement q(
      db, "INSERT INTO chartac (ac_id, ac_name, ac_type, statement_type) VALUES (?, ?, ?, ?)");
  q.bind(1, code);
  q.bind(2, name);
  type ? q.bind(3, *type) : q.bind(3);
  statement ? q.bind(4, *statement) : q.bind(4);
  q.exec();
}

// The ledger of the worked examples, with Y = 2024.
const std::vector<Line> kWorkedExample = {
    {"20240105", "1100", "Cash on Hand", "500.0"},
    {"20240105", "3000", "Owners Capital", "-500.0"},
    {"20240110", "1100", "Cash on Hand", "250.0"},
    {"20240110", "4000", "Sales Income", "-250.0"},
    {"20240120", "6200", "Salary Expense", "80.0"},
    {"20240120", "1100", "Cash on Hand", "-80.0"},
    {"20240210", "1100", "Cash on Hand", "100.0"},
    {"20240210", "4000", "Sales Income", "-100.0"},
};

const Period kFebruary{"20240201", "20240228", true};
const Period kDefaultOnMarch1{"19000101", "20240301", false};

Rows run(Writer writer, const Period &p, std::size_t width) {
  VectorSink sink;
  writer(p, sink);
  return sink.texts(width);
}

std::size_t widthOf(Writer w) { return w == &statements::trialBalance ? 3 : 4; }

/// The row whose first cell is `label` (the first one), or an empty row.
std::vector<std::string> rowLabelled(const Rows &rows, const std::string &label) {
  for (const auto &r : rows)
    if (!r.empty() && r[0] == label)
      return r;
  return {};
}

const Rows kTbFebruary = {
    {"Trial Balance ", "20240201-20240228", ""},
    {"", "", ""},
    {"4000", "Sales Income", "-100.0"},
    {"1100", "Cash on Hand", "770.0"},
    {"3000", "Owners Capital", "-500.0"},
    {"AR", "", ""},
    {"", "AR Sub-Total", "0.0"},
    {"AP", "", ""},
    {"", "AP Sub-Total", "0.0"},
    {"OD", "", ""},
    {"", "OD Sub-Total", "0.0"},
    {"OC", "", ""},
    {"", "OC Sub-Total", "0.0"},
    {"Net Income from", "Previous Period", "-170.0"},
    {"Bal Check:", "Mot = 0 mean TB not tally", "0.0"},
};

const Rows kTbDefault = {
    {"Trial Balance ", "19000101-20240301", ""},
    {"", "", ""},
    {"4000", "Sales Income", "-350.0"},
    {"6200", "Salary Expense", "80.0"},
    {"1100", "Cash on Hand", "770.0"},
    {"3000", "Owners Capital", "-500.0"},
    {"AR", "", ""},
    {"", "AR Sub-Total", "0.0"},
    {"AP", "", ""},
    {"", "AP Sub-Total", "0.0"},
    {"OD", "", ""},
    {"", "OD Sub-Total", "0.0"},
    {"OC", "", ""},
    {"", "OC Sub-Total", "0.0"},
    {"Net Income from", "Previous Period", ""},
    {"Bal Check:", "Mot = 0 mean TB not tally", "0.0"},
};

const Rows kTbEmpty = {
    {"Trial Balance ", "19000101-20240301", ""},
    {"", "", ""},
    {"AR", "", ""},
    {"", "AR Sub-Total", "0.0"},
    {"AP", "", ""},
    {"", "AP Sub-Total", "0.0"},
    {"OD", "", ""},
    {"", "OD Sub-Total", "0.0"},
    {"OC", "", ""},
    {"", "OC Sub-Total", "0.0"},
    {"Net Income from", "Previous Period", ""},
    {"Bal Check:", "Mot = 0 mean TB not tally", "0.0"},
};

const Rows kIsFebruary = {
    {"Income Statement", "20240201-", "20240228", ""},
    {"", "", "", ""},
    {"Sales Income", "-100.0", "", ""},
    {"Gross Profit", "", "", "-100.0"},
    {"Total Expense", "", "", "0.0"},
    {"Net Income", "", "", "-100.0"},
};

const Rows kIsDefault = {
    {"Income Statement", "19000101-", "20240301", ""},
    {"", "", "", ""},
    {"Sales Income", "-350.0", "", ""},
    {"Gross Profit", "", "", "-350.0"},
    {"   Salary Expense", "", "80.0", ""},
    {"Total Expense", "", "", "80.0"},
    {"Net Income", "", "", "-270.0"},
};

const Rows kIsEmpty = {
    {"Income Statement", "19000101-", "20240301", ""},
    {"", "", "", ""},
    {"Gross Profit", "", "", "0.0"},
    {"Total Expense", "", "", "0.0"},
    {"Net Loss", "", "", "0.0"},
};

const std::string k13(13, '-');
const std::string k12(12, '-');

Rows balanceSheet(const std::string &asAt, const std::vector<std::string> &cash,
                  const std::vector<std::string> &capital, const std::string &netIncome,
                  const std::string &previous, const std::string &assets,
                  const std::string &equity) {
  Rows r = {{"Balance Sheet ", "as at " + asAt, "", ""},
            {"", "", "", ""},
            {"Non-Current Assets", "", "", ""},
            {"   Sub-Total", "", "", "0.0"},
            {"Current Assets", "", "", ""}};
  if (!cash.empty())
    r.push_back(cash);
  Rows rest = {{"   Sub-Total", "", "", assets},
               {"", "", "", k13},
               {"Total Assets", "", "", assets},
               {"", "", "", k13},
               {"Current Liabilities", "", "", ""},
               {"   Sub-Total", "", "", "0.0"},
               {"Non-Current Liabilities", "", "", ""},
               {"   Sub-Total", "", "", "0.0"},
               {"", "", "", k12},
               {"Total Liabilities", "", "", "0.0"},
               {"", "", "", k12},
               {"(Equity)", "", "", ""}};
  r.insert(r.end(), rest.begin(), rest.end());
  if (!capital.empty())
    r.push_back(capital);
  Rows tail = {
      {netIncome.substr(0, netIncome.find('|')), "", netIncome.substr(netIncome.find('|') + 1), ""},
      {previous.substr(0, previous.find('|')), "", previous.substr(previous.find('|') + 1), ""},
      {"", "", "", k12},
      {"Total Equity", "", "", equity},
      {"", "", "", k12},
      {"", "", "", k12},
      {"Total Equity + Total Liabilities ", "", "", equity},
      {"", "", "", k12}};
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

const Rows kBsFebruary = balanceSheet(
    "20240228", {"   Cash on Hand", "770.0", "", ""}, {"   Owners Capital", "", "-500.0", ""},
    "   Net Income|-100.0", "   Previous Net Income|-170.0", "770.0", "-770.0");
const Rows kBsDefault = balanceSheet(
    "20240301", {"   Cash on Hand", "770.0", "", ""}, {"   Owners Capital", "", "-500.0", ""},
    "   Net Income|-270.0", "   Previous Net Loss|0.0", "770.0", "-770.0");
const Rows kBsEmpty =
    balanceSheet("20240301", {}, {}, "   Net Loss|0.0", "   Previous Net Loss|0.0", "0.0", "0.0");

} // namespace

TEST(Statements, WorkedExamplesRowByRow) {
  const struct {
    const char *name;
    Writer writer;
    Period period;
    const Rows &expected;
  } withLines[] =
      {
          {"trial balance, February", &statements::trialBalance, kFebruary, kTbFebruary},
          {"trial balance, default", &statements::trialBalance, kDefaultOnMarch1, kTbDefault},
          {"income statement, February", &statements::incomeStatement, kFebruary, kIsFebruary},
          {"income statement, default", &statements::incomeStatement, kDefaultOnMarch1, kIsDefault},
          {"balance sheet, February", &statements::balanceSheet, kFebruary, kBsFebruary},
          {"balance sheet, default", &statements::balanceSheet, kDefaultOnMarch1, kBsDefault},
      },
    empty[] = {
        {"trial balance, empty", &statements::trialBalance, kDefaultOnMarch1, kTbEmpty},
        {"income statement, empty", &statements::incomeStatement, kDefaultOnMarch1, kIsEmpty},
        {"balance sheet, empty", &statements::balanceSheet, kDefaultOnMarch1, kBsEmpty},
    };
  {
    TempWorkdir dir;
    post(kWorkedExample);
    for (const auto &c : withLines) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(run(c.writer, c.period, widthOf(c.writer)), c.expected);
    }
  }
  TempWorkdir dir;
  for (const auto &c : empty) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.writer, c.period, widthOf(c.writer)), c.expected);
  }
}

TEST(Statements, PeriodIsJoinedFromTheTextsAsTyped) {
  const auto p = statements::chosenPeriod("2024", "01", "2024", "03");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->from, "20240101");
  EXPECT_EQ(p->to, "20240328");
  EXPECT_TRUE(p->chosen);
  const auto odd = statements::chosenPeriod("24", "12", "abcde", "02");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->from, "241201");
  EXPECT_EQ(odd->to, "abcde0228");
  for (const auto &[y, m, yt, mt] : {std::array<const char *, 4>{"", "01", "2024", "02"},
                                     {"2024", "Select", "2024", "02"},
                                     {"2024", "01", "", "02"},
                                     {"2024", "01", "2024", "Select"}}) {
    SCOPED_TRACE(std::string(y) + "/" + m + "/" + yt + "/" + mt);
    EXPECT_FALSE(statements::chosenPeriod(y, m, yt, mt));
  }
  const Period d = statements::defaultPeriod(QDate(2025, 3, 7));
  EXPECT_EQ(d.from, "19000101");
  EXPECT_EQ(d.to, "20250307");
  EXPECT_FALSE(d.chosen);
}

// What a file may hold beyond a clean journal: postings that do not balance, codes without a
// chart row, charts whose two types disagree, lines after today, renamed accounts.
TEST(Statements, AwkwardLedgersAndCharts) {
  TempWorkdir dir;
  addAccount("6900", "Odd Expense", "Expense", "Balance Sheet");
  addAccount("4900", "Odd Income", "Income", "Balance Sheet");
  addAccount("1450", "Odd Receivable", "Account Receivables", "Income Statement");
  post({
      {"20240105", "1100", "Cash on Hand", "100.0"},
      {"20240105", "4000", "Sales Income", "-90.0"}, // unbalanced by 10.0
      {"20240106", "8888", "No Such Account", "-25.0"},
      {"20240107", "6900", "Odd Expense", "40.0"},
      {"20240107", "4900", "Odd Income", "-15.0"},
      {"20240108", "1450", "Odd Receivable", "7.0"},
      {"20240301", "1100", "Cash on Hand", "5.0"},  // after today in the default period
      {"20240301", "4000", "Sales Income", "-5.0"}, // and after the end of January
  });

  const Period january{"20240101", "20240128", true};
  const Period today{"19000101", "20240215", false};
  const Rows tb = run(&statements::trialBalance, january, 3);
  // The Expense account of the balance sheet and the Income account of the balance sheet are
  // balance sheet accounts here; the receivable of the income statement is an income account.
  EXPECT_EQ(Rows(tb.begin() + 2, tb.begin() + 7), (Rows{{"1450", "Odd Receivable", "7.0"},
                                                        {"4000", "Sales Income", "-90.0"},
                                                        {"1100", "Cash on Hand", "100.0"},
                                                        {"4900", "Odd Income", "-15.0"},
                                                        {"6900", "Odd Expense", "40.0"}}));
  EXPECT_EQ(tb[7], (std::vector<std::string>{"AR", "", ""}));
  EXPECT_EQ(tb[8], (std::vector<std::string>{"", "AR Sub-Total", "0.0"}));
  // January's lines sum to 17.0, not 0; the check leaves out the -25.0 without a chart row.
  EXPECT_EQ(tb.back(),
            (std::vector<std::string>{"Bal Check:", "Mot = 0 mean TB not tally", "42.0"}));

  // The default trial balance takes the lines after today too.
  const Rows tbToday = run(&statements::trialBalance, today, 3);
  EXPECT_EQ(tbToday[0][1], "19000101-20240215");
  EXPECT_EQ(rowLabelled(tbToday, "1100"),
            (std::vector<std::string>{"1100", "Cash on Hand", "105.0"}));
  EXPECT_EQ(rowLabelled(tbToday, "4000"),
            (std::vector<std::string>{"4000", "Sales Income", "-95.0"}));

  // The income statement chooses by account type: the Expense of the balance sheet is an
  // expense, the receivable is not listed; nothing after today.
  const Rows is = run(&statements::incomeStatement, today, 4);
  EXPECT_EQ(is, (Rows{{"Income Statement", "19000101-", "20240215", ""},
                      {"", "", "", ""},
                      {"Sales Income", "-90.0", "", ""},
                      {"Odd Income", "-15.0", "", ""},
                      {"Gross Profit", "", "", "-105.0"},
                      {"   Odd Expense", "", "40.0", ""},
                      {"Total Expense", "", "", "40.0"},
                      {"Net Income", "", "", "-65.0"}}));

  // The balance sheet chooses its blocks by account type and its net income by statement type:
  // the Expense and the Income of the balance sheet take part in no step, the receivable of the
  // income statement counts both as a receivable and in the net income (4000 and 1450).
  const Rows bs = run(&statements::balanceSheet, today, 4);
  EXPECT_EQ(rowLabelled(bs, "   Account Receivables"),
            (std::vector<std::string>{"   Account Receivables", "7.0", "", ""}));
  EXPECT_EQ(rowLabelled(bs, "   Net Income"),
            (std::vector<std::string>{"   Net Income", "", "-83.0", ""}));
  EXPECT_EQ(rowLabelled(bs, "Total Assets"),
            (std::vector<std::string>{"Total Assets", "", "", "107.0"}));
  EXPECT_EQ(rowLabelled(bs, "Total Equity + Total Liabilities "),
            (std::vector<std::string>{"Total Equity + Total Liabilities ", "", "", "-83.0"}));
}

TEST(Statements, ControlAccountsAndTheDatabasesRounding) {
  TempWorkdir dir;
  addAccount("1410", "Trade Debtors", "Account Receivables", "Balance Sheet");
  addAccount("2010", "Sundry Creditors", "Other Creditors", "Balance Sheet");
  post({
      // Halves: the database rounds each account's 0.125 up to 0.13, while the balance sheet's
      // one sum over both accounts is 0.25.
      {"20240110", "1400", "Account Receivables", "0.125"},
      {"20240111", "1410", "Trade Debtors", "0.125"},
      {"20240110", "1100", "Cash on Hand", "-0.25"},
      // A creditor settled in full still shows, with 0.0.
      {"20240112", "2010", "Sundry Creditors", "-60.0"},
      {"20240120", "2010", "Sundry Creditors", "60.0"},
  });
  const Period january{"20240101", "20240128", true};
  const Rows tb = run(&statements::trialBalance, january, 3);
  EXPECT_EQ(Rows(tb.begin() + 3, tb.end()),
            (Rows{{"AR", "", ""},
                  {"   1400 Account Receivables", "0.13", ""},
                  {"   1410 Trade Debtors", "0.13", ""},
                  {"", "AR Sub-Total", "0.26"},
                  {"AP", "", ""},
                  {"", "AP Sub-Total", "0.0"},
                  {"OD", "", ""},
                  {"", "OD Sub-Total", "0.0"},
                  {"OC", "", ""},
                  {"   2010 Sundry Creditors", "0.0", ""},
                  {"", "OC Sub-Total", "0.0"},
                  {"Net Income from", "Previous Period", ""},
                  // Each account's half cent rounds up, so the balanced ledger checks a cent off.
                  {"Bal Check:", "Mot = 0 mean TB not tally", "0.01"}}));
  EXPECT_EQ(tb[2], (std::vector<std::string>{"1100", "Cash on Hand", "-0.25"}));

  const Rows bs = run(&statements::balanceSheet, january, 4);
  EXPECT_EQ(rowLabelled(bs, "   Account Receivables"),
            (std::vector<std::string>{"   Account Receivables", "0.25", "", ""}));
  EXPECT_EQ(rowLabelled(bs, "   OC"), (std::vector<std::string>{"   OC", "", "0.0", ""}));
  EXPECT_EQ(rowLabelled(bs, "   AP"), std::vector<std::string>{}) << "a type without lines";
  EXPECT_EQ(rowLabelled(bs, "Total Assets"),
            (std::vector<std::string>{"Total Assets", "", "", "0.0"}));
}

TEST(Statements, LargeAndNoisyAmountsGiveTheExactFigures) {
  TempWorkdir dir;
  post({
      {"20240105", "6000", "Printing & Stationeries", "100000.0"},
      {"20240105", "1200", "Cash at Bank", "-100000.0"},
      // In doubles the payables add up to -706.3599999999999 and the bank to 27927.449999999997.
      {"20240106", "2000", "Account Payables", "-419.49"},
      {"20240107", "2000", "Account Payables", "-19.96"},
      {"20240108", "2000", "Account Payables", "-286.87"},
      {"20240109", "2000", "Account Payables", "19.96"},
      {"20240110", "1100", "Cash on Hand", "706.36"},
      {"20240111", "1200", "Cash at Bank", "12000.15"},
      {"20240112", "1200", "Cash at Bank", "15927.3"},
      {"20240113", "3000", "Owners Capital", "-27927.45"},
  });
  const Period january{"20240101", "20240128", true};
  const Rows tb = run(&statements::trialBalance, january, 3);
  EXPECT_EQ(rowLabelled(tb, "6000"),
            (std::vector<std::string>{"6000", "Printing & Stationeries", "100000.0"}));
  EXPECT_EQ(rowLabelled(tb, "1200"),
            (std::vector<std::string>{"1200", "Cash at Bank", "-72072.55"}));
  EXPECT_EQ(rowLabelled(tb, "   2000 Account Payables"),
            (std::vector<std::string>{"   2000 Account Payables", "-706.36", ""}));
  EXPECT_EQ(tb.back(),
            (std::vector<std::string>{"Bal Check:", "Mot = 0 mean TB not tally", "0.0"}));

  const Rows is = run(&statements::incomeStatement, january, 4);
  EXPECT_EQ(is.back(), (std::vector<std::string>{"Net Loss", "", "", "100000.0"}));
  const Rows bs = run(&statements::balanceSheet, january, 4);
  EXPECT_EQ(rowLabelled(bs, "   AP"), (std::vector<std::string>{"   AP", "", "-706.36", ""}));
  EXPECT_EQ(rowLabelled(bs, "   Net Loss"),
            (std::vector<std::string>{"   Net Loss", "", "100000.0", ""}));
  EXPECT_EQ(rowLabelled(bs, "Total Assets"),
            (std::vector<std::string>{"Total Assets", "", "", "-71366.19"}));
}

TEST(Statements, TheNetResultIsLabelledByTheFigureShown) {
  // -0.1 - 0.2 + 0.3 is exactly zero (in doubles it was -5.6e-17): a loss like any zero.
  using numbers::Decimal;
  statements::IncomeStatementFigures f;
  f.income = {{"4000", "Sales Income", Decimal::parse("-0.1")},
              {"4100", "Other Income", Decimal::parse("-0.2")}};
  f.expense = {{"6000", "Printing & Stationeries", Decimal::parse("0.3")}};
  VectorSink sink;
  statements::writeIncomeStatement(kFebruary, f, sink);
  EXPECT_EQ(sink.texts(4).back(), (std::vector<std::string>{"Net Loss", "", "", "0.0"}));
  f.expense[0].amount = Decimal::parse("0.29");
  statements::writeIncomeStatement(kFebruary, f, sink);
  EXPECT_EQ(sink.texts(4).back(), (std::vector<std::string>{"Net Income", "", "", "-0.01"}));
}

TEST(Statements, PeriodsThatEndBeforeTheyStartAndRenamedAccounts) {
  TempWorkdir dir;
  post(kWorkedExample);
  // Renamed in the chart after posting: the row shows the name of the latest line by date, and
  // of two lines on that date the one posted last.
  post({{"20240115", "3000", "Capital", "-1.0"},
        {"20240115", "3000", "Owners Equity", "-2.0"},
        {"20240110", "3000", "Capital (old)", "-3.0"},
        {"20240115", "1100", "Cash on Hand", "6.0"}});

  const Period reversed{"20240201", "20240128", true};
  const Rows is = run(&statements::incomeStatement, reversed, 4);
  EXPECT_EQ(is, (Rows{{"Income Statement", "20240201-", "20240128", ""},
                      {"", "", "", ""},
                      {"Gross Profit", "", "", "0.0"},
                      {"Total Expense", "", "", "0.0"},
                      {"Net Loss", "", "", "0.0"}}));
  const Rows bs = run(&statements::balanceSheet, reversed, 4);
  EXPECT_EQ(bs[0][1], "as at 20240128");
  EXPECT_EQ(rowLabelled(bs, "   Cash on Hand"),
            (std::vector<std::string>{"   Cash on Hand", "676.0", "", ""}));
  EXPECT_EQ(rowLabelled(bs, "   Owners Equity"),
            (std::vector<std::string>{"   Owners Equity", "", "-506.0", ""}));
  EXPECT_EQ(rowLabelled(bs, "   Net Loss"),
            (std::vector<std::string>{"   Net Loss", "", "0.0", ""}));
  EXPECT_EQ(rowLabelled(bs, "   Previous Net Income"),
            (std::vector<std::string>{"   Previous Net Income", "", "-170.0", ""}));

  // Only the lines summed name the row: up to the 10th the old name is the latest.
  const Rows early = run(&statements::trialBalance, {"20240101", "20240110", true}, 3);
  EXPECT_EQ(rowLabelled(early, "3000"),
            (std::vector<std::string>{"3000", "Capital (old)", "-503.0"}));
}

TEST(Statements, ACodeTwiceInTheChartIsCountedOnce) {
  TempWorkdir dir;
  addAccount("1100", "Cash on Hand again", "Non Current Assets", "Balance Sheet");
  post(kWorkedExample);
  const Rows tb = run(&statements::trialBalance, kFebruary, 3);
  EXPECT_EQ(tb, kTbFebruary);
  EXPECT_EQ(run(&statements::balanceSheet, kFebruary, 4), kBsFebruary)
      << "the first chart row of the code gives its types";
}

TEST(Statements, AFailedReadLeavesTheSinkAsItWas) {
  TempWorkdir dir;
  sqlExec("DROP TABLE gl_tran");
  for (Writer w :
       {&statements::trialBalance, &statements::incomeStatement, &statements::balanceSheet}) {
    VectorSink sink;
    sink.addRow({"previous", "statement"});
    EXPECT_THROW(w(kFebruary, sink), std::exception);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.texts()[0], (std::vector<std::string>{"previous", "statement"}));
  }
}

namespace {

/// The statements' blocks read with one query per block, exactly as the statements were first
/// written, their figures rounded to the cent by the database: the reference the fast, exact
/// read must match.
statements::Figures perBlockFigures(const Period &p) {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
  using statements::Accounts;
  const std::string join = " FROM gl_tran LEFT JOIN chartac ON gl_tran.ac_id = chartac.ac_id";
  const auto query = [&db](const std::string &sql, const std::vector<std::string> &binds) {
    auto q = std::make_unique<SQLite::Statement>(db, sql);
    for (std::size_t i = 0; i < binds.size(); ++i)
      q->bind(static_cast<int>(i + 1), binds[i]);
    return q;
  };
  const auto amount = [](SQLite::Statement &q, int col) {
    return q.getColumn(col).isNull()
               ? std::nullopt
               : std::optional(numbers::Decimal::fromDouble(q.getColumn(col).getDouble()));
  };
  // code, name, amount (trial balance) or name, type, amount (the other two).
  const auto accounts = [&](const std::string &sql, const std::vector<std::string> &binds,
                            bool withCode) {
    Accounts out;
    auto q = query(sql, binds);
    while (q->executeStep()) {
      statements::AccountFigure a;
      if (withCode)
        a.code = q->getColumn(0).getString();
      a.name = q->getColumn(withCode ? 1 : 0).getString();
      a.amount = amount(*q, 2);
      out.push_back(a);
    }
    return out;
  };
  const auto single = [&](const std::string &sql, const std::vector<std::string> &binds,
                          int col) -> std::optional<numbers::Decimal> {
    auto q = query(sql, binds);
    return q->executeStep() ? amount(*q, col) : std::nullopt;
  };

  statements::Figures f;
  const std::string tbSelect =
      "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT "
      "JOIN chartac ON gl_tran.ac_id = chartac.ac_id WHERE ";
  const std::string group = " GROUP BY gl_tran.ac_id";
  auto &tb = f.trialBalance;
  if (p.chosen) {
    tb.income = accounts(tbSelect + "date >= ? AND date <=? AND chartac.statement_type = ?" + group,
                         {p.from, p.to, "Income Statement"}, true);
    tb.balance = accounts(tbSelect +
                              "date <= ? AND chartac.statement_type = ? AND chartac.ac_type NOT "
                              "IN (?, ?, ?, ?)" +
                              group,
                          {p.to, "Balance Sheet", "Account Receivables", "Account Payables",
                           "Other Debtors", "Other Creditors"},
                          true);
  } else {
    tb.income =
        accounts(tbSelect + "chartac.statement_type = ?" + group, {"Income Statement"}, true);
    tb.balance = accounts(tbSelect +
                              "chartac.statement_type = ? AND chartac.ac_type NOT IN (?, "
                              "?, ?, ?)" +
                              group,
                          {"Balance Sheet", "Account Receivables", "Account Payables",
                           "Other Debtors", "Other Creditors"},
                          true);
  }
  const auto control = [&](const std::string &type) {
    return p.chosen
               ? accounts(tbSelect +
                              "date <= ? AND chartac.statement_type = ? AND chartac.ac_type "
                              "= ?" +
                              group,
                          {p.to, "Balance Sheet", type}, true)
               : accounts(tbSelect + "chartac.statement_type = ? AND chartac.ac_type = ?" + group,
                          {"Balance Sheet", type}, true);
  };
  tb.ar = control("Account Receivables");
  tb.ap = control("Account Payables");
  tb.od = control("Other Debtors");
  tb.oc = control("Other Creditors");
  tb.previousNetIncome = single("SELECT round(sum(gl_tran.amount),2)" + join +
                                    " WHERE date < ? AND chartac.statement_type = ?",
                                {p.chosen ? p.from : "19000101", "Income Statement"}, 0);

  const std::string typed = "SELECT gl_tran.ac_name, chartac.ac_type, round(sum(gl_tran.amount),2)"
                            " FROM gl_tran LEFT JOIN chartac ON gl_tran.ac_id = chartac.ac_id";
  const auto isBlock = [&](const std::string &type) {
    return accounts(typed + " WHERE chartac.ac_type = ? and date >=? and date <= ? GROUP by "
                            "gl_tran.ac_id",
                    {type, p.from, p.to}, false);
  };
  f.incomeStatement.income = isBlock("Income");
  f.incomeStatement.costOfGoodsSold = isBlock("Cost of Good Sold");
  f.incomeStatement.expense = isBlock("Expense");

  auto &bs = f.balanceSheet;
  const auto bsBlock = [&](const std::string &type) {
    return accounts(typed + " WHERE chartac.ac_type = ? AND date <= ? GROUP by gl_tran.ac_id",
                    {type, p.to}, false);
  };
  const auto bsSingle = [&](const std::string &type) {
    return single(typed + " WHERE chartac.ac_type = ? AND date <= ?", {type, p.to}, 2);
  };
  const std::string byStatement =
      "SELECT gl_tran.ac_name, chartac.statement_type, round(sum(gl_tran.amount),2)" + join;
  bs.nonCurrentAssets = bsBlock("Non Current Assets");
  bs.currentAssets = bsBlock("Current Assets");
  bs.ar = bsSingle("Account Receivables");
  bs.od = bsSingle("Other Debtors");
  bs.currentLiabilities = bsBlock("Current Liabilities");
  bs.ap = bsSingle("Account Payables");
  bs.oc = bsSingle("Other Creditors");
  bs.nonCurrentLiabilities = bsBlock("Non Current Liabilities");
  bs.equity = bsBlock("Equity");
  bs.netIncome = single(byStatement + " WHERE chartac.statement_type = ? AND date >= ? AND date "
                                      "<= ? GROUP BY chartac.statement_type",
                        {"Income Statement", p.from, p.to}, 2)
                     .value_or(numbers::Decimal());
  bs.previousNetIncome = single(byStatement + " WHERE chartac.statement_type = ? AND date < ? "
                                              "GROUP BY chartac.statement_type",
                                {"Income Statement", p.from}, 2)
                             .value_or(numbers::Decimal());
  return f;
}

struct Statements3 {
  Rows tb, is, bs;
};

Statements3 write(const Period &p, const statements::Figures &f) {
  VectorSink tb, is, bs;
  statements::writeTrialBalance(p, f.trialBalance, tb);
  statements::writeIncomeStatement(p, f.incomeStatement, is);
  statements::writeBalanceSheet(p, f.balanceSheet, bs);
  return {tb.texts(3), is.texts(4), bs.texts(4)};
}

/// A ledger of random pairs and stray lines over the seeded chart and an awkward extension of
/// it. Every code carries one name on its lines, so that any line may name its row. `eighths`
/// writes amounts in eighths (0.125, -2.375, 7): exact in binary, so that every sum, and so
/// every half a cent, is the same whatever the order of adding; otherwise in cents.
void randomLedger(unsigned seed, bool eighths, bool balancedAndConsistent) {
  std::mt19937 rng(seed);
  std::vector<std::string> codes = {"1100", "1200", "1300", "1400", "1500", "1510", "1600", "2000",
                                    "2100", "3000", "3100", "3200", "4000", "4100", "5000", "6000",
                                    "6200", "6300", "6400", "6500", "6510", "6520", "6530", "2200"};
  if (!balancedAndConsistent) {
    const struct {
      const char *code;
      std::optional<std::string> type, statement;
    } extra[] = {{"6900", "Expense", "Balance Sheet"},
                 {"4900", "Income", "Balance Sheet"},
                 {"1450", "Account Receivables", "Income Statement"},
                 {"1410", "Account Receivables", "Balance Sheet"},
                 {"1420", "Other Debtors", "Balance Sheet"},
                 {"1430", "Other Debtors", "Balance Sheet"},
                 {"2010", "Other Creditors", "Balance Sheet"},
                 {"2300", "Other Creditors", std::nullopt},
                 {"1990", std::nullopt, "Balance Sheet"},
                 {"7000", "Expense", "Other"},
                 {"999", "Current Assets", "Balance Sheet"}, // after "6530" as text
                 {"10", "Equity", "Balance Sheet"}};
    for (const auto &e : extra) {
      addAccount(e.code, std::string("Chart ") + e.code, e.type, e.statement);
      codes.push_back(e.code);
    }
    codes.push_back("8888"); // no chart row
  }
  const auto pick = [&](const std::vector<std::string> &from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  const std::vector<std::string> dates = [&] {
    std::vector<std::string> d;
    d.reserve(40);
    for (int i = 0; i < 40; ++i)
      d.push_back(QDate(2022, 1, 1)
                      .addMonths(std::uniform_int_distribution<int>(0, 35)(rng))
                      .toString(QStringLiteral("yyyyMM"))
                      .toStdString() +
                  QStringLiteral("%1")
                      .arg(std::uniform_int_distribution<int>(1, 28)(rng), 2, 10, QLatin1Char('0'))
                      .toStdString());
    // The periods below start or end on these days.
    for (const char *edge : {"20230301", "20240628", "20240201", "20240228", "20240615"})
      d.push_back(edge);
    return d;
  }();
  const auto amount = [&] {
    if (eighths) {
      const int k = std::uniform_int_distribution<int>(-8000, 8000)(rng);
      return k % 8 == 0 && k % 3 == 0 ? std::to_string(k / 8) : numbers::numberText(k / 8.0);
    }
    const int cents = std::uniform_int_distribution<int>(-2000000, 2000000)(rng);
    return numbers::amountText(cents / 100.0);
  };
  std::vector<Line> lines;
  for (int i = 0; i < 250; ++i) {
    const std::string date = pick(dates);
    const std::string a = pick(codes), b = pick(codes);
    const std::string x = amount();
    const std::string minus = x[0] == '-' ? x.substr(1) : "-" + x;
    lines.push_back({date, a, "Line " + a, x});
    lines.push_back({date, b, "Line " + b, minus});
  }
  if (!balancedAndConsistent) {
    for (int i = 0; i < 30; ++i) {
      std::optional<std::string> date = pick(dates);
      if (i % 10 == 0)
        date = std::nullopt; // undated
      else if (i % 10 == 1)
        date = "18991231"; // before the default period
      else if (i % 10 == 2)
        date = "20261201"; // after today
      const std::string code = pick(codes);
      lines.push_back({date, code, "Line " + code, amount()});
    }
  }
  std::shuffle(lines.begin(), lines.end(), rng);
  post(lines);
}

const Period kPeriods[] = {
    {"20230301", "20240628", true},  // several months over a year end
    {"20240201", "20240228", true},  // one month
    {"20240601", "20230328", true},  // ends before it starts
    {"230101", "20240228", true},    // a year typed with two digits
    {"18000101", "18001228", true},  // before every line
    {"19000101", "20240615", false}, // the default period, with lines after today
};

} // namespace

TEST(Statements, OneReadGivesWhatTheQueriesPerBlockGive) {
  enum class File { AsBookinitMakesIt, WithoutIndexes, WithoutTotals };
  for (unsigned seed = 1; seed <= 6; ++seed) {
    for (const File file : {File::AsBookinitMakesIt, File::WithoutIndexes, File::WithoutTotals}) {
      SCOPED_TRACE("seed " + std::to_string(seed) +
                   (file == File::WithoutIndexes  ? ", without indexes"
                    : file == File::WithoutTotals ? ", without totals"
                                                  : ""));
      TempWorkdir dir;
      randomLedger(seed, seed % 2 == 0, false);
      if (file == File::WithoutIndexes)
        sqlExec("DROP INDEX gl_tran_date_amount; DROP INDEX gl_tran_ac_date_amount;");
      if (file == File::WithoutTotals) {
        SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
        schema::dropTotals(db);
      }
      for (const Period &p : kPeriods) {
        SCOPED_TRACE(p.from + "-" + p.to);
        const Statements3 fast = write(p, statements::gather(p));
        const Statements3 reference = write(p, perBlockFigures(p));
        EXPECT_EQ(fast.tb, reference.tb);
        EXPECT_EQ(fast.is, reference.is);
        EXPECT_EQ(fast.bs, reference.bs);
        if (&p == &kPeriods[0]) {
          EXPECT_GT(reference.tb.size(), 30u) << "the fixture reaches every block";
        }
      }
    }
  }
}

TEST(Statements, ABalancedLedgerOfAConsistentChartBalances) {
  for (unsigned seed = 11; seed <= 15; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempWorkdir dir;
    randomLedger(seed, false, true);
    for (const Period &p : kPeriods) {
      if (p.to < p.from)
        continue; // the earlier net income then overlaps the period's balance sheet lines
      SCOPED_TRACE(p.from + "-" + p.to);
      const Statements3 s = write(p, statements::gather(p));
      EXPECT_EQ(s.tb.back()[2], "0.0");
      const std::string assets = rowLabelled(s.bs, "Total Assets")[3];
      const std::string other = rowLabelled(s.bs, "Total Equity + Total Liabilities ")[3];
      EXPECT_EQ(other, assets == "0.0"    ? assets
                       : assets[0] == '-' ? assets.substr(1)
                                          : "-" + assets);
    }
  }
}

namespace {

/// `count` more lines of February on Cash on Hand, and the totals marked stale, so that the
/// statements are summed from the lines: a read long enough to tick.
void aLongRead(int count) {
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(count) +
          ") INSERT INTO gl_tran (ac_id, ac_name, date, amount) SELECT '1100', 'Cash on Hand',"
          " '20240215', '0.5' FROM n");
  sqlExec(std::string("INSERT INTO ") + totals::kStaleTable + " VALUES (1)");
}

statements::Figures gatherTicking(const Period &p, const Tick &tick) {
  return db::read([&](SQLite::Database &conn) { return statements::gather(conn, p, tick); });
}

} // namespace

// The read calls its tick as it goes, inside the long sums too: a tick that lets it run changes
// no figure, one that answers false stops it with Cancelled, and a failure of the tick itself
// comes out as it was thrown.
TEST(Statements, TheTickOfTheReadStopsItOrLetsItRun) {
  TempWorkdir dir;
  post(kWorkedExample);
  aLongRead(20000);
  std::int64_t ticks = 0;
  const Statements3 ticked = write(kFebruary, gatherTicking(kFebruary, [&](std::int64_t done) {
                                     ticks = done;
                                     return true;
                                   }));
  EXPECT_GT(ticks, 0);
  const Statements3 plain = write(kFebruary, statements::gather(kFebruary));
  EXPECT_EQ(ticked.tb, plain.tb);
  EXPECT_EQ(ticked.is, plain.is);
  EXPECT_EQ(ticked.bs, plain.bs);
  EXPECT_EQ(rowLabelled(plain.tb, "1100")[2], "10770.0") << "the lines added are read";

  EXPECT_THROW(gatherTicking(kFebruary, [](std::int64_t) { return false; }), Cancelled);
  try {
    gatherTicking(kFebruary, [](std::int64_t) -> bool { throw std::runtime_error("tick failed"); });
    ADD_FAILURE() << "the tick's failure was swallowed";
  } catch (const Cancelled &) {
    ADD_FAILURE() << "the tick's failure came out as a Cancel";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "tick failed");
  }
}

namespace {

QDateTime march1() { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3)); }

class StatementScreen : public ::testing::Test {
protected:
  void open() {
    new financereportClass(window.get());
    tb = ui::find<RecordGrid>(window.get(), "trialbalanceTable");
    is = ui::find<RecordGrid>(window.get(), "incomestatementTable");
    bs = ui::find<RecordGrid>(window.get(), "balancesheetTable");
  }

  static Rows texts(RecordGrid *grid) {
    Rows out;
    for (const QStringList &r : ui::rows(grid)) {
      std::vector<std::string> row;
      for (const QString &c : r)
        row.push_back(c.toStdString());
      out.push_back(row);
    }
    return out;
  }

  void choosePeriod(const QString &y, const QString &m, const QString &yt, const QString &mt) {
    ui::type(window.get(), "var_year", y);
    ui::choose(window.get(), "var_month", m);
    ui::type(window.get(), "var_yearto", yt);
    ui::choose(window.get(), "var_monthto", mt);
  }

  TempWorkdir dir;
  clock_::ScopedNow now{&march1};
  DialogRecorder boxes;
  ui::Window window;
  RecordGrid *tb = nullptr;
  RecordGrid *is = nullptr;
  RecordGrid *bs = nullptr;
};

} // namespace

TEST_F(StatementScreen, OpensWithTheDefaultPeriodsSkeletons) {
  open();
  boxes.expectNone();
  EXPECT_EQ(window->windowTitle(), "Brenvik Account");
  EXPECT_EQ(window->size(), QSize(1350, 700));
  EXPECT_EQ(ui::find<QLabel>(window.get(), "lbl_clock")->text(),
            frame::clockText(frame::ClockForm::B, march1()));
  EXPECT_EQ(texts(tb), kTbEmpty);
  EXPECT_EQ(texts(is), kIsEmpty);
  EXPECT_EQ(texts(bs), kBsEmpty);
  EXPECT_EQ(tb->records()->columnIds(), (QStringList{"ac_id", "ac_name", "amount"}));
  EXPECT_EQ(bs->records()->columnIds(),
            (QStringList{"Description", "Assets", "Liabilities", "Total"}));
  EXPECT_EQ(bs->model()->headerData(0, Qt::Horizontal).toString(), "Account");
  EXPECT_EQ(ui::find<QLabel>(window.get(), "status_label")->text(), QString());
  EXPECT_EQ(ui::chosen(window.get(), "var_month"), "Select");
  EXPECT_EQ(ui::find<QComboBox>(window.get(), "var_monthto")->count(), 13);
}

TEST_F(StatementScreen, SearchBuildsTheChosenPeriodAndRefusesIncompleteInputs) {
  post(kWorkedExample);
  open();
  EXPECT_EQ(texts(tb), kTbDefault);
  EXPECT_EQ(texts(is), kIsDefault);
  EXPECT_EQ(texts(bs), kBsDefault);

  choosePeriod("2024", "02", "2024", "Select");
  ui::click(window.get(), "btn_search");
  boxes.expectOne("Error", "Search input should be required");
  EXPECT_EQ(texts(tb), kTbDefault);

  ui::choose(window.get(), "var_monthto", "02");
  ui::click(window.get(), "btn_search");
  boxes.expectNone();
  EXPECT_EQ(texts(tb), kTbFebruary);
  EXPECT_EQ(texts(is), kIsFebruary);
  EXPECT_EQ(texts(bs), kBsFebruary);

  // A line posted elsewhere in the meantime is read at the next Search.
  post({{"20240211", "6200", "Salary Expense", "1.5"}});
  ui::choose(window.get(), "var_month", "Select");
  ui::click(window.get(), "btn_search");
  boxes.expectOne("Error", "Search input should be required");
  EXPECT_EQ(texts(is), kIsFebruary);
  ui::choose(window.get(), "var_month", "02");
  ui::click(window.get(), "btn_search");
  EXPECT_EQ(texts(is)[4], (std::vector<std::string>{"   Salary Expense", "", "1.5", ""}));

  // Years as typed: the bounds are joined from the texts.
  choosePeriod("24", "01", "2024", "03");
  ui::click(window.get(), "btn_search");
  EXPECT_EQ(texts(tb)[0][1], "240101-20240328");
  EXPECT_EQ(texts(is)[0],
            (std::vector<std::string>{"Income Statement", "240101-", "20240328", ""}));
  EXPECT_EQ(texts(bs)[0][1], "as at 20240328");
}

TEST_F(StatementScreen, AFailedReadKeepsThePreviousStatements) {
  post(kWorkedExample);
  open();
  choosePeriod("2024", "02", "2024", "02");
  ui::click(window.get(), "btn_search");
  sqlExec("DROP TABLE gl_tran");
  ui::click(window.get(), "btn_search");
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 3u) << "each statement reports its own failure";
  for (const Box &b : shown) {
    EXPECT_EQ(b.title, "Error");
    EXPECT_EQ(b.text, "Error due to : no such table: gl_tran");
    EXPECT_EQ(b.window, window.get());
  }
  EXPECT_EQ(texts(tb), kTbFebruary);
  EXPECT_EQ(texts(is), kIsFebruary);
  EXPECT_EQ(texts(bs), kBsFebruary);
}

// The statements are read behind the progress dialog; its Cancel keeps every statement as it was
// and shows no box.
TEST_F(StatementScreen, ACancelledReadKeepsEveryStatementAndShowsNothingMore) {
  post(kWorkedExample);
  open();
  choosePeriod("2024", "02", "2024", "02");
  ui::click(window.get(), "btn_search");
  boxes.expectNone();
  aLongRead(20000);

  boxes.cancelProgressAt(1);
  ui::click(window.get(), "btn_search");
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "progress");
  EXPECT_EQ(shown[0].text, "Reading the ledger");
  EXPECT_EQ(shown[0].window, window.get());
  EXPECT_EQ(texts(tb), kTbFebruary);
  EXPECT_EQ(texts(is), kIsFebruary);
  EXPECT_EQ(texts(bs), kBsFebruary);

  // Let run, the same Search shows the lines added.
  ui::click(window.get(), "btn_search");
  boxes.expectNone();
  EXPECT_EQ(rowLabelled(texts(tb), "1100")[2], "10770.0");
}

TEST_F(StatementScreen, KeyboardReachesEveryControlInReadingOrder) {
  open();
  EXPECT_EQ(window->focusWidget(), ui::find<QWidget>(window.get(), "var_year"));
  QStringList chain;
  QWidget *w = ui::find<QWidget>(window.get(), "var_year");
  for (int i = 0; i < 21; ++i, w = w->nextInFocusChain()) {
    while (!(w->focusPolicy() & Qt::TabFocus))
      w = w->nextInFocusChain();
    chain << w->objectName();
  }
  const QStringList saves{"var_cal_input", "btn_save_trialbalance", "btn_save_incomestatement",
                          "btn_save_balancesheet"};
  const QStringList prints({"btn_print_trialbalance", "btn_pdf_trialbalance",
                            "btn_print_incomestatement", "btn_pdf_incomestatement",
                            "btn_print_balancesheet", "btn_pdf_balancesheet", "btn_print_all",
                            "btn_pdf_all"});
  EXPECT_EQ(chain, QStringList({"var_year", "var_month", "var_yearto", "var_monthto", "btn_search",
                                "trialbalanceTable", "incomestatementTable", "balancesheetTable"}) +
                       saves + prints + QStringList{"btn_logout"});
  EXPECT_EQ(ui::find<QWidget>(window.get(), "var_year")->accessibleName(), "YYYY From");
  EXPECT_EQ(ui::find<QWidget>(window.get(), "var_yearto")->accessibleName(), "YYYY to");

  // Return in a year entry searches; the arrows walk a grid's rows.
  choosePeriod("2024", "02", "2024", "02");
  QTest::keyClick(ui::find<QLineEdit>(window.get(), "var_yearto"), Qt::Key_Return);
  EXPECT_EQ(texts(tb)[0][1], "20240201-20240228");
  tb->setFocus();
  tb->setCurrentIndex(tb->model()->index(0, 0));
  QTest::keyClick(tb, Qt::Key_Down);
  QTest::keyClick(tb, Qt::Key_Down);
  EXPECT_EQ(tb->currentIndex().row(), 2);
  boxes.expectNone();
}

TEST_F(StatementScreen, EachSaveButtonWritesItsGridWithTheColumnIdentifiers) {
  post(kWorkedExample);
  open();
  const struct {
    const char *button;
    QStringList firstRow;
  } cases[] = {{"btn_save_trialbalance", {"ac_id", "ac_name", "amount"}},
               {"btn_save_incomestatement", {"Account", "Revenue", "Expenses", "Profit"}},
               {"btn_save_balancesheet", {"Description", "Assets", "Liabilities", "Total"}}};
  auto *status = ui::find<QLabel>(window.get(), "status_label");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    const QString path = dir.file(QString::fromLatin1(c.button) + ".xlsx");
    boxes.answerSave(path);
    ui::click(window.get(), c.button);
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "save");
    EXPECT_EQ(status->text(), "File saved: " + path);

    QProcess reader;
    reader.start("/usr/bin/python3",
                 {"-c",
                  "import json, sys, openpyxl\n"
                  "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                  "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()][:2]))",
                  path});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 2);
    QStringList ids;
    for (const auto &v : rows[0].toArray())
      ids << v.toString();
    EXPECT_EQ(ids, c.firstRow);
  }
}

TEST_F(StatementScreen, EveryFigureAndNameShowsWholeAndTheSaveButtonsStayPut) {
  ui::ProgramLook look;
  post({{"20240105", "1400", "Account Receivables", "1250.0"},
        {"20240105", "4000", "Sales Income", "-1250.0"},
        {"20240106", "2000", "Account Payables", "-480.25"},
        {"20240106", "1500", "Property, Plant & Equipment", "480.25"}});
  open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (RecordGrid *grid : {tb, is, bs}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    EXPECT_FALSE(ui::scrollsSideways(grid));
    EXPECT_EQ(ui::cutCells(grid), std::vector<std::string>{});
  }
  // A status of two lines, a long saved path, leaves the buttons where they were.
  auto *below = ui::find<QPushButton>(window.get(), "btn_save_incomestatement");
  const QPoint before = below->mapTo(window.get(), QPoint(0, 0));
  ui::find<QLabel>(window.get(), "status_label")
      ->setText("File saved: /home/bookkeeper/Documents/Harbour Lane Trading/statements 2024/"
                "trial balance.xlsx");
  ui::settle();
  EXPECT_EQ(below->mapTo(window.get(), QPoint(0, 0)), before);
}
