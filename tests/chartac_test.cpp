// The chart of accounts screen: list, add, update, delete, clear, search and row click.
#include "chartac.h"

#include "accounts.h"
#include "db.h"
#include "grid.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

const QString kSave = QStringLiteral("btn_add");
const QString kUpdate = QStringLiteral("btn_update");
const QString kDelete = QStringLiteral("btn_delete");
const QString kClear = QStringLiteral("btn_clear");
const QString kSearch = QStringLiteral("btn_search");
const QString kError = QStringLiteral("Error");
const QString kSuccess = QStringLiteral("Success");

/// The chart rows whose code is exactly `code`: id, ac_id, ac_name, ac_type, statement_type.
SqlRows accountsWithCode(const std::string &code) {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "SELECT id, ac_id, ac_name, ac_type, statement_type FROM chartac"
                          " WHERE ac_id = ? ORDER BY id");
  q.bind(1, code);
  SqlRows rows;
  while (q.executeStep()) {
    std::vector<std::string> row;
    row.reserve(5);
    for (int i = 0; i < 5; ++i)
      row.push_back(q.getColumn(i).isNull() ? "<NULL>" : q.getColumn(i).getString());
    rows.push_back(row);
  }
  return rows;
}

SqlRows wholeChart() { return sqlRows("SELECT * FROM chartac ORDER BY id"); }

class Chartac : public ::testing::Test {
protected:
  void open() { screen = new chartacClass(window.get()); }

  RecordGrid *grid() const { return ui::find<RecordGrid>(window.get(), "ChartacTable"); }
  QWidget *w() const { return window.get(); }

  void fill(const QString &code, const QString &name, const QString &type,
            const QString &statement) {
    ui::type(w(), "var_code", code);
    ui::type(w(), "var_acname", name);
    ui::choose(w(), "var_actype", type);
    ui::choose(w(), "var_stmttype", statement);
  }
  QStringList form() const {
    return {ui::text(w(), "var_code"), ui::text(w(), "var_acname"), ui::chosen(w(), "var_actype"),
            ui::chosen(w(), "var_stmttype")};
  }
  /// "adding" (Save only), "editing" (Update and Delete only) or the three states spelt out.
  std::string mode() const {
    const bool s = ui::enabled(w(), kSave), u = ui::enabled(w(), kUpdate),
               d = ui::enabled(w(), kDelete);
    if (s && !u && !d)
      return "adding";
    if (!s && u && d)
      return "editing";
    return std::string("save ") + (s ? "on" : "off") + ", update " + (u ? "on" : "off") +
           ", delete " + (d ? "on" : "off");
  }
  int rowOf(const QString &code) const {
    for (int r = 0; r < grid()->records()->rowCount(); ++r)
      if (grid()->records()->text(r, 1) == code)
        return r;
    ADD_FAILURE() << "no grid row for code " << code.toStdString();
    return -1;
  }
  void clickCode(const QString &code) { ui::clickRow(grid(), rowOf(code)); }
  QStringList codes() const {
    QStringList out;
    for (const QStringList &r : ui::rows(grid()))
      out << r[1];
    return out;
  }
  void search(const QString &by, const QString &text) {
    ui::choose(w(), "var_searchby", by);
    ui::type(w(), "var_searchtxt", text);
    ui::click(w(), kSearch);
  }

  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  chartacClass *screen = nullptr;
};

