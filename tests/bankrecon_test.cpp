// Bank reconciliation: the statement text, the bank grid, Search, ticking lines and Save.
#include "bankrecon.h"

#include "calculator.h"
#include "clock.h"
#include "db.h"
#include "frame.h"
#include "fulldisk.h"
#include "ledgerfile.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using bankrecon::OutstandingLine;
using bankrecon::StatementInput;
using numbers::Decimal;

OutstandingLine line(std::int64_t id, const char *date, const char *description,
                     const char *amount) {
  return {.id = id, .date = date, .description = description, .amount = amount};
}

const char *const kHead1200Feb = "Bank Reconciliation Statemet: \n"
                                 "Month Ended : 20250228\n"
                                 "Bank Account : Cash at Bank\n"
                                 "\n";

TEST(Statement, GoldenTexts) {
  const struct {
    const char *name;
    StatementInput in;
    std::string text;
  } cases[] = {
      {"reconciles",
       {.monthEnd = "20250228",
        .accountName = "Cash at Bank",
        .bankBalance = "1000",
        .bookBalance = Decimal::parse("849.5"),
        .outstanding = {line(1, "20250110", "Cheque 101", "-250.5"),
                        line(4, "20250227", "Deposit", "100.0")}},
       std::string(kHead1200Feb) + "Balance as per Bank Statement: 1000\n"
                                   "\n"
                                   "+-: Outstanding checks \n"
                                   "\n"
                                   "20250110 Cheque 101 -250.5\n"
                                   "20250227 Deposit 100.0\n"
                                   "\n"
                                   "Book Balance: 849.5\n"
                                   "Unreconciled Balance: 0.0\n"},
      {"no lines: the typed balance is kept as typed, blanks and exponent included",
       {.monthEnd = "20250228",
        .accountName = "Cash at Bank",
        .bankBalance = " 1e3 ",
        .bookBalance = Decimal(),
        .outstanding = {}},
       std::string(kHead1200Feb) + "Balance as per Bank Statement:  1e3 \n"
                                   "\n"
                                   "+-: Outstanding checks \n"
                                   "\n"
                                   "\n"
                                   "Book Balance: 1000.0\n"
                                   "Unreconciled Balance: -1000.0\n"},
      {"balances are exact and not rounded, empty texts stay empty",
       {.monthEnd = "20250228",
        .accountName = "",
        .bankBalance = "0.1",
        .bookBalance = Decimal::parse("0.3"),
        .outstanding = {line(7, "20250201", "", "0.2")}},
       "Bank Reconciliation Statemet: \n"
       "Month Ended : 20250228\n"
       "Bank Account : \n"
       "\n"
       "Balance as per Bank Statement: 0.1\n"
       "\n"
       "+-: Outstanding checks \n"
       "\n"
       "20250201  0.2\n"
       "\n"
       "Book Balance: 0.3\n"
       "Unreconciled Balance: 0.0\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bankrecon::StringSink out;
    out.text = "left over";
    bankrecon::writeStatement(c.in, out);
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(c.text.substr(0, bankrecon::statementHead(c.in).size()),
              bankrecon::statementHead(c.in));
  }
}

TEST(Statement, ANumberThatDoesNotReadStopsWithWhatWasWritten) {
  StatementInput in{
      .monthEnd = "20250228",
      .accountName = "Cash at Bank",
      .bankBalance = "100",
      .bookBalance = Decimal(),
      .outstanding = {line(1, "20250101", "Fine", "5.0"), line(2, "20250102", "Bad", "12abc")}};
  bankrecon::StringSink out;
  try {
    bankrecon::writeStatement(in, out);
    FAIL() << "no failure";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "the amount \"12abc\" of line 2 is not a number");
  }
  EXPECT_EQ(out.text, bankrecon::statementHead(in) + "20250101 Fine 5.0\n");

  in.bankBalance = "1,000";
  EXPECT_THROW(bankrecon::writeStatement(in, out), std::invalid_argument);
  EXPECT_EQ(out.text, "");
  try {
    bankrecon::readBankBalance("1,000");
    FAIL() << "no failure";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Bank Statement Balance \"1,000\" is not a number");
  }
}

