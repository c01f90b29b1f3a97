// The ledger account: the ledger computation on a small fixture, and the screen driven as a
// user drives it.
#include "ledger.h"

#include "db.h"
#include "frame.h"
#include "grid.h"
#include "recorder.h"
#include "totals.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <stdexcept>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Lines inserted straight into the file, as another program or an older version may have left
// them. Ids 4 and 5 share a date and the index orders them by amount text ("-1.0" < "5.0"), so
// only an explicit id order lists 4 first.
const char *kFixture = R"sql(
INSERT INTO chartac (id, ac_id, ac_name, ac_type, statement_type)
  VALUES (25, '0150', 'Petty Cash', 'Current Assets', 'Balance Sheet');
INSERT INTO gl_tran (id, ac_id, date, jr_no, description, amount) VALUES
  (1, '1100', '20231215', 'JR1', 'opening', '60.0'),
  (2, '1100', '20231220', 'JR2', 'top up', '40.0'),
  (3, '1100', '20240101', 'JR3', 'on the first day', '-30.0'),
  (4, '1100', '20240315', 'JR4', 'same day, first', '5.0'),
  (5, '1100', '20240315', 'JR5', 'same day, second', '-1.0'),
  (6, '1100', '20240328', 'JR6', 'last day', '12.5'),
  (7, '1100', '20240401', 'JR7', 'after the period', '99.0'),
  (8, '1200', '20240310', 'JR8', 'bank', '-100.0'),
  (9, '0150', '20240305', '007', '  petty', '7.25'),
  (10, '1300', '20231201', 'JR10', 'a', '0.1'),
  (11, '1300', '20231202', 'JR11', 'b', '0.2'),
  (12, '1300', '20240102', 'JR12', 'c', '0.004'),
  (13, '1300', '20240103', 'JR13', 'd', '0.004'),
  (14, '1400', '20231201', 'JR14', 'whole', '100'),
  (15, '1400', '20231202', 'JR15', 'whole', '50'),
  (16, '1400', '20240201', 'JR16', 'part', '12.5');
)sql";

Rows ledgerRows(const std::string &code, const char *y, const char *m, const char *yt,
                const char *mt) {
  VectorSink sink;
  const auto period = ledger::period(y, m, yt, mt);
  if (!period)
    throw std::runtime_error("incomplete period");
  db::read([&](SQLite::Database &conn) { ledger::accountLedger(conn, code, *period, sink); });
  return sink.texts(6);
}

class LedgerData : public ::testing::Test {
protected:
  void SetUp() override { sqlExec(kFixture); }
  TempWorkdir dir;
};