TEST_F(Chartac, OpensOnTheWholeChartInKeyOrder) {
  open();
  boxes.expectNone();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Brenvik Account"));
  EXPECT_EQ(window->size(), QSize(1040, 500));
  EXPECT_EQ(window->pos(), QPoint(220, 130));
  EXPECT_TRUE(window->findChild<QLabel *>("titleBar"));
  EXPECT_EQ(ui::find<QLabel>(w(), "titleBar")->text(), QStringLiteral("Chart of Account"));

  QStringList headings;
  for (int c = 0; c < grid()->model()->columnCount(); ++c)
    headings << grid()->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headings, (QStringList{"ID", "A/c Code", "Name", "A/c Type", "Statement Type"}));
  ASSERT_EQ(grid()->records()->rowCount(), 24);
  EXPECT_EQ(ui::row(grid(), 0),
            (QStringList{"1", "1100", "Cash on Hand", "Current Assets", "Balance Sheet"}));
  EXPECT_EQ(ui::row(grid(), 23),
            (QStringList{"24", "2200", "Accruals", "Current Liabilities", "Balance Sheet"}));

  EXPECT_EQ(mode(), "adding");
  EXPECT_TRUE(ui::enabled(w(), kClear));
  EXPECT_TRUE(ui::enabled(w(), kSearch));
  EXPECT_EQ(form(), (QStringList{"", "", "Select", "Select"}));
  auto *types = ui::find<QComboBox>(w(), "var_actype");
  QStringList typeChoices;
  for (int i = 0; i < types->count(); ++i)
    typeChoices << types->itemText(i);
  EXPECT_EQ(typeChoices,
            (QStringList{"Select", "Current Assets", "Account Receivables", "Other Debtors",
                         "Non Current Assets", "Current Liabilities", "Account Payables",
                         "Other Creditors", "Non Current Liabilities", "Equity", "Income",
                         "Cost of Good Sold", "Expense"}));
  auto *statements = ui::find<QComboBox>(w(), "var_stmttype");
  EXPECT_EQ(statements->count(), 3);
  EXPECT_EQ(statements->itemText(1), QStringLiteral("Balance Sheet"));
  EXPECT_EQ(statements->itemText(2), QStringLiteral("Income Statement"));
  auto *searchBy = ui::find<QComboBox>(w(), "var_searchby");
  EXPECT_EQ(searchBy->count(), 4);
  EXPECT_EQ(searchBy->currentText(), QStringLiteral("Select"));
  EXPECT_EQ(searchBy->itemText(3), QStringLiteral("ac_type"));
}

TEST_F(Chartac, KeyboardReachesEveryControlInReadingOrder) {
  open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTRY_VERIFY(QApplication::focusWidget() != nullptr);
  QStringList order{QApplication::focusWidget()->objectName()};
  for (int i = 0; i < 10; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *f = QApplication::focusWidget();
    order << (f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className())
                                        : f->objectName());
  }
  // Update and Delete are disabled on opening, so Tab passes over them; Tab leaves the grid.
  EXPECT_EQ(order.join(", ").toStdString(),
            "var_searchby, var_searchtxt, btn_search, var_code, var_acname, var_actype, "
            "var_stmttype, btn_add, btn_clear, ChartacTable, var_searchby");

  for (const auto &[field, caption] : {std::pair{"var_code", "A/c Code"},
                                       {"var_acname", "Name"},
                                       {"var_actype", "A/c Type"},
                                       {"var_stmttype", "Statement Type"},
                                       {"var_searchby", "Search By"},
                                       {"var_searchtxt", "Search Text"}}) {
    SCOPED_TRACE(field);
    QWidget *f = ui::find<QWidget>(w(), field);
    EXPECT_EQ(f->accessibleName(), QString::fromLatin1(caption));
    bool hasBuddy = false;
    for (QLabel *l : window->findChildren<QLabel *>())
      hasBuddy |= l->buddy() == f && l->text() == QString::fromLatin1(caption);
    EXPECT_TRUE(hasBuddy);
  }

  // Enter on a grid row is a row click; Enter in the search text is Search.
  grid()->setFocus();
  grid()->setCurrentIndex(grid()->model()->index(rowOf("6000"), 0));
  QTest::keyClick(grid(), Qt::Key_Return);
  EXPECT_EQ(form(),
            (QStringList{"6000", "Printing & Stationeries", "Expense", "Income Statement"}));
  EXPECT_EQ(mode(), "editing");
  ui::choose(w(), "var_searchby", "ac_name");
  ui::type(w(), "var_searchtxt", "bank");
  QTest::keyClick(ui::find<QLineEdit>(w(), "var_searchtxt"), Qt::Key_Return);
  EXPECT_EQ(codes(), (QStringList{"1200", "2100"}));
  boxes.expectNone();
}