// The part a statement shown changes when it is written again: whole lines, as few as the
// shared beginning and end allow, and the next text rebuilt from the shown one and that part.
TEST(Statement, ChangedLinesAreWholeLinesBetweenWhatBothBeginAndEndWith) {
  const struct {
    const char *name;
    std::string shown, next;
    std::size_t firstLine, oldLines;
    std::string replacement;
  } cases[] = {
      {"the same text", "a\nb\n", "a\nb\n", 2, 0, ""},
      {"one line in the middle", "head\n1 -5.0\n2 7.0\nend\n", "head\n1 -5.0\n2 8.0\nend\n", 2, 1,
       "2 8.0\n"},
      {"a line inserted", "a\nc\n", "a\nb\nc\n", 1, 0, "b\n"},
      {"a line removed", "a\nb\nc\n", "a\nc\n", 1, 1, ""},
      {"one of two like lines removed", "a\na\n", "a\n", 1, 1, ""},
      {"the first line", "x1\nsame\n", "y2\nsame\n", 0, 1, "y2\n"},
      {"the last line", "same\nx1\n", "same\ny22\n", 1, 1, "y22\n"},
      {"an end shared from within a line", "x1\nab\n", "x2\nzab\n", 0, 2, "x2\nzab\n"},
      {"a beginning shared into a line", "ab1\n", "ab2\n", 0, 1, "ab2\n"},
      {"multi-byte texts cut at line ends only", "D\xc3\xa9p\xc3\xb4t\n", "D\xc3\xa9p\xc3\xa0t\n",
       0, 1, "D\xc3\xa9p\xc3\xa0t\n"},
      {"everything", "a\n", "b\nc\n", 0, 1, "b\nc\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<bankrecon::ChangedLines> change = bankrecon::changedLines(c.shown, c.next);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->firstLine, c.firstLine);
    EXPECT_EQ(change->oldLines, c.oldLines);
    EXPECT_EQ(c.next.substr(change->begin, change->newEnd - change->begin), c.replacement);
    EXPECT_EQ(c.shown.substr(0, change->begin) + c.replacement + c.shown.substr(change->oldEnd),
              c.next);
    EXPECT_EQ(std::count(c.shown.begin(), c.shown.begin() + static_cast<long>(change->begin), '\n'),
              static_cast<long>(c.firstLine));
  }
  EXPECT_FALSE(bankrecon::changedLines("a\nb", "a\nb\n"));
  EXPECT_FALSE(bankrecon::changedLines("a\n", ""));
}

// A seeded database with lines of the bank account around February 2025. Line 8 is dated in
// January but was posted after the February lines.
void postLines() {
  sqlExec("INSERT INTO gl_tran (id, ac_id, ac_name, date, jr_no, amount, description, txt1)"
          " VALUES"
          " (1, '1200', 'Cash at Bank', '20250115', 'J1', '-250.5', 'Old cheque', NULL),"
          " (2, '1200', 'Cash at Bank', '20250120', 'J2', '300.0', 'Old deposit', 'x'),"
          " (3, '1200', 'Cash at Bank', '20250210', 'J3', '100.0', 'Dépôt février', NULL),"
          " (4, '1200', 'Cash at Bank', '20250212', 'J4', '-20.0', 'Bank fee', 'x'),"
          " (5, '1200', 'Cash at Bank', '20250301', 'J5', '50.0', 'March', NULL),"
          " (6, '1100', 'Cash on Hand', '20250205', 'J6', '75.0', 'Other account', NULL),"
          " (7, '1200', 'Cash at Bank', '20250118', 'J7', '10.0', 'Unticked', ''),"
          " (8, '1200', 'Cash at Bank', '20250105', 'J8', '-5.0', 'Late posted', NULL),"
          " (9, '1200', 'Cash at Bank', '20250228', 'J9', '1.0', 'Month end', 'X')");
}

// Book balance to 20250228: -250.5 + 300 - 20 + 100 + 10 - 5 + 1 = 135.5; outstanding 1, 3, 7,
// 8, 9 sum to -144.5, so a bank balance of 280 reconciles.
const char *const kFebStatement = "Bank Reconciliation Statemet: \n"
                                  "Month Ended : 20250228\n"
                                  "Bank Account : Cash at Bank\n"
                                  "\n"
                                  "Balance as per Bank Statement: 280\n"
                                  "\n"
                                  "+-: Outstanding checks \n"
                                  "\n"
                                  "20250115 Old cheque -250.5\n"
                                  "20250210 Dépôt février 100.0\n"
                                  "20250118 Unticked 10.0\n"
                                  "20250105 Late posted -5.0\n"
                                  "20250228 Month end 1.0\n"
                                  "\n"
                                  "Book Balance: 135.5\n"
                                  "Unreconciled Balance: 0.0\n";

using Rows = std::vector<std::vector<std::string>>;

const Rows kFebGrid = {
    {"1", "20250115", "Old cheque", "-250.5", ""}, {"7", "20250118", "Unticked", "10.0", ""},
    {"8", "20250105", "Late posted", "-5.0", ""},  {"3", "20250210", "Dépôt février", "100.0", ""},
    {"4", "20250212", "Bank fee", "-20.0", "x"},   {"9", "20250228", "Month end", "1.0", "X"},
};

TEST(BankLines, EarlierUnclearedThenTheWholeMonthEachByIdNullMarksKept) {
  TempWorkdir dir;
  postLines();
  VectorSink sink;
  std::vector<OutstandingLine> outstanding;
  db::read([&](SQLite::Database &conn) {
    bankrecon::bankLines(conn, "1200", "20250201", "20250228", sink, &outstanding);
  });
  EXPECT_EQ(sink.texts(), kFebGrid);
  // The statement's lines, in id order across both groups; the statement's own query agrees.
  std::vector<std::int64_t> ids;
  ids.reserve(outstanding.size());
  for (const OutstandingLine &l : outstanding)
    ids.push_back(l.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 7, 8, 9}));
  EXPECT_EQ(outstanding[1].description, "Dépôt février");
  EXPECT_EQ(outstanding[1].amount, "100.0");
  const auto again = db::read(
      [](SQLite::Database &conn) { return bankrecon::outstandingLines(conn, "1200", "20250228"); });
  ASSERT_EQ(again.size(), outstanding.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].id, outstanding[i].id);
    EXPECT_EQ(again[i].date + again[i].description + again[i].amount,
              outstanding[i].date + outstanding[i].description + outstanding[i].amount);
  }
  ASSERT_EQ(sink.rows.size(), kFebGrid.size());
  EXPECT_FALSE(sink.rows[0][4].has_value()) << "a mark never written shows as NULL";
  EXPECT_EQ(sink.rows[1][4], std::optional<std::string>(""));

  // January: line 2 is cleared and in the month, so it is listed; nothing comes before January.
  sink.clear();
  db::read([&](SQLite::Database &conn) {
    bankrecon::bankLines(conn, "1200", "20250101", "20250128", sink);
  });
  EXPECT_EQ(sink.texts(), (Rows{{"1", "20250115", "Old cheque", "-250.5", ""},
                                {"2", "20250120", "Old deposit", "300.0", "x"},
                                {"7", "20250118", "Unticked", "10.0", ""},
                                {"8", "20250105", "Late posted", "-5.0", ""}}));
}