TEST_F(LedgerData, GoldenLedgers) {
  const struct {
    const char *name;
    std::string code;
    const char *y, *m, *yt, *mt;
    Rows expected;
  } cases[] = {
      {"brought forward, a line on the start, one date in id order, the last day included",
       "1100",
       "2024",
       "01",
       "2024",
       "03",
       {{"", "", "", "b/f", "100.0", "100.0"},
        {"3", "20240101", "JR3", "on the first day", "-30.0", "70.0"},
        {"4", "20240315", "JR4", "same day, first", "5.0", "75.0"},
        {"5", "20240315", "JR5", "same day, second", "-1.0", "74.0"},
        {"6", "20240328", "JR6", "last day", "12.5", "86.5"}}},
      {"no earlier line",
       "1100",
       "2023",
       "12",
       "2023",
       "12",
       {{"", "", "", "b/f", "", "0.0"},
        {"1", "20231215", "JR1", "opening", "60.0", "60.0"},
        {"2", "20231220", "JR2", "top up", "40.0", "100.0"}}},
      {"a period that ends before it starts",
       "1100",
       "2024",
       "03",
       "2024",
       "01",
       {{"", "", "", "b/f", "70.0", "70.0"}}},
      {"the exact sum (0.1 + 0.2); the balance carried exact and unrounded, shown rounded",
       "1300",
       "2024",
       "01",
       "2024",
       "01",
       {{"", "", "", "b/f", "0.3", "0.3"},
        {"12", "20240102", "JR12", "c", "0.004", "0.3"},
        {"13", "20240103", "JR13", "d", "0.004", "0.31"}}},
      {"whole-number amounts sum to an integer",
       "1400",
       "2024",
       "01",
       "2024",
       "12",
       {{"", "", "", "b/f", "150.0", "150.0"},
        {"16", "20240201", "JR16", "part", "12.5", "162.5"}}},
      {"a code with a leading zero",
       "0150",
       "2024",
       "03",
       "2024",
       "03",
       {{"", "", "", "b/f", "", "0.0"}, {"9", "20240305", "007", "  petty", "7.25", "7.25"}}},
      {"no account chosen", "", "2024", "01", "2024", "12", {{"", "", "", "b/f", "", "0.0"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ledgerRows(c.code, c.y, c.m, c.yt, c.mt), c.expected);
  }
}

TEST(LedgerPeriod, IncompleteUntilBothYearsAndMonthsAreGiven) {
  const struct {
    const char *y, *m, *yt, *mt;
  } incomplete[] = {
      {"", "01", "2024", "03"},
      {"2024", "Select", "2024", "03"},
      {"2024", "01", "", "03"},
      {"2024", "01", "2024", "Select"},
  };
  for (const auto &c : incomplete) {
    SCOPED_TRACE(std::string(c.y) + "/" + c.m + " - " + c.yt + "/" + c.mt);
    EXPECT_FALSE(ledger::period(c.y, c.m, c.yt, c.mt));
  }
  // Years are taken as typed.
  const auto p = ledger::period("24", "02", "x", "11");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->start, "240201");
  EXPECT_EQ(p->end, "x1128");
}

TEST_F(LedgerData, AmountThatIsNoNumberEndsTheListingAndKeepsTheRowsBefore) {
  sqlExec("INSERT INTO gl_tran (id, ac_id, date, jr_no, description, amount) VALUES"
          " (20, '1500', '20240101', 'J', 'good', '10.0'),"
          " (21, '1500', '20240102', 'J', 'bad', '12,50'),"
          " (22, '1500', '20240103', 'J', 'never shown', '5.0')");
  VectorSink sink;
  try {
    db::read([&](SQLite::Database &conn) {
      ledger::accountLedger(conn, "1500", {"20240101", "20241228"}, sink);
    });
    FAIL() << "no failure";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "the amount \"12,50\" of line 21 is not a number");
  }
  const Rows expected{{"", "", "", "b/f", "", "0.0"},
                      {"20", "20240101", "J", "good", "10.0", "10.0"}};
  EXPECT_EQ(sink.texts(6), expected);
}

TEST_F(LedgerData, FailedBroughtForwardLeavesTheSinkAlone) {
  sqlExec("DROP TABLE gl_tran");
  VectorSink sink;
  sink.addRow({"kept"});
  EXPECT_THROW(db::read([&](SQLite::Database &conn) {
                 ledger::accountLedger(conn, "1100", {"20240101", "20241228"}, sink);
               }),
               SQLite::Exception);
  EXPECT_EQ(sink.texts(), Rows{{"kept"}});
}

/// Every row of `pages`, read in pages of `pageRows` rows.
Rows pagedRows(const PagedRows &pages, std::size_t pageRows) {
  VectorSink sink;
  for (std::size_t first = 0; first < pages.rowCount(); first += pageRows)
    pages.read(first, pageRows, sink);
  return sink.texts(6);
}

// The ledger read a page at a time gives today's whole read cell for cell: days of many lines
// cut by the page edges, amounts with no point or one place, a balance across zero, and periods
// that begin before the first line, split the ledger, and lie past the last.
TEST_F(LedgerData, PagedLedgerEqualsTheWholeRead) {
  sqlExec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1500)"
          " INSERT INTO gl_tran (ac_id, date, jr_no, description, amount)"
          " SELECT iif(i % 3 = 0, '1200', '1500'), printf('2024%02d%02d', 1 + i % 12, 1 + i % 5),"
          " 'J' || i, 'line ' || i, CASE i % 4 WHEN 0 THEN printf('%d', i)"
          " WHEN 1 THEN printf('-%d.5', i) WHEN 2 THEN '0.05' ELSE printf('%d.25', i % 7) END"
          " FROM k");
  const ledger::Period periods[] = {{"20230101", "20241228"},
                                    {"20240301", "20240828"},
                                    {"20240601", "20240628"},
                                    {"20250101", "20251228"}};
  for (const std::string code : {"1200", "1500", "1100", "9999"}) {
    for (const ledger::Period &p : periods) {
      SCOPED_TRACE(code + " " + p.start + ".." + p.end);
      VectorSink whole;
      const std::unique_ptr<PagedRows> pages = db::read([&](SQLite::Database &conn) {
        ledger::accountLedger(conn, code, p, whole);
        return ledger::accountPages(conn, code, p);
      });
      ASSERT_NE(pages, nullptr);
      EXPECT_EQ(pages->rowCount(), whole.rows.size());
      for (const std::size_t pageRows : {std::size_t{1}, std::size_t{7}, std::size_t{128}})
        EXPECT_EQ(pagedRows(*pages, pageRows), whole.texts(6)) << pageRows << " rows a page";
    }
  }
}