TEST_F(Chartac, SaveAddsTheAccountOnceAndKeepsTheForm) {
  open();
  fill("7000", "Bank Charges", "Expense", "Income Statement");
  ui::click(w(), kSave);
  boxes.expectOne(kSuccess, "Account Added Successfully");
  EXPECT_EQ(accountsWithCode("7000"),
            (SqlRows{{"25", "7000", "Bank Charges", "Expense", "Income Statement"}}));
  EXPECT_EQ(sqlValue("SELECT COUNT(*) FROM chartac WHERE trial_balance IS NOT NULL OR txt1 IS "
                     "NOT NULL OR txt9 IS NOT NULL"),
            "0");
  ASSERT_EQ(grid()->records()->rowCount(), 25);
  EXPECT_EQ(ui::row(grid(), 24),
            (QStringList{"25", "7000", "Bank Charges", "Expense", "Income Statement"}));
  EXPECT_EQ(form(), (QStringList{"7000", "Bank Charges", "Expense", "Income Statement"}));
  EXPECT_EQ(mode(), "adding");

  ui::click(w(), kSave);
  boxes.expectOne(kError, "This A/c Code already assigned, try different code");
  EXPECT_EQ(accountsWithCode("7000").size(), 1u);

  // Name is not required.
  fill("7100", "", "Other Creditors", "Balance Sheet");
  ui::click(w(), kSave);
  boxes.expectOne(kSuccess, "Account Added Successfully");
  EXPECT_EQ(accountsWithCode("7100"),
            (SqlRows{{"26", "7100", "", "Other Creditors", "Balance Sheet"}}));
}

TEST_F(Chartac, CodesAreExactCaseSensitiveText) {
  open();
  // Each of these differs from a seeded code or from the one before it only by blanks, case
  // or a leading zero, and is therefore an account of its own.
  for (const QString &code :
       {QStringLiteral("1100 "), QStringLiteral(" 1100"), QStringLiteral("01100"),
        QStringLiteral("ab1"), QStringLiteral("AB1"), QStringLiteral(" ")}) {
    SCOPED_TRACE(code.toStdString());
    fill(code, "Extra", "Equity", "Balance Sheet");
    ui::click(w(), kSave);
    boxes.expectOne(kSuccess, "Account Added Successfully");
    EXPECT_EQ(accountsWithCode(code.toStdString()).size(), 1u);
  }
  EXPECT_EQ(accountsWithCode("1100").size(), 1u);
  fill("AB1", "Again", "Equity", "Balance Sheet");
  ui::click(w(), kSave);
  boxes.expectOne(kError, "This A/c Code already assigned, try different code");

  // A row click copies the code with its blanks and leading zero.
  for (const QString &code : {QStringLiteral(" 1100"), QStringLiteral("01100")}) {
    ui::click(w(), kClear);
    clickCode(code);
    EXPECT_EQ(ui::text(w(), "var_code"), code);
  }
  // Update and Delete address the code exactly: "1100 " is not "1100".
  ui::click(w(), kClear);
  clickCode("1100 ");
  ui::type(w(), "var_acname", "Petty Cash");
  ui::click(w(), kUpdate);
  boxes.expectOne(kSuccess, "Account Updated Successfully");
  EXPECT_EQ(accountsWithCode("1100")[0][2], "Cash on Hand");
  EXPECT_EQ(accountsWithCode("1100 ")[0][2], "Petty Cash");
}

TEST_F(Chartac, SaveAndUpdateRequireCodeAndBothTypes) {
  open();
  const struct {
    const char *code, *type, *statement;
  } cases[] = {{"", "Equity", "Balance Sheet"},
               {"8000", "Select", "Balance Sheet"},
               {"8000", "Equity", "Select"},
               {"", "Select", "Select"}};
  const SqlRows before = wholeChart();
  for (const QString &button : {kSave, kUpdate}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(button.toStdString() + " '" + c.code + "' " + c.type + " " + c.statement);
      ui::click(w(), kClear);
      if (button == kUpdate)
        clickCode("3000");
      fill(c.code, "Name", c.type, c.statement);
      const std::string modeBefore = mode();
      ui::click(w(), button);
      boxes.expectOne(kError, "All fields must be required");
      EXPECT_EQ(mode(), modeBefore);
      EXPECT_EQ(form(), (QStringList{c.code, "Name", c.type, c.statement}));
    }
  }
  EXPECT_EQ(wholeChart(), before);
}