// Lines told as they are read (by date, the later posted among them) reach the observer earlier
// lines first; the grid and the statement's lines are those the reading by id gives.
TEST(BankLines, OutstandingLinesToldAsReadAreThoseListed) {
  TempWorkdir dir;
  postLines();
  // On one date, amounts falling as ids rise (the month's index holds them by amount).
  sqlExec("INSERT INTO gl_tran (id, ac_id, date, amount, description, txt1) VALUES"
          " (20, '1200', '20250214', '9.0', 'Nine', NULL),"
          " (21, '1200', '20250214', '8.0', 'Eight', 'x'),"
          " (22, '1200', '20250214', '7.0', 'Seven', NULL),"
          " (23, '1200', '20250110', '6.0', 'Late', NULL)");
  const std::pair<const char *, const char *> months[] = {
      {"20250201", "20250228"}, {"20250101", "20250128"}, {"20250301", "20250328"}};
  for (const auto &month : months) {
    const std::string start = month.first, end = month.second;
    SCOPED_TRACE(start);
    VectorSink byId, asRead;
    std::vector<OutstandingLine> listed, told;
    std::vector<std::pair<std::int64_t, std::string>> seen;
    db::read([&](SQLite::Database &conn) {
      bankrecon::bankLines(conn, "1200", start, end, byId, &listed);
      bankrecon::bankLines(conn, "1200", start, end, asRead, &told,
                           [&](const OutstandingLine &l) { seen.emplace_back(l.id, l.date); });
    });
    EXPECT_EQ(asRead.texts(), byId.texts());
    const auto described = [](const std::vector<OutstandingLine> &lines) {
      std::vector<std::string> out;
      out.reserve(lines.size());
      for (const OutstandingLine &l : lines)
        out.push_back(std::to_string(l.id) + " " + l.date + " " + l.description + " " + l.amount);
      return out;
    };
    EXPECT_EQ(described(told), described(listed));
    std::vector<std::int64_t> seenIds, listedIds;
    seenIds.reserve(seen.size());
    listedIds.reserve(listed.size());
    for (const auto &[id, date] : seen)
      seenIds.push_back(id);
    for (const OutstandingLine &l : listed)
      listedIds.push_back(l.id);
    std::sort(seenIds.begin(), seenIds.end());
    EXPECT_EQ(seenIds, listedIds);
    EXPECT_TRUE(std::is_partitioned(seen.begin(), seen.end(),
                                    [&](const auto &s) { return s.second < start; }));
  }
}

// The open items before the month, often years of them one to a page of the table, are read
// from their index alone, in the order they are told (by date, then id), with no sort.
TEST(BankLines, TheOpenItemsBeforeTheMonthAreReadFromTheirIndexAlone) {
  TempWorkdir dir;
  postLines();
  std::string plan;
  for (const auto &row :
       sqlRows("EXPLAIN QUERY PLAN SELECT id, date, description, amount, txt1 FROM gl_tran"
               " WHERE ac_id = '1200' AND date < '20250201' AND txt1 IS NOT 'x'"
               " ORDER BY date, id"))
    plan += row.back() + "\n";
  EXPECT_EQ(plan, "SEARCH gl_tran USING COVERING INDEX " +
                      std::string(ledgerfile::kUnclearedIndex) + " (ac_id=? AND date<?)\n");
}

class Screen : public ::testing::Test {
protected:
  Screen() : clock([] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3)); }) {
    postLines();
    screen = new bankreconClass(window.get());
    grid = ui::find<RecordGrid>(window.get(), QStringLiteral("chartac_Table"));
    area = ui::find<QPlainTextEdit>(window.get(), QStringLiteral("txt_bill_area"));
    status = ui::find<QLabel>(window.get(), QStringLiteral("status_label"));
    window->show();
  }

  void fill(const QString &code, const QString &year, const QString &month,
            const QString &balance) {
    ui::type(window.get(), QStringLiteral("var_ac_code"), code);
    ui::type(window.get(), QStringLiteral("var_year"), year);
    ui::choose(window.get(), QStringLiteral("var_month"), month);
    ui::type(window.get(), QStringLiteral("var_search"), balance);
  }
  void searchFeb() {
    fill(QStringLiteral("1200"), QStringLiteral("2025"), QStringLiteral("02"),
         QStringLiteral("280"));
    ui::click(window.get(), QStringLiteral("btn_search"));
  }
  Rows gridRows() const {
    Rows out;
    for (const QStringList &r : ui::rows(grid)) {
      std::vector<std::string> row;
      for (const QString &t : r)
        row.push_back(t.toStdString());
      out.push_back(row);
    }
    return out;
  }
  int rowOfId(const QString &id) const {
    for (int r = 0; r < grid->records()->rowCount(); ++r)
      if (grid->records()->text(r, 0) == id)
        return r;
    throw std::runtime_error("no row for line " + id.toStdString());
  }
  QString field(const char *name) const {
    return ui::text(window.get(), QString::fromLatin1(name));
  }

  clock_::ScopedNow clock;
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  bankreconClass *screen = nullptr;
  RecordGrid *grid = nullptr;
  QPlainTextEdit *area = nullptr;
  QLabel *status = nullptr;
};