/// The ledger's pages, or nullptr, as the screen asks for them.
std::unique_ptr<PagedRows> accountPages(const std::string &code, const ledger::Period &p) {
  return db::read([&](SQLite::Database &conn) { return ledger::accountPages(conn, code, p); });
}

// Where the totals cannot carry the balance exactly the ledger is read whole.
TEST_F(LedgerData, PagedLedgerFallsBackWhereTheTotalsCannotCarryIt) {
  const ledger::Period year{"20240101", "20241228"};
  EXPECT_NE(accountPages("1100", year), nullptr);
  // 0.004 has more places than the totals keep: in the period, and before it.
  EXPECT_EQ(accountPages("1300", {"20240101", "20240131"}), nullptr);
  EXPECT_EQ(accountPages("1300", {"20240201", "20240228"}), nullptr);
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240601', NULL)");
  EXPECT_EQ(accountPages("1100", year), nullptr) << "a line without an amount";
  sqlExec("DELETE FROM gl_tran WHERE amount IS NULL");
  ASSERT_NE(accountPages("1100", year), nullptr);
  sqlExec("INSERT INTO " + std::string(totals::kStaleTable) + " VALUES (1)");
  EXPECT_EQ(accountPages("1100", year), nullptr) << "totals marked stale";
  sqlExec("DELETE FROM " + std::string(totals::kStaleTable) + "; DROP TABLE " +
          std::string(totals::kMonthTable));
  EXPECT_EQ(accountPages("1100", year), nullptr) << "totals not kept";
}

TEST_F(LedgerData, DateFilterListsEveryAccountInIdOrder) {
  VectorSink sink;
  db::read([&](SQLite::Database &conn) { ledger::linesByDate(conn, "202403", sink); });
  const Rows expected{{"4", "20240315", "JR4", "same day, first", "5.0"},
                      {"5", "20240315", "JR5", "same day, second", "-1.0"},
                      {"6", "20240328", "JR6", "last day", "12.5"},
                      {"8", "20240310", "JR8", "bank", "-100.0"},
                      {"9", "20240305", "007", "  petty", "7.25"}};
  EXPECT_EQ(sink.texts(), expected);
}

TEST_F(LedgerData, QueriesReadTheCoveringIndexes) {
  // The brought-forward sum must come from the index alone and the period as one range of it.
  const auto plan = [](const std::string &q) {
    std::string all;
    for (const auto &row : sqlRows("EXPLAIN QUERY PLAN " + q))
      all += row.back() + "\n";
    return all;
  };
  EXPECT_NE(plan("SELECT SUM(amount) FROM gl_tran WHERE ac_id = '1100' AND date < '20240101'")
                .find("COVERING INDEX gl_tran_ac_date_amount"),
            std::string::npos);
  EXPECT_NE(plan("SELECT id, date, jr_no, description, amount FROM gl_tran WHERE ac_id = '1100'"
                 " AND date >= '20240101' AND date <= '20240328' ORDER BY date, id")
                .find("INDEX gl_tran_ac_date_amount (ac_id=? AND date>? AND date<?)"),
            std::string::npos);
}

// The screen.

/// The rows of the workbook's first sheet as the independent reader gives them: each cell null
/// or [kind, value].
QJsonArray workbookRows(const QString &path) {
  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(BRENVIK_SOURCE_DIR "/tests/support/read_xlsx.py"), path});
  EXPECT_TRUE(reader.waitForFinished(60000));
  return QJsonDocument::fromJson(reader.readAllStandardOutput())
      .object()
      .value(QStringLiteral("rows"))
      .toArray();
}