TEST_F(Chartac, RowClickFillsTheFormAndUpdateAddressesTheCodeInTheField) {
  open();
  clickCode("6000");
  EXPECT_EQ(form(),
            (QStringList{"6000", "Printing & Stationeries", "Expense", "Income Statement"}));
  EXPECT_EQ(mode(), "editing");
  EXPECT_TRUE(ui::enabled(w(), kClear));

  // A code no account has: refused, nothing written, still editing.
  const SqlRows before = wholeChart();
  ui::type(w(), "var_code", "9999");
  ui::click(w(), kUpdate);
  boxes.expectOne(kError, "Invalid Account Code");
  EXPECT_EQ(wholeChart(), before);
  EXPECT_EQ(mode(), "editing");

  // Another existing code: that account takes the form, the clicked one stays as it was.
  ui::type(w(), "var_code", "6200");
  ui::type(w(), "var_acname", "Wages");
  ui::choose(w(), "var_actype", "Cost of Good Sold");
  ui::click(w(), kUpdate);
  boxes.expectOne(kSuccess, "Account Updated Successfully");
  EXPECT_EQ(accountsWithCode("6200"),
            (SqlRows{{"17", "6200", "Wages", "Cost of Good Sold", "Income Statement"}}));
  EXPECT_EQ(accountsWithCode("6000"),
            (SqlRows{{"16", "6000", "Printing & Stationeries", "Expense", "Income Statement"}}));
  EXPECT_EQ(ui::row(grid(), rowOf("6200")),
            (QStringList{"17", "6200", "Wages", "Cost of Good Sold", "Income Statement"}));
  EXPECT_EQ(form(), (QStringList{"6200", "Wages", "Cost of Good Sold", "Income Statement"}));
  EXPECT_EQ(mode(), "adding");

  // A stored type the drop-down does not offer shows as "Select", so Update asks for one.
  sqlExec("UPDATE chartac SET ac_type = 'Misc', ac_name = NULL WHERE ac_id = '3200'");
  ui::click(w(), kClear);
  clickCode("3200");
  EXPECT_EQ(form(), (QStringList{"3200", "", "Select", "Balance Sheet"}));

  // Below the last row nothing happens.
  search("ac_id", "32");
  ui::type(w(), "var_code", "typed");
  ui::clickBelowRows(grid());
  EXPECT_EQ(ui::text(w(), "var_code"), QStringLiteral("typed"));
  EXPECT_EQ(mode(), "editing");
}