TEST_F(Screen, OpensEmptyWithTheFrameAndTheFirstFieldFocused) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Brenvik Account"));
  EXPECT_EQ(window->size(), QSize(1350, 700));
  EXPECT_EQ(ui::find<QLabel>(window.get(), QStringLiteral("lbl_clock"))->text(),
            frame::clockText(frame::ClockForm::B, clock_::now()));
  EXPECT_EQ(grid->records()->rowCount(), 0);
  EXPECT_EQ(area->toPlainText(), QString());
  EXPECT_EQ(status->text(), QString());
  EXPECT_EQ(ui::chosen(window.get(), QStringLiteral("var_month")), QStringLiteral("Select"));
  EXPECT_TRUE(ui::find<QLineEdit>(window.get(), QStringLiteral("var_ac_name"))->isReadOnly());
  EXPECT_TRUE(ui::find<QLineEdit>(window.get(), QStringLiteral("var_bookbal"))->isReadOnly());
  EXPECT_EQ(window->focusWidget(), ui::find<QWidget>(window.get(), QStringLiteral("var_ac_code")));

  // Tab walks the screen in reading order; the entries carry their captions.
  QStringList chain;
  QWidget *w = ui::find<QWidget>(window.get(), QStringLiteral("var_ac_code"));
  for (int i = 0; i < 15; ++i, w = w->nextInFocusChain()) {
    while (!(w->focusPolicy() & Qt::TabFocus))
      w = w->nextInFocusChain();
    chain << w->objectName();
  }
  EXPECT_EQ(chain, (QStringList{"var_ac_code", "btn_search", "var_ac_name", "var_year", "var_month",
                                "var_search", "var_bookbal", "btn_import", "var_cal_input",
                                "chartac_Table", "txt_bill_area", "btn_save", "btn_print",
                                "btn_pdf", "btn_logout"}));
  EXPECT_EQ(ui::find<QWidget>(window.get(), QStringLiteral("var_search"))->accessibleName(),
            QStringLiteral("Bank Statement Balance"));
}

TEST_F(Screen, SearchFillsGridFieldsAndStatement) {
  searchFeb();
  boxes.expectNone();
  EXPECT_EQ(gridRows(), kFebGrid);
  EXPECT_EQ(field("var_ac_name"), QStringLiteral("Cash at Bank"));
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("135.5"));
  EXPECT_EQ(area->toPlainText(), QString::fromUtf8(kFebStatement));
}

TEST_F(Screen, AMonthThatReconcilesShowsExactBalancesAndNoRemainder) {
  // In doubles: book balance 27927.149999999998 and a remainder of -3.6e-12.
  sqlExec("INSERT INTO chartac (ac_id, ac_name, ac_type, statement_type) VALUES"
          " ('1201', 'Savings Bank', 'Current Assets', 'Balance Sheet');"
          "INSERT INTO gl_tran (ac_id, date, description, amount, txt1) VALUES"
          " ('1201', '20251105', 'Transfer', '12000.15', 'x'),"
          " ('1201', '20251210', 'Deposit', '15927.3', 'x'),"
          " ('1201', '20251211', 'Cheque 1', '-0.1', ''),"
          " ('1201', '20251212', 'Cheque 2', '-0.2', '')");
  fill(QStringLiteral("1201"), QStringLiteral("2025"), QStringLiteral("12"),
       QStringLiteral("27927.45"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectNone();
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("27927.15"));
  EXPECT_TRUE(area->toPlainText().endsWith(QStringLiteral("20251211 Cheque 1 -0.1\n"
                                                          "20251212 Cheque 2 -0.2\n"
                                                          "\n"
                                                          "Book Balance: 27927.15\n"
                                                          "Unreconciled Balance: 0.0\n")))
      << area->toPlainText().toStdString();
}

TEST_F(Screen, AnIncompleteFormChangesNothing) {
  searchFeb();
  const QString statement = area->toPlainText();
  const struct {
    const char *code, *year, *month, *balance;
  } cases[] = {{"", "2025", "03", "1"},
               {"1100", "", "03", "1"},
               {"1100", "2025", "Select", "1"},
               {"1100", "2025", "03", ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.code) + "|" + c.year + "|" + c.month + "|" + c.balance);
    fill(QString::fromUtf8(c.code), QString::fromUtf8(c.year), QString::fromUtf8(c.month),
         QString::fromUtf8(c.balance));
    ui::click(window.get(), QStringLiteral("btn_search"));
    boxes.expectOne(QStringLiteral("Error"), QStringLiteral("Search input should be required"));
    EXPECT_EQ(gridRows(), kFebGrid);
    EXPECT_EQ(field("var_ac_name"), QStringLiteral("Cash at Bank"));
    EXPECT_EQ(area->toPlainText(), statement);
  }
}