class LedgerScreen : public ::testing::Test {
protected:
  void SetUp() override {
    sqlExec(kFixture);
    screen = new ledgerClass(window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  QWidget *w() const { return window.get(); }
  RecordGrid *picker() const { return ui::find<RecordGrid>(w(), QStringLiteral("chartac_Table")); }
  RecordGrid *ledgerGrid() const {
    return ui::find<RecordGrid>(w(), QStringLiteral("TransactionTable"));
  }
  void setPeriod(const QString &y, const QString &m, const QString &yt, const QString &mt) {
    ui::type(w(), QStringLiteral("var_year"), y);
    ui::choose(w(), QStringLiteral("var_month"), m);
    ui::type(w(), QStringLiteral("var_yearto"), yt);
    ui::choose(w(), QStringLiteral("var_monthto"), mt);
  }
  /// The picker row of the account with this code.
  int accountRow(const QString &code) const {
    for (int r = 0; r < picker()->records()->rowCount(); ++r)
      if (picker()->records()->text(r, 1) == code)
        return r;
    throw std::runtime_error("no account " + code.toStdString());
  }
  std::vector<QStringList> ledgerShown() const { return ui::rows(ledgerGrid()); }

  TempWorkdir dir;
  DialogRecorder dialogs;
  ui::Window window;
  ledgerClass *screen = nullptr;
};

TEST_F(LedgerScreen, OpensWithTheChartAndAnEmptyLedger) {
  EXPECT_EQ(w()->windowTitle(), "Brenvik Account");
  EXPECT_EQ(w()->size(), QSize(1350, 700));
  EXPECT_EQ(picker()->records()->rowCount(), 25);
  EXPECT_EQ(ui::row(picker(), 0), (QStringList{"1", "1100", "Cash on Hand"}));
  EXPECT_EQ(ui::row(picker(), 24), (QStringList{"25", "0150", "Petty Cash"}));
  EXPECT_EQ(picker()->records()->columnIds(), (QStringList{"id", "ac_id", "ac_name"}));
  EXPECT_EQ(ledgerGrid()->records()->columnIds(),
            (QStringList{"id", "date", "jr_no", "description", "amount", "bal"}));
  EXPECT_EQ(ledgerGrid()->records()->rowCount(), 0);
  EXPECT_EQ(ui::find<QLabel>(w(), QStringLiteral("status_label"))->text(), "");
  EXPECT_TRUE(ui::find<QLabel>(w(), QStringLiteral("lbl_clock"))
                  ->text()
                  .startsWith(QStringLiteral("Welcome to Brenvik Account\t\t Date: ")));
  EXPECT_EQ(QApplication::focusWidget(), ui::find<QLineEdit>(w(), QStringLiteral("var_search")));
  dialogs.expectNone();
}

TEST_F(LedgerScreen, ClickingAnAccountShowsItsLedger) {
  setPeriod(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("2024"),
            QStringLiteral("03"));
  ui::clickRow(picker(), accountRow(QStringLiteral("0150")));
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_ac_code")), "0150");
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_ac_name")), "Petty Cash");
  const std::vector<QStringList> expected{{"", "", "", "b/f", "", "0.0"},
                                          {"9", "20240305", "007", "  petty", "7.25", "7.25"}};
  EXPECT_EQ(ledgerShown(), expected);

  ui::clickRow(picker(), accountRow(QStringLiteral("1100")));
  EXPECT_NE(ledgerGrid()->records()->pages(), nullptr) << "read a page at a time";
  EXPECT_EQ(ledgerGrid()->records()->rowCount(), 5);
  EXPECT_EQ(ui::row(ledgerGrid(), 4),
            (QStringList{"6", "20240328", "JR6", "last day", "12.5", "86.5"}));
  dialogs.expectNone();
}

TEST_F(LedgerScreen, CancelDuringALongListKeepsTheGridAsItWas) {
  // Marked stale, the ledger is read whole, and long.
  sqlExec("INSERT INTO " + std::string(totals::kStaleTable) + " VALUES (1)");
  sqlExec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000)"
          " INSERT INTO gl_tran (ac_id, date, jr_no, description, amount)"
          " SELECT '1200', '20240115', 'B' || i, 'bulk', '1.0' FROM k");
  setPeriod(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("2024"),
            QStringLiteral("03"));
  ui::clickRow(picker(), accountRow(QStringLiteral("1100")));
  const std::vector<QStringList> before = ledgerShown();
  // The account's ledger, and the date filter over every account.
  dialogs.cancelProgressAt(TickingSink::kEvery);
  ui::clickRow(picker(), accountRow(QStringLiteral("1200")));
  ASSERT_EQ(dialogs.take().size(), 1u) << "the progress alone";
  EXPECT_EQ(ledgerShown(), before);
  ui::type(w(), QStringLiteral("var_filter"), QStringLiteral("2024"));
  dialogs.cancelProgressAt(TickingSink::kEvery);
  ui::click(w(), QStringLiteral("btn_filter"));
  const std::vector<Box> shown = dialogs.take();
  ASSERT_EQ(shown.size(), 1u) << "no \"No record found\" after a Cancel";
  EXPECT_EQ(shown[0].kind, "progress");
  EXPECT_EQ(ledgerShown(), before);
  // Without Cancel the same list comes.
  ui::clickRow(picker(), accountRow(QStringLiteral("1200")));
  EXPECT_GT(ledgerGrid()->records()->rowCount(), 5000);
}