TEST_F(Chartac, DeleteAsksFirstThenGuardsTheLedgerAfresh) {
  open();
  ui::click(w(), kDelete); // disabled on opening: nothing happens
  boxes.expectNone();

  clickCode("6530");
  ui::type(w(), "var_code", "");
  ui::click(w(), kDelete);
  boxes.expectOne(kError, "A/c Code must be required");
  ui::type(w(), "var_code", "6530 ");
  ui::click(w(), kDelete);
  boxes.expectOne(kError, "Invalid A/c Code");

  // No: nothing happens, not even the guard.
  sqlExec("INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES ('6530', 'Insurance', "
          "'20250110', '50.0')");
  ui::type(w(), "var_code", "6530");
  boxes.answerConfirm(false);
  ui::click(w(), kDelete);
  boxes.expectOne(QStringLiteral("Confirm"), "Do you really want to delete?");

  // Yes on an account that a line posted after opening carries: refused, all stays.
  boxes.answerConfirm(true);
  ui::click(w(), kDelete);
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, QStringLiteral("confirm"));
  EXPECT_EQ(shown[1].title, kError);
  EXPECT_EQ(shown[1].text, QStringLiteral("Gl transactions exited, can not delete"));
  EXPECT_EQ(accountsWithCode("6530").size(), 1u);
  EXPECT_EQ(form(), (QStringList{"6530", "Insurance", "Expense", "Income Statement"}));
  EXPECT_EQ(mode(), "editing");

  // Once the line is gone the same press deletes.
  sqlExec("DELETE FROM gl_tran");
  ui::type(w(), "var_searchtxt", "left over");
  boxes.answerConfirm(true);
  ui::click(w(), kDelete);
  const std::vector<Box> done = boxes.take();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].kind, QStringLiteral("info"));
  EXPECT_EQ(done[1].title, QStringLiteral("Delete"));
  EXPECT_EQ(done[1].text, QStringLiteral("Account Deleted Successfully"));
  EXPECT_TRUE(accountsWithCode("6530").empty());
  EXPECT_EQ(grid()->records()->rowCount(), 23);
  EXPECT_FALSE(codes().contains("6530"));
  EXPECT_EQ(form(), (QStringList{"", "", "Select", "Select"}));
  EXPECT_EQ(ui::text(w(), "var_searchtxt"), QString());
  EXPECT_EQ(ui::chosen(w(), "var_searchby"), QStringLiteral("Select"));
  EXPECT_EQ(mode(), "adding");
}

TEST_F(Chartac, DeleteOfAnAccountRemovedWhileTheQuestionWasOpenIsNotASuccess) {
  open();
  clickCode("6520");
  boxes.answerConfirm(true);
  // Another window deletes the account between the lookup and the answer.
  struct Deleting : dialogs::Dialogs {
    DialogRecorder *inner;
    void error(QWidget *p, const QString &t) override { inner->error(p, t); }
    void info(QWidget *p, const QString &ti, const QString &t) override { inner->info(p, ti, t); }
    bool confirm(QWidget *p, const QString &t) override {
      sqlExec("DELETE FROM chartac WHERE ac_id = '6520'");
      return inner->confirm(p, t);
    }
    QString saveFileName(QWidget *p, const dialogs::SaveRequest &r) override {
      return inner->saveFileName(p, r);
    }
  } deleting;
  deleting.inner = &boxes;
  {
    dialogs::ScopedDialogs guard(&deleting);
    ui::click(w(), kDelete);
  }
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, kError);
  EXPECT_EQ(shown[1].text, QStringLiteral("Invalid A/c Code"));
  EXPECT_EQ(mode(), "editing");
}

// Window B changes an account that window A shows; A's Update and Delete, from its old row, are
// both refused in words for this screen, and B's change stays. After a fresh list, A's Delete
// goes through.
TEST_F(Chartac, UpdateAndDeleteOfAnAccountChangedInAnotherWindowAreRefused) {
  open();
  ui::Window other;
  new chartacClass(other.get());
  clickCode("6530");
  ui::clickRow(ui::find<RecordGrid>(other.get(), "ChartacTable"), rowOf("6530"));
  ui::choose(other.get(), "var_actype", "Current Assets");
  ui::choose(other.get(), "var_stmttype", "Balance Sheet");
  ui::click(other.get(), kUpdate);
  boxes.expectOne(kSuccess, "Account Updated Successfully");
  const SqlRows changed = accountsWithCode("6530");

  const struct {
    QString press;
    QString refusal;
  } presses[] = {
      {kUpdate, "This record was changed elsewhere since it was shown here, so nothing was saved. "
                "Search again and pick the record before you change it."},
      {kDelete, "This record was changed elsewhere since it was shown here, so nothing was "
                "deleted. Search again and pick the record before you delete it."},
  };
  for (const auto &p : presses) {
    SCOPED_TRACE(p.press.toStdString());
    if (p.press == kDelete)
      boxes.answerConfirm(true);
    ui::click(w(), p.press);
    const std::vector<Box> shown = boxes.take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, kError);
    EXPECT_EQ(shown.back().window, w());
    EXPECT_EQ(shown.back().text, p.refusal);
    EXPECT_EQ(accountsWithCode("6530"), changed);
    EXPECT_EQ(mode(), "editing");
  }

  ui::click(w(), kClear);
  clickCode("6530");
  boxes.answerConfirm(true);
  ui::click(w(), kDelete);
  const std::vector<Box> done = boxes.take();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].text, QStringLiteral("Account Deleted Successfully"));
  EXPECT_TRUE(accountsWithCode("6530").empty());
}