TEST_F(Screen, UnknownCodeStopsAfterTheGridIsRefreshed) {
  searchFeb();
  sqlExec("INSERT INTO gl_tran (id, ac_id, date, amount, description) VALUES"
          " (20, '9999', '20250203', '1.0', 'Stray line')");
  fill(QStringLiteral("9999"), QStringLiteral("2025"), QStringLiteral("02"), QStringLiteral("5"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("A/c not found"));
  EXPECT_EQ(gridRows(), (Rows{{"20", "20250203", "Stray line", "1.0", ""}}));
  EXPECT_EQ(field("var_ac_name"), QStringLiteral("Cash at Bank"));
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("135.5"));
  EXPECT_EQ(area->toPlainText(), QString::fromUtf8(kFebStatement));

  ui::type(window.get(), QStringLiteral("var_ac_code"), QStringLiteral("8888"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("A/c not found"));
  EXPECT_EQ(grid->records()->rowCount(), 0);
}

TEST_F(Screen, ABalanceThatIsNoNumberNamesItsTextAndLeavesTheStatement) {
  searchFeb();
  fill(QStringLiteral("1100"), QStringLiteral("2025"), QStringLiteral("02"),
       QStringLiteral("12,50"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectOne(
      QStringLiteral("Error"),
      QStringLiteral("Error due to : Bank Statement Balance \"12,50\" is not a number"));
  EXPECT_EQ(gridRows(), (Rows{{"6", "20250205", "Other account", "75.0", ""}}));
  EXPECT_EQ(field("var_ac_name"), QStringLiteral("Cash on Hand"));
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("135.5"));
  EXPECT_EQ(area->toPlainText(), QString::fromUtf8(kFebStatement));
}

// A balance beyond the figures held exactly would reconcile against a double that has lost its
// cents (39 digits) or against a bare exponent (1e308): it is refused, naming the text.
TEST_F(Screen, ABalanceBeyondTheExactFiguresIsRefused) {
  searchFeb();
  for (const QString &balance :
       {QStringLiteral("1e308"), QStringLiteral("123456789012345678901234567890123456789")}) {
    SCOPED_TRACE(balance.toStdString());
    fill(QStringLiteral("1100"), QStringLiteral("2025"), QStringLiteral("02"), balance);
    ui::click(window.get(), QStringLiteral("btn_search"));
    boxes.expectOne(QStringLiteral("Error"),
                    QStringLiteral("Error due to : Bank Statement Balance \"") + balance +
                        QStringLiteral("\" has more digits than the reconciliation holds exactly"));
    EXPECT_EQ(area->toPlainText(), QString::fromUtf8(kFebStatement));
  }
}

TEST_F(Screen, AnAccountWithoutLinesOwesTheWholeBankBalance) {
  fill(QStringLiteral("6000"), QStringLiteral("2025"), QStringLiteral("02"),
       QStringLiteral("-12.25"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectNone();
  EXPECT_EQ(grid->records()->rowCount(), 0);
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("0.0"));
  EXPECT_TRUE(area->toPlainText().endsWith(
      QStringLiteral("Balance as per Bank Statement: -12.25\n\n+-: Outstanding checks \n\n\n"
                     "Book Balance: -12.25\nUnreconciled Balance: 12.25\n")))
      << area->toPlainText().toStdString();
}

TEST_F(Screen, DoubleClickTogglesOnlyTheMarkOfThatLineAndSearchesAgain) {
  searchFeb();
  const SqlRows before = sqlRows("SELECT * FROM gl_tran ORDER BY id");

  // The January line with no mark becomes cleared and leaves the earlier-lines group.
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("1")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  EXPECT_EQ(sqlValue("SELECT txt1 FROM gl_tran WHERE id = 1"), "x");
  EXPECT_EQ(gridRows(), Rows(kFebGrid.begin() + 1, kFebGrid.end()));
  EXPECT_FALSE(area->toPlainText().contains(QStringLiteral("Old cheque")));
  EXPECT_TRUE(area->toPlainText().endsWith(
      QStringLiteral("Book Balance: 386.0\nUnreconciled Balance: -250.5\n")));

  // A cleared line of the month is unticked to the empty text; "X" is not a tick and becomes
  // one.
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("4")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("9")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  EXPECT_EQ(grid->records()->text(rowOfId(QStringLiteral("4")), 4), QString());
  EXPECT_EQ(grid->records()->text(rowOfId(QStringLiteral("9")), 4), QStringLiteral("x"));
  EXPECT_TRUE(area->toPlainText().contains(QStringLiteral("20250212 Bank fee -20.0\n")));

  SqlRows expected = before;
  expected[0][13] = "x"; // txt1 is the fourteenth column
  expected[3][13] = "";
  expected[8][13] = "x";
  EXPECT_EQ(sqlRows("SELECT * FROM gl_tran ORDER BY id"), expected);

  // Ticked again, line 1 comes back only through a month that lists it.
  ui::choose(window.get(), QStringLiteral("var_month"), QStringLiteral("01"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectNone();
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("1")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  EXPECT_EQ(sqlValue("SELECT txt1 FROM gl_tran WHERE id = 1"), "");
  EXPECT_EQ(grid->records()->text(rowOfId(QStringLiteral("1")), 4), QString());
}

TEST_F(Screen, EveryTickLeavesTheGridAndStatementAFreshSearchGives) {
  searchFeb();
  // An earlier line leaving, a cleared month line coming back, "X" ticked, the late-posted
  // earlier line, and the same month line ticked again.
  for (const char *id : {"1", "4", "9", "8", "4", "3"}) {
    SCOPED_TRACE(id);
    ui::doubleClickRow(grid, rowOfId(QString::fromLatin1(id)));
    boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
    const Rows ticked = gridRows();
    const QString statement = area->toPlainText();
    const QString book = field("var_bookbal");
    ui::click(window.get(), QStringLiteral("btn_search"));
    boxes.expectNone();
    EXPECT_EQ(ticked, gridRows());
    EXPECT_EQ(statement, area->toPlainText());
    EXPECT_EQ(book, field("var_bookbal"));
  }

  // The tick rewrites the statement from the lines the Search read, not from the ledger again.
  sqlExec("UPDATE gl_tran SET description = 'Renamed' WHERE id = 7");
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("9")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  EXPECT_TRUE(area->toPlainText().contains(QStringLiteral("20250118 Unticked 10.0\n")));
  EXPECT_EQ(grid->records()->text(rowOfId(QStringLiteral("7")), 2), QStringLiteral("Unticked"));
}

// A statement written again changes only the lines that differ; what the area then holds, its
// paragraphs, cursor and scrolling included, is what a window writing it whole shows. A text
// typed over and a description with a carriage return (its own paragraph) are written whole.
TEST_F(Screen, AStatementChangedLineByLineEqualsOneWrittenWhole) {
  const auto expectAsWrittenWhole = [&] {
    ui::Window other;
    new bankreconClass(other.get());
    ui::type(other.get(), QStringLiteral("var_ac_code"), field("var_ac_code"));
    ui::type(other.get(), QStringLiteral("var_year"), field("var_year"));
    ui::choose(other.get(), QStringLiteral("var_month"),
               ui::chosen(window.get(), QStringLiteral("var_month")));
    ui::type(other.get(), QStringLiteral("var_search"), field("var_search"));
    ui::click(other.get(), QStringLiteral("btn_search"));
    const auto *whole = ui::find<QPlainTextEdit>(other.get(), QStringLiteral("txt_bill_area"));
    EXPECT_EQ(area->toPlainText(), whole->toPlainText());
    EXPECT_EQ(area->blockCount(), whole->blockCount());
    EXPECT_EQ(area->textCursor().position(), 0);
    EXPECT_FALSE(area->textCursor().hasSelection());
    EXPECT_FALSE(area->document()->isUndoAvailable());
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
  };
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
          " INSERT INTO gl_tran (ac_id, date, amount, description)"
          " SELECT '1200', '20250220', '1.0', 'Many ' || i FROM n");
  searchFeb();
  area->moveCursor(QTextCursor::End);
  ASSERT_GT(area->verticalScrollBar()->value(), 0);
  for (const char *id : {"1", "8", "4", "3", "9", "4"}) {
    SCOPED_TRACE(id);
    ui::doubleClickRow(grid, rowOfId(QString::fromLatin1(id)));
    boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
    expectAsWrittenWhole();
    boxes.expectNone();
  }

  QTest::keyClicks(area, QStringLiteral("typed over"));
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("7")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  expectAsWrittenWhole();
  boxes.expectNone();

  sqlExec("UPDATE gl_tran SET description = 'Two' || char(13) || 'parts' WHERE id = 3");
  ui::click(window.get(), QStringLiteral("btn_search"));
  expectAsWrittenWhole();
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("9")));
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  expectAsWrittenWhole();
  boxes.expectNone();
}

/// February's statement of account 1200 as the statement's own query reads the ledger.
std::string februaryFromTheLedger(const std::string &bankBalance) {
  StatementInput in;
  in.monthEnd = "20250228";
  in.accountName = "Cash at Bank";
  in.bankBalance = bankBalance;
  db::read([&](SQLite::Database &conn) {
    in.bookBalance = bankrecon::bookBalance(conn, "1200", "20250228");
    in.outstanding = bankrecon::outstandingLines(conn, "1200", "20250228");
  });
  bankrecon::StringSink text;
  bankrecon::writeStatement(in, text);
  return text.text;
}

// The first Search of a month builds the statement's document on another thread while the lines
// are read. The area then holds, shows and edits what Qt's setPlainText makes of the statement
// that the statement's own query gives. A line that breaks within is written whole instead.
TEST_F(Screen, AFirstStatementOfAMonthIsTheWholeTextAsSetPlainTextLaysItOut) {
  // Four hundred lines over the month, some dated before it but posted later, amounts falling
  // as ids rise within a date: more than a batch of lines, each group out of id order.
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
          " INSERT INTO gl_tran (ac_id, date, amount, description, txt1)"
          " SELECT '1200', CASE WHEN i % 17 = 0 THEN '202501' ELSE '202502' END ||"
          " printf('%02d', 1 + i % 27), printf('%d.5', 1000 - i), 'Line ' || i,"
          " CASE WHEN i % 5 = 0 THEN 'x' END FROM n");
  const struct {
    const char *name;
    const char *change;
  } cases[] = {
      {"many lines", ""},
      {"a carriage return",
       "UPDATE gl_tran SET description = 'Two' || char(13) || 'parts' WHERE id = 3"},
      {"a paragraph separator",
       "UPDATE gl_tran SET description = 'P' || char(8233) || 'S' WHERE id = 7"},
      {"a line break", "UPDATE gl_tran SET description = 'L' || char(10) || 'B' WHERE id = 8"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sqlExec(c.change);
    ui::Window first;
    new bankreconClass(first.get());
    first->show();
    ui::type(first.get(), QStringLiteral("var_ac_code"), QStringLiteral("1200"));
    ui::type(first.get(), QStringLiteral("var_year"), QStringLiteral("2025"));
    ui::choose(first.get(), QStringLiteral("var_month"), QStringLiteral("02"));
    ui::type(first.get(), QStringLiteral("var_search"), QStringLiteral("280"));
    ui::click(first.get(), QStringLiteral("btn_search"));
    boxes.expectNone();
    auto *built = ui::find<QPlainTextEdit>(first.get(), QStringLiteral("txt_bill_area"));

    const std::string text = februaryFromTheLedger("280");
    ASSERT_GT(std::count(text.begin(), text.end(), '\n'), 256 + 11);
    ui::Window other;
    new bankreconClass(other.get());
    other->show();
    auto *whole = ui::find<QPlainTextEdit>(other.get(), QStringLiteral("txt_bill_area"));
    whole->setPlainText(QString::fromUtf8(text));

    EXPECT_EQ(built->toPlainText(), whole->toPlainText());
    EXPECT_EQ(built->blockCount(), whole->blockCount());
    const QTextDocument *a = built->document(), *b = whole->document();
    EXPECT_EQ(a->defaultFont(), b->defaultFont());
    EXPECT_EQ(a->documentMargin(), b->documentMargin());
    EXPECT_EQ(a->defaultTextOption().wrapMode(), b->defaultTextOption().wrapMode());
    EXPECT_EQ(a->isUndoRedoEnabled(), b->isUndoRedoEnabled());
    EXPECT_FALSE(a->isUndoAvailable());
    EXPECT_FALSE(a->isModified());
    EXPECT_EQ(built->textCursor().position(), 0);
    EXPECT_EQ(built->verticalScrollBar()->value(), 0);
    EXPECT_EQ(built->verticalScrollBar()->maximum(), whole->verticalScrollBar()->maximum());
    EXPECT_EQ(built->grab().toImage(), whole->grab().toImage());
    for (QPlainTextEdit *edited : {built, whole}) {
      edited->setFocus();
      edited->moveCursor(QTextCursor::End);
      QTest::keyClicks(edited, QStringLiteral("typed"));
      edited->undo();
    }
    EXPECT_EQ(built->toPlainText(), whole->toPlainText());
    EXPECT_EQ(built->grab().toImage(), whole->grab().toImage());

    // Typed over, the built statement is no longer the one shown: the next Search writes it.
    QTest::keyClicks(built, QStringLiteral("typed over"));
    ui::click(first.get(), QStringLiteral("btn_search"));
    EXPECT_EQ(built->toPlainText(), whole->toPlainText());
  }
}

// The Cancel of a first Search that lists a long grid leaves the area as it was, and the next
// Search builds the statement as ever.
TEST_F(Screen, CancelOfAFirstSearchLeavesTheAreaAndTheNextOneStates) {
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
          " INSERT INTO gl_tran (ac_id, date, amount, description)"
          " SELECT '1200', '20250220', '1.0', 'Many' FROM n");
  area->setPlainText(QStringLiteral("a note of my own"));
  boxes.cancelProgressAt(2048);
  fill(QStringLiteral("1200"), QStringLiteral("2025"), QStringLiteral("02"),
       QStringLiteral("3280"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, QStringLiteral("progress"));
  EXPECT_EQ(grid->records()->rowCount(), 0);
  EXPECT_EQ(area->toPlainText(), QStringLiteral("a note of my own"));

  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectNone();
  EXPECT_EQ(grid->records()->rowCount(), static_cast<int>(kFebGrid.size()) + 3000);
  EXPECT_EQ(area->toPlainText(), QString::fromUtf8(februaryFromTheLedger("3280")));
}

TEST_F(Screen, ToggleWithAnIncompleteFormSavesTheMarkAndKeepsTheGrid) {
  searchFeb();
  ui::type(window.get(), QStringLiteral("var_search"), QString());
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("3")));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Bank recon updated successfully"));
  EXPECT_EQ(shown[1].title, QStringLiteral("Error"));
  EXPECT_EQ(shown[1].text, QStringLiteral("Search input should be required"));
  EXPECT_EQ(sqlValue("SELECT txt1 FROM gl_tran WHERE id = 3"), "x");
  EXPECT_EQ(gridRows(), kFebGrid);
}