TEST_F(LedgerScreen, IncompletePeriodFillsTheAccountAndKeepsTheGridSilently) {
  setPeriod(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("2024"),
            QStringLiteral("03"));
  ui::clickRow(picker(), accountRow(QStringLiteral("1100")));
  const std::vector<QStringList> before = ledgerShown();
  ASSERT_EQ(before.size(), 5u);

  const struct {
    const char *y, *m, *yt, *mt;
  } incomplete[] = {{"", "01", "2024", "03"},
                    {"2024", "Select", "2024", "03"},
                    {"2024", "01", "", "03"},
                    {"2024", "01", "2024", "Select"}};
  for (const auto &c : incomplete) {
    SCOPED_TRACE(std::string(c.y) + "/" + c.m + " - " + c.yt + "/" + c.mt);
    ui::type(w(), QStringLiteral("var_ac_code"), QString());
    setPeriod(QString::fromLatin1(c.y), QString::fromLatin1(c.m), QString::fromLatin1(c.yt),
              QString::fromLatin1(c.mt));
    ui::clickRow(picker(), accountRow(QStringLiteral("1200")));
    EXPECT_EQ(ui::text(w(), QStringLiteral("var_ac_code")), "1200");
    EXPECT_EQ(ui::text(w(), QStringLiteral("var_ac_name")), "Cash at Bank");
    EXPECT_EQ(ledgerShown(), before);
    ui::click(w(), QStringLiteral("btn_show_transaction"));
    EXPECT_EQ(ledgerShown(), before);
    dialogs.expectNone();
  }
}

TEST_F(LedgerScreen, AmountThatIsNoNumberShowsTheErrorAndKeepsTheRowsBefore) {
  sqlExec("INSERT INTO gl_tran (id, ac_id, date, jr_no, description, amount) VALUES"
          " (20, '1500', '20240101', 'J', 'good', '10.0'),"
          " (21, '1500', '20240102', 'J', 'bad', NULL),"
          " (22, '1500', '20240103', 'J', 'never shown', '5.0')");
  setPeriod(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("2024"),
            QStringLiteral("12"));
  ui::clickRow(picker(), accountRow(QStringLiteral("1500")));
  dialogs.expectOne(QStringLiteral("Error"),
                    QStringLiteral("Error due to : line 21 has no amount"));
  const std::vector<QStringList> expected{{"", "", "", "b/f", "", "0.0"},
                                          {"20", "20240101", "J", "good", "10.0", "10.0"}};
  EXPECT_EQ(ledgerShown(), expected);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LedgerScreen, DateFilterOverAllAccountsAndBack) {
  ui::click(w(), QStringLiteral("btn_filter"));
  dialogs.expectOne(QStringLiteral("Error"), QStringLiteral("Filter input should be required"));

  ui::type(w(), QStringLiteral("var_filter"), QStringLiteral("202403"));
  ui::click(w(), QStringLiteral("btn_filter"));
  const std::vector<QStringList> march{{"4", "20240315", "JR4", "same day, first", "5.0", ""},
                                       {"5", "20240315", "JR5", "same day, second", "-1.0", ""},
                                       {"6", "20240328", "JR6", "last day", "12.5", ""},
                                       {"8", "20240310", "JR8", "bank", "-100.0", ""},
                                       {"9", "20240305", "007", "  petty", "7.25", ""}};
  EXPECT_EQ(ledgerShown(), march);

  ui::type(w(), QStringLiteral("var_filter"), QStringLiteral("1999"));
  QTest::keyClick(ui::find<QLineEdit>(w(), QStringLiteral("var_filter")), Qt::Key_Return);
  dialogs.expectOne(QStringLiteral("Error"), QStringLiteral("No record found"));
  EXPECT_EQ(ledgerShown(), march);
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_filter")), "1999");

  // Show All of the filter does nothing while the period is incomplete, and otherwise brings
  // back the chosen account's ledger.
  ui::click(w(), QStringLiteral("btn_show_transaction"));
  EXPECT_EQ(ledgerShown(), march);
  setPeriod(QStringLiteral("2023"), QStringLiteral("12"), QStringLiteral("2023"),
            QStringLiteral("12"));
  ui::clickRow(picker(), accountRow(QStringLiteral("1300")));
  ui::type(w(), QStringLiteral("var_filter"), QStringLiteral("202403"));
  ui::click(w(), QStringLiteral("btn_filter"));
  EXPECT_EQ(ledgerShown(), march);
  ui::click(w(), QStringLiteral("btn_show_transaction"));
  const std::vector<QStringList> december{{"", "", "", "b/f", "", "0.0"},
                                          {"10", "20231201", "JR10", "a", "0.1", "0.1"},
                                          {"11", "20231202", "JR11", "b", "0.2", "0.3"}};
  EXPECT_EQ(ledgerShown(), december);
  dialogs.expectNone();
}