TEST_F(Chartac, SearchRefusalsComeInOrderAndLeaveEverythingElse) {
  open();
  clickCode("1200");
  const QStringList formBefore = form();
  ui::click(w(), kSearch);
  boxes.expectOne(kError, "Select Search by option");
  ui::type(w(), "var_searchtxt", "1");
  ui::click(w(), kSearch);
  boxes.expectOne(kError, "Select Search by option");
  search("ac_id", "");
  boxes.expectOne(kError, "Search input should be required");

  search("ac_id", "1");
  boxes.expectNone();
  EXPECT_EQ(codes(), (QStringList{"1100", "1200", "1300", "1400", "1500", "1510", "1600", "2100",
                                  "3100", "4100", "6510"}));
  search("ac_type", "assets");
  EXPECT_EQ(codes(), (QStringList{"1100", "1200", "1300", "1500", "1510", "1600"}));
  search("ac_name", "zzz");
  boxes.expectOne(kError, "No record found");
  EXPECT_EQ(codes(), (QStringList{"1100", "1200", "1300", "1500", "1510", "1600"}));
  EXPECT_EQ(form(), formBefore);
  EXPECT_EQ(mode(), "editing");

  // Clear brings the whole chart back.
  ui::click(w(), kClear);
  EXPECT_EQ(grid()->records()->rowCount(), 24);
  EXPECT_EQ(mode(), "adding");
}

TEST_F(Chartac, TextsAreStoredAndSearchedAsData) {
  open();
  const QString longName = QString(40000, QLatin1Char('x')) + QStringLiteral("end");
  const struct {
    QString code, name;
  } accounts[] = {
      {"Q1", "O'Brien's \"Fund\""},
      {"'; DROP TABLE chartac; --", "x -- y"},
      {"P1", "100% owned"},
      {"U1", "a_b"},
      {"U2", "axb"},
      {QStringLiteral("Ä1"), QStringLiteral("Café Ünïcödé 東京")},
      {"L1", longName},
  };
  for (const auto &a : accounts) {
    SCOPED_TRACE(a.code.toStdString());
    fill(a.code, a.name, "Equity", "Balance Sheet");
    ui::click(w(), kSave);
    boxes.expectOne(kSuccess, "Account Added Successfully");
    const SqlRows stored = accountsWithCode(a.code.toStdString());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][2], a.name.toStdString());
  }
  EXPECT_EQ(sqlValue("SELECT COUNT(*) FROM chartac"), "31");

  // A row click brings the long name back whole.
  ui::click(w(), kClear);
  clickCode("L1");
  EXPECT_EQ(ui::text(w(), "var_acname"), longName);
  ui::click(w(), kClear);

  const struct {
    const char *by;
    QString text;
    QStringList codes;
  } searches[] = {
      {"ac_name", "'", {"Q1"}},
      {"ac_name", "\"fund\"", {"Q1"}},
      {"ac_name", "--", {"'; DROP TABLE chartac; --"}},
      {"ac_id", "' OR '1'='1", {}},
      {"ac_id", "drop table", {"'; DROP TABLE chartac; --"}},
      {"ac_name", QStringLiteral("東京"), {QStringLiteral("Ä1")}},
      {"ac_name", QStringLiteral("café"), {QStringLiteral("Ä1")}},
      {"ac_name", QStringLiteral("CAFÉ"), {}}, // only ASCII letters ignore case
      {"ac_name", "a_b", {"U1", "U2"}},        // "_" is any one character
      {"ac_name", "100%owned", {"P1"}},        // "%" is any run of characters
      {"ac_name", longName.right(200), {"L1"}},
  };
  for (const auto &s : searches) {
    SCOPED_TRACE(std::string(s.by) + " " + s.text.left(40).toStdString());
    ui::click(w(), kClear);
    search(s.by, s.text);
    if (s.codes.isEmpty()) {
      boxes.expectOne(kError, "No record found");
      EXPECT_EQ(grid()->records()->rowCount(), 31);
    } else {
      boxes.expectNone();
      EXPECT_EQ(codes(), s.codes);
    }
  }
}