TEST_F(Screen, DoubleClickOnNoRowDoesNothingAndSpaceTogglesTheCurrentRow) {
  searchFeb();
  const SqlRows before = sqlRows("SELECT * FROM gl_tran ORDER BY id");
  const QPoint below(5, grid->viewport()->height() - 3);
  ASSERT_FALSE(grid->indexAt(below).isValid());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, below);
  boxes.expectNone();
  EXPECT_EQ(sqlRows("SELECT * FROM gl_tran ORDER BY id"), before);

  // A single click only selects.
  ui::clickRow(grid, rowOfId(QStringLiteral("3")));
  boxes.expectNone();
  EXPECT_EQ(sqlRows("SELECT * FROM gl_tran ORDER BY id"), before);

  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Space);
  boxes.expectOne(QStringLiteral("Success"), QStringLiteral("Bank recon updated successfully"));
  EXPECT_EQ(sqlValue("SELECT txt1 FROM gl_tran WHERE id = 3"), "x");
}

TEST_F(Screen, ALineGoneSinceTheSearchIsReported) {
  searchFeb();
  sqlExec("DELETE FROM gl_tran WHERE id = 3");
  ui::doubleClickRow(grid, rowOfId(QStringLiteral("3")));
  boxes.expectOne(QStringLiteral("Error"),
                  QStringLiteral("Error due to : line 3 is no longer in the ledger"));
  EXPECT_EQ(sqlValue("SELECT COUNT(*) FROM gl_tran WHERE id = 3"), "0");
}