TEST_F(LedgerScreen, AccountSearch) {
  ui::click(w(), QStringLiteral("btn_search"));
  dialogs.expectOne(QStringLiteral("Error"), QStringLiteral("Search input should be required"));

  ui::type(w(), QStringLiteral("var_search"), QStringLiteral("cash"));
  QTest::keyClick(ui::find<QLineEdit>(w(), QStringLiteral("var_search")), Qt::Key_Return);
  const std::vector<QStringList> cash{
      {"1", "1100", "Cash on Hand"}, {"2", "1200", "Cash at Bank"}, {"25", "0150", "Petty Cash"}};
  EXPECT_EQ(ui::rows(picker()), cash);

  ui::type(w(), QStringLiteral("var_search"), QStringLiteral("nothing like it"));
  ui::click(w(), QStringLiteral("btn_search"));
  dialogs.expectOne(QStringLiteral("Error"), QStringLiteral("No record found"));
  EXPECT_EQ(ui::rows(picker()), cash);

  ui::click(w(), QStringLiteral("btn_show"));
  EXPECT_EQ(picker()->records()->rowCount(), 25);
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_search")), "nothing like it");
  dialogs.expectNone();
}

TEST_F(LedgerScreen, SaveToExcelWritesTheLedgerGrid) {
  setPeriod(QStringLiteral("2023"), QStringLiteral("12"), QStringLiteral("2023"),
            QStringLiteral("12"));
  ui::clickRow(picker(), accountRow(QStringLiteral("1100")));
  auto *status = ui::find<QLabel>(w(), QStringLiteral("status_label"));

  dialogs.answerSave(QString());
  ui::click(w(), QStringLiteral("btn_excel"));
  std::vector<Box> boxes = dialogs.take();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Please choose a location to save the file.");
  EXPECT_EQ(boxes[1].window, w());
  EXPECT_EQ(status->text(), "");

  const QString path = dir.file(QStringLiteral("ledger.xlsx"));
  dialogs.answerSave(path);
  ui::click(w(), QStringLiteral("btn_excel"));
  boxes = dialogs.take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Save Treeview Data");
  EXPECT_EQ(status->text(), "File saved: " + path);

  const QJsonArray rows = workbookRows(path);
  ASSERT_EQ(rows.size(), 4);
  QStringList ids;
  for (const QJsonValue c : rows[0].toArray())
    ids << c.toArray()[1].toString();
  EXPECT_EQ(ids, (QStringList{"id", "date", "jr_no", "description", "amount", "bal"}));
  EXPECT_EQ(rows[1].toArray()[3].toArray()[1].toString(), "b/f");
  EXPECT_EQ(rows[3].toArray()[5].toArray()[1].toDouble(), 100.0);
}