// The search column becomes part of the statement: only the chart's own searchable names reach
// it, whatever a caller passes.
TEST_F(Chartac, ASearchColumnNotOfTheChartIsRefusedBeforeItReachesTheStatement) {
  for (const char *column : {"ac_name LIKE '%' OR 1 = 1 OR ac_name", "id", "AC_NAME", ""}) {
    SCOPED_TRACE(column);
    RecordTable rows;
    EXPECT_THROW(
        db::read([&](SQLite::Database &conn) { accounts::search(conn, column, "Cash", rows); }),
        std::invalid_argument);
    EXPECT_EQ(rows.rowCount(), 0u);
  }
  RecordTable rows;
  db::read([&](SQLite::Database &conn) { accounts::search(conn, "ac_name", "Cash", rows); });
  EXPECT_GT(rows.rowCount(), 0u);
}

class ChartacFailure : public Chartac {};

TEST_F(ChartacFailure, MissingTableOpensEmptyWithTheEngineMessage) {
  sqlExec("DROP TABLE chartac");
  open();
  boxes.expectOne(kError, "Error due to : no such table: chartac");
  EXPECT_EQ(grid()->records()->rowCount(), 0);
  EXPECT_EQ(mode(), "adding");
}

TEST_F(ChartacFailure, EveryOperationLeavesFormGridAndButtonsAsTheyWere) {
  open();
  const auto rowsBefore = ui::rows(grid());
  const QString dropped = QStringLiteral("Error due to : no such table: chartac");

  // Adding: Save fails.
  fill("7000", "Bank Charges", "Expense", "Income Statement");
  sqlExec("ALTER TABLE chartac RENAME TO chartac_away");
  ui::click(w(), kSave);
  boxes.expectOne(kError, dropped);
  EXPECT_EQ(form(), (QStringList{"7000", "Bank Charges", "Expense", "Income Statement"}));
  EXPECT_EQ(mode(), "adding");
  EXPECT_EQ(ui::rows(grid()), rowsBefore);

  // Editing: Update, Delete, Clear and Search fail.
  sqlExec("ALTER TABLE chartac_away RENAME TO chartac");
  clickCode("6300");
  ui::type(w(), "var_acname", "Power");
  ui::choose(w(), "var_searchby", "ac_name");
  ui::type(w(), "var_searchtxt", "o");
  sqlExec("ALTER TABLE chartac RENAME TO chartac_away");
  const QStringList editing{"6300", "Power", "Expense", "Income Statement"};
  for (const QString &button : {kUpdate, kDelete, kClear, kSearch}) {
    SCOPED_TRACE(button.toStdString());
    ui::click(w(), button);
    boxes.expectOne(kError, dropped);
    EXPECT_EQ(form(), editing);
    EXPECT_EQ(ui::text(w(), "var_searchtxt"), QStringLiteral("o"));
    EXPECT_EQ(ui::chosen(w(), "var_searchby"), QStringLiteral("ac_name"));
    EXPECT_EQ(mode(), "editing");
    EXPECT_EQ(ui::rows(grid()), rowsBefore);
  }
  sqlExec("ALTER TABLE chartac_away RENAME TO chartac");
  EXPECT_EQ(accountsWithCode("6300")[0][2], "Utility Bills");
  EXPECT_TRUE(accountsWithCode("7000").empty());

  // The ledger missing: the guard fails after Yes and the account stays.
  sqlExec("DROP TABLE gl_tran");
  boxes.answerConfirm(true);
  ui::click(w(), kDelete);
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, QStringLiteral("Error due to : no such table: gl_tran"));
  EXPECT_EQ(accountsWithCode("6300").size(), 1u);
  EXPECT_EQ(mode(), "editing");
}

} // namespace