TEST_F(Screen, ADatabaseFailureIsReportedAndSearchGoesOn) {
  searchFeb();
  sqlExec("ALTER TABLE gl_tran RENAME TO gl_tran_old");
  ui::click(window.get(), QStringLiteral("btn_search"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Error due to : no such table: gl_tran"));
  EXPECT_EQ(shown[1].text, QStringLiteral("Error due to : no such table: gl_tran"));
  EXPECT_EQ(grid->records()->rowCount(), 0);
  // The head was written before the book balance failed.
  EXPECT_EQ(area->toPlainText(),
            QString::fromUtf8(bankrecon::statementHead({.monthEnd = "20250228",
                                                        .accountName = "Cash at Bank",
                                                        .bankBalance = "280",
                                                        .bookBalance = Decimal(),
                                                        .outstanding = {}})));
}

// The statement is written line by line: an amount that does not read stops it there, and the
// area shows what was written up to that line beside the report.
TEST_F(Screen, AnAmountThatDoesNotReadStopsTheStatementWithTheLinesBeforeIt) {
  sqlExec("INSERT INTO gl_tran (id, ac_id, date, amount, description) VALUES"
          " (10, '1200', '20250215', '12abc', 'Typed by hand')");
  searchFeb();
  boxes.expectOne(QStringLiteral("Error"),
                  QStringLiteral("Error due to : the amount \"12abc\" of line 10 is not a number"));
  const QString text = area->toPlainText();
  const qsizetype cut = QString::fromUtf8(kFebStatement).indexOf(QStringLiteral("\nBook Balance"));
  EXPECT_EQ(text, QString::fromUtf8(kFebStatement).left(cut));
}

// A long bank grid is read under the progress dialog; its Cancel ends the Search with the grid,
// the fields and the statement as they were.
TEST_F(Screen, CancelOfALongListingLeavesTheGridAndTheStatementAsTheyWere) {
  searchFeb();
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
          " INSERT INTO gl_tran (ac_id, date, amount, description)"
          " SELECT '1200', '20250220', '1.0', 'Many' FROM n");
  boxes.cancelProgressAt(2048);
  ui::type(window.get(), QStringLiteral("var_search"), QStringLiteral("3280"));
  ui::click(window.get(), QStringLiteral("btn_search"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, QStringLiteral("progress"));
  EXPECT_EQ(gridRows(), kFebGrid);
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("135.5"));
  EXPECT_EQ(area->toPlainText(), QString::fromUtf8(kFebStatement));

  ui::click(window.get(), QStringLiteral("btn_search"));
  boxes.expectNone();
  EXPECT_EQ(grid->records()->rowCount(), static_cast<int>(kFebGrid.size()) + 3000);
  EXPECT_EQ(field("var_bookbal"), QStringLiteral("3135.5"));
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  return f.readAll();
}

TEST_F(Screen, SaveWritesTheWholeTextAndOneLineBreak) {
  const QString path = dir.file(QStringLiteral("statement.txt"));
  boxes.answerSave(path);
  ui::click(window.get(), QStringLiteral("btn_save"));
  std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, QStringLiteral("save"));
  EXPECT_EQ(shown[0].save.defaultSuffix, QStringLiteral("txt"));
  EXPECT_EQ(shown[0].save.filters,
            (QStringList{QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")}));
  EXPECT_EQ(fileBytes(path), QByteArray("\n")) << "before any Search";
  EXPECT_EQ(status->text(), QStringLiteral("File saved: ") + path);

  searchFeb();
  area->moveCursor(QTextCursor::End);
  area->insertPlainText(QStringLiteral("Checked by: Ana"));
  boxes.answerSave(path);
  ui::click(window.get(), QStringLiteral("btn_save"));
  EXPECT_EQ(boxes.take().size(), 1u);
  EXPECT_EQ(fileBytes(path), QByteArray(kFebStatement) + QByteArray("Checked by: Ana\n"));
  EXPECT_EQ(status->text(), QStringLiteral("File saved: ") + path);
}

TEST_F(Screen, SaveCancelled) {
  boxes.answerSave(QString());
  ui::click(window.get(), QStringLiteral("btn_save"));
  EXPECT_EQ(boxes.take().size(), 1u);
  EXPECT_EQ(status->text(), QStringLiteral("Save operation cancelled"));
}

// A statement that cannot be written in full says why, keeps the earlier statement of that name
// byte for byte, leaves no temporary file beside it and no earlier "File saved" line on screen.
TEST_F(Screen, SaveThatFailsKeepsTheEarlierStatement) {
  const QByteArray earlier(1800, 'e');
  const auto writeEarlier = [&](const QString &path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size();
  };
  std::optional<Tmpfs> disk;
  std::optional<FileSizeLimit> limit;
  const struct {
    const char *what;
    QString path;
    const char *reason;
    std::function<bool()> fault; // false: this fault cannot be made here
  } cases[] = {
      {"a folder that does not exist", dir.file(QStringLiteral("no such folder/statement.txt")),
       "No such file or directory", [] { return true; }},
      {"a file size limit", dir.file(QStringLiteral("quota/statement.txt")), "File too large",
       [&] {
         if (!writeEarlier(dir.file(QStringLiteral("quota/statement.txt"))))
           return false;
         limit.emplace(1024);
         return true;
       }},
      {"a full disk", dir.file(QStringLiteral("full/statement.txt")), "No space left on device",
       [&] {
         disk.emplace(dir.file(QStringLiteral("full")));
         if (!disk->mounted() || !writeEarlier(dir.file(QStringLiteral("full/statement.txt"))))
           return false;
         disk->fill();
         return true;
       }},
  };
  // Longer than the limit, and short enough for a buffered writer to fail only at its flush.
  area->setPlainText(QString(3000, QLatin1Char('s')));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = QFileInfo(c.path).path();
    if (!c.fault())
      continue;
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);

    status->setText(QStringLiteral("File saved: /earlier.txt"));
    boxes.answerSave(c.path);
    ui::click(window.get(), QStringLiteral("btn_save"));
    limit.reset();
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, QStringLiteral("Error"));
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("Error due to : ")));
    EXPECT_TRUE(shown[1].text.contains(QLatin1String(c.reason))) << shown[1].text.toStdString();
    EXPECT_EQ(status->text().toStdString(), "");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before);
    if (QFile::exists(c.path)) {
      EXPECT_EQ(fileBytes(c.path), earlier);
    }
  }
}

} // namespace