TEST_F(LedgerScreen, TheExactBroughtForwardIsExportedAsANumber) {
  // 0.1 + 0.2 brought forward: in doubles 0.30000000000000004, which the workbook took as text.
  setPeriod(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("2024"),
            QStringLiteral("01"));
  ui::clickRow(picker(), accountRow(QStringLiteral("1300")));
  EXPECT_EQ(ledgerShown().front(), (QStringList{"", "", "", "b/f", "0.3", "0.3"}));
  const QString path = dir.file(QStringLiteral("ledger.xlsx"));
  dialogs.answerSave(path);
  ui::click(w(), QStringLiteral("btn_excel"));
  ASSERT_EQ(dialogs.take().size(), 1u);
  const QJsonArray rows = workbookRows(path);
  ASSERT_EQ(rows.size(), 4);
  const QJsonArray bf = rows[1].toArray()[4].toArray();
  EXPECT_EQ(bf[0].toString(), "n");
  EXPECT_EQ(bf[1].toDouble(), 0.3);
}

TEST_F(LedgerScreen, KeyboardReadingOrderAndEnterOnAnAccount) {
  const QStringList expected =
      QStringList({"btn_logout", "btn_show", "var_search", "btn_search", "chartac_Table",
                   "var_year", "var_month", "var_yearto", "var_monthto", "var_ac_code",
                   "var_ac_name", "TransactionTable", "btn_excel"}) +
      QStringList({"btn_print", "btn_pdf", "var_cal_input", "btn_show_transaction", "var_filter",
                   "btn_filter"});
  QStringList chain;
  QWidget *first = ui::find<QWidget>(w(), QStringLiteral("btn_logout"));
  QWidget *at = first;
  do {
    if ((at->focusPolicy() & Qt::TabFocus) && at->isVisible() && !at->objectName().isEmpty())
      chain << at->objectName();
    at = at->nextInFocusChain();
  } while (at != first && chain.size() < 100);
  EXPECT_EQ(chain, expected);

  const struct {
    const char *field, *caption;
  } captions[] = {{"var_search", "Account Name"}, {"var_year", "Year"},
                  {"var_month", "Month"},         {"var_yearto", "To Year"},
                  {"var_ac_code", "A/c Code"},    {"var_ac_name", "Name"},
                  {"var_filter", "Date"}};
  for (const auto &c : captions)
    EXPECT_EQ(ui::find<QWidget>(w(), QString::fromLatin1(c.field))->accessibleName(), c.caption);

  setPeriod(QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("2024"),
            QStringLiteral("03"));
  picker()->setFocus();
  picker()->setCurrentIndex(picker()->model()->index(accountRow(QStringLiteral("1100")), 0));
  QTest::keyClick(picker(), Qt::Key_Return);
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_ac_code")), "1100");
  EXPECT_EQ(ledgerGrid()->records()->rowCount(), 5);

  // A row click on the ledger grid does nothing.
  const std::vector<QStringList> before = ledgerShown();
  ui::clickRow(ledgerGrid(), 1);
  EXPECT_EQ(ledgerShown(), before);
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_ac_code")), "1100");
  dialogs.expectNone();
}

TEST_F(LedgerScreen, LogoutClosesThisWindowOnly) {
  ui::click(w(), QStringLiteral("btn_logout"));
  ui::settle();
  EXPECT_FALSE(window.alive());
}

TEST(LedgerScreenNoDatabase, OpensAndReportsTheMissingTables) {
  TempWorkdir dir(TempWorkdir::Db::None);
  DialogRecorder dialogs;
  ui::Window window;
  new ledgerClass(window.get());
  const std::vector<Box> boxes = dialogs.take();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error due to : no such table: chartac");
  // The clock runs after the failed opening query.
  EXPECT_TRUE(ui::find<QLabel>(window.get(), QStringLiteral("lbl_clock"))
                  ->text()
                  .contains(QStringLiteral("Date: ")));
  EXPECT_FALSE(ui::find<QLabel>(window.get(), QStringLiteral("lbl_clock"))
                   ->text()
                   .contains(QStringLiteral("dd-mm-yyyy")));
}

} // namespace

TEST(LedgerLook, TheAccountPickerShowsEveryNameWithoutASidewaysScrollbar) {
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::ProgramLook look;
  ui::Window w;
  new ledgerClass(w.get());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto *picker = ui::find<RecordGrid>(w.get(), QStringLiteral("chartac_Table"));
  EXPECT_FALSE(ui::scrollsSideways(picker));
  EXPECT_EQ(ui::cutCells(picker), std::vector<std::string>{});
}
