#include "account.h"

#include "calculator.h"
#include "db.h"
#include "frame.h"
#include "grid.h"
#include "journal.h"
#include "recorder.h"
#include "schema.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

/// What the user types into the journal form.
struct Entry {
  QString master = QStringLiteral("Select");
  QString year = QStringLiteral("2024");
  QString month = QStringLiteral("03");
  QString day = QStringLiteral("15");
  QString code = QStringLiteral("6300");
  QString name = QStringLiteral("Utility Bills");
  QString jrno = QStringLiteral("J1");
  QString desc = QStringLiteral("Power");
  QString amount = QStringLiteral("80");
};

const char *kLineColumns =
    "SELECT ac_id, ac_name, year, month, day, date, jr_no, amount, description FROM gl_tran"
    " ORDER BY id";

class JournalScreen : public ::testing::Test {
protected:
  void SetUp() override { open(); }

  void open() {
    screen = std::make_unique<ui::Window>();
    journal = new accountClass(screen->get());
    (*screen)->show();
    ui::settle();
  }

  QWidget *w() const { return screen->get(); }
  RecordGrid *grid(const char *name) const { return ui::find<RecordGrid>(w(), name); }
  RecordGrid *lines() const { return grid("TransactionTable"); }
  RecordGrid *picker() const { return grid("AccountTable"); }
  RecordGrid *unbalanced() const { return grid("UnbalanceTable"); }
  QString balance() const { return ui::find<QLabel>(w(), "lbl_balance")->text(); }

  void fill(const Entry &e) {
    ui::choose(w(), "var_masterac", e.master);
    ui::type(w(), "var_year", e.year);
    ui::choose(w(), "var_month", e.month);
    ui::choose(w(), "var_day", e.day);
    ui::type(w(), "var_ac_code", e.code);
    ui::type(w(), "var_ac_name", e.name);
    ui::type(w(), "var_jrno", e.jrno);
    ui::type(w(), "var_desc", e.desc);
    ui::type(w(), "var_amount", e.amount);
  }

  void save(const Entry &e) {
    fill(e);
    ui::click(w(), "btn_add");
  }

  /// {Save, Update, Delete} enabled.
  std::vector<bool> buttons() const {
    return {ui::enabled(w(), "btn_add"), ui::enabled(w(), "btn_update"),
            ui::enabled(w(), "btn_delete")};
  }
  const std::vector<bool> adding{true, false, false};
  const std::vector<bool> editing{false, true, true};

  /// The list row whose ID is `id`, or -1.
  int rowOf(const std::string &id) const {
    for (int r = 0; r < lines()->records()->rowCount(); ++r)
      if (lines()->records()->text(r, 0).toStdString() == id)
        return r;
    return -1;
  }

  TempWorkdir dir;
  DialogRecorder boxes;
  std::unique_ptr<ui::Window> screen;
  accountClass *journal = nullptr;
};

/// Inserts lines directly: {date, amount} each, account 1100.
void insertLines(std::initializer_list<std::pair<const char *, const char *>> lines) {
  std::string sql;
  for (const auto &[date, amount] : lines)
    sql += std::string("INSERT INTO gl_tran (ac_id, ac_name, date, jr_no, amount, description)"
                       " VALUES ('1100', 'Cash on Hand', '") +
           date + "', 'J', '" + amount + "', 'seeded');";
  sqlExec(sql);
}

} // namespace

TEST_F(JournalScreen, OpensWithEmptyFormAllAccountsAndOnlySaveEnabled) {
  boxes.expectNone();
  EXPECT_EQ(w()->windowTitle(), "Brenvik Account");
  EXPECT_EQ(ui::find<QLabel>(w(), "lbl_title")->text(), "Brenvik Account");
  EXPECT_TRUE(ui::find<QLabel>(w(), "lbl_clock")
                  ->text()
                  .startsWith("Welcome to Brenvik Account\tVersion 10\t\t Date: "));
  EXPECT_TRUE(
      ui::find<QLabel>(w(), "lbl_footer")->text().contains("For any Technical Issue contact: "));
  EXPECT_NE(w()->findChild<CalculatorPad *>(), nullptr);

  EXPECT_EQ(buttons(), adding);
  EXPECT_TRUE(ui::enabled(w(), "btn_clear"));
  EXPECT_EQ(balance(), "Balance: [0]");
  EXPECT_EQ(lines()->records()->rowCount(), 0);
  EXPECT_EQ(unbalanced()->records()->rowCount(), 0);
  const auto accounts = ui::rows(picker());
  ASSERT_EQ(accounts.size(), 24u);
  EXPECT_EQ(accounts.front(), (QStringList{"1", "1100", "Cash on Hand"}));
  EXPECT_EQ(accounts.back(), (QStringList{"24", "2200", "Accruals"}));
  EXPECT_EQ(lines()->records()->columnIds(),
            (QStringList{"id", "date", "jr_no", "ac_id", "ac_name", "description", "amount"}));

  auto *master = ui::find<QComboBox>(w(), "var_masterac");
  QStringList choices;
  for (int i = 0; i < master->count(); ++i)
    choices << master->itemText(i);
  EXPECT_EQ(choices, (QStringList{"Select", "Cash on Hand|1100", "Cash at Bank | 1200",
                                  "Sales Daybook | 4000", "Purchase Daybook | 5000"}));
  EXPECT_EQ(ui::chosen(w(), "var_month"), "Select");
  EXPECT_EQ(ui::find<QComboBox>(w(), "var_day")->count(), 29);
  EXPECT_EQ(ui::find<QLineEdit>(w(), "var_amount")->accessibleName(),
            "Amount | use minus - for credit");

  // Keyboard: the first field has the focus, Tab walks the form in screen order, then its
  // buttons (disabled ones are skipped).
  EXPECT_EQ(w()->focusWidget(), master);
  QStringList order;
  QWidget *f = master;
  for (int i = 0; i < 11; ++i) {
    order << f->objectName();
    do
      f = f->nextInFocusChain();
    while (!(f->focusPolicy() & Qt::TabFocus) || !f->isEnabled());
  }
  EXPECT_EQ(order, (QStringList{"var_masterac", "var_year", "var_month", "var_day", "var_ac_code",
                                "var_ac_name", "var_jrno", "var_desc", "var_amount", "btn_add",
                                "btn_clear"}));
}

// What each grid's columns show: headings and widths as the user sees them on an empty ledger,
// where no key needs more room.
TEST_F(JournalScreen, GridsShowTheirHeadingsAtTheirWidths) {
  using Columns = std::vector<std::pair<std::string, int>>;
  const auto shown = [](RecordGrid *grid) {
    Columns out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      out.emplace_back(grid->model()->headerData(c, Qt::Horizontal).toString().toStdString(),
                       grid->columnWidth(c));
    return out;
  };
  EXPECT_EQ(shown(lines()), (Columns{{"ID", 55},
                                     {"Date", 75},
                                     {"Jr No", 60},
                                     {"A/c Code", 70},
                                     {"A/c Name", 140},
                                     {"Description", 255},
                                     {"Amount", 95}}));
  EXPECT_EQ(unbalanced()->records()->columnIds(), (QStringList{"date", "amount"}));
  EXPECT_EQ(shown(unbalanced()), (Columns{{"Date", 105}, {"Amount", 105}}));
}

TEST_F(JournalScreen, SingleLineSavePreparesTheOtherSide) {
  Entry e;
  e.code = "1100";
  e.name = "Cash on Hand";
  e.jrno = "007";
  e.desc = "Opening";
  e.amount = "100";
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  EXPECT_EQ(ui::text(w(), "var_amount"), "-100.0");
  EXPECT_EQ(buttons(), adding);
  EXPECT_EQ(ui::text(w(), "var_jrno"), "007") << "the form is not cleared after Save";
  EXPECT_EQ(balance(), "Balance: [100.0]");

  ui::type(w(), "var_ac_code", "3000");
  ui::type(w(), "var_ac_name", "Owners Capital");
  ui::click(w(), "btn_add");
  boxes.expectOne("Success", "Transaction Added Successfully");
  EXPECT_EQ(ui::text(w(), "var_amount"), "100.0");

  EXPECT_EQ(sqlRows(kLineColumns), (SqlRows{{"1100", "Cash on Hand", "2024", "03", "15", "20240315",
                                             "007", "100.0", "Opening"},
                                            {"3000", "Owners Capital", "2024", "03", "15",
                                             "20240315", "007", "-100.0", "Opening"}}));
  // Nothing else is written: the reserved columns stay empty.
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran WHERE ac_type IS NULL AND statement_type IS NULL"
                     " AND trial_balance IS NULL AND txt1 IS NULL AND txt9 IS NULL"),
            "2");
  EXPECT_EQ(balance(), "Balance: [0.0]");
  // The list shows the lines of the date just posted, newest first.
  ASSERT_EQ(lines()->records()->rowCount(), 2);
  EXPECT_EQ(ui::row(lines(), 0),
            (QStringList{"2", "20240315", "007", "3000", "Owners Capital", "Opening", "-100.0"}));
  EXPECT_EQ(ui::row(lines(), 1)[0], "1");
}

TEST_F(JournalScreen, PostingPairsWriteBothLinesDebitFirst) {
  struct Case {
    const char *master, *code, *name, *amount;
    SqlRows expected; // ac_id, ac_name, amount, description in id order
  };
  const Case cases[] = {
      {"Cash at Bank | 1200",
       "6300",
       "Utility Bills",
       "80",
       {{"6300", "Utility Bills", "80.0", "Power Cash at Bank"},
        {"1200", "Cash at Bank", "-80.0", "Power Utility Bills"}}},
      {"Cash at Bank | 1200",
       "6300",
       "Utility Bills",
       "-80",
       {{"1200", "Cash at Bank", "80.0", "Power Utility Bills"},
        {"6300", "Utility Bills", "-80.0", "Power Cash at Bank"}}},
      {"Cash on Hand|1100",
       "4100",
       "Other Income",
       "-12.345",
       {{"1100", "Cash on Hand", "12.35", "Power Other Income"},
        {"4100", "Other Income", "-12.35", "Power Cash on Hand"}}},
      {"Sales Daybook | 4000",
       "1400",
       "Account Receivables",
       "250",
       {{"1400", "Account Receivables", "250.0", "Power Sales Income"},
        {"4000", "Sales Income", "-250.0", "Power Account Receivables"}}},
      {"Purchase Daybook | 5000",
       "2000",
       "Account Payables",
       "-0.125",
       {{"5000", "Cost of Sales", "0.12", "Power Account Payables"},
        {"2000", "Account Payables", "-0.12", "Power Cost of Sales"}}},
      // The master account may be the account itself: two lines that cancel out.
      {"Cash at Bank | 1200",
       "1200",
       "Cash at Bank",
       "5",
       {{"1200", "Cash at Bank", "5.0", "Power Cash at Bank"},
        {"1200", "Cash at Bank", "-5.0", "Power Cash at Bank"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.master) + " " + c.amount);
    sqlExec("DELETE FROM gl_tran");
    Entry e;
    e.master = c.master;
    e.code = c.code;
    e.name = c.name;
    e.amount = c.amount;
    save(e);
    boxes.expectOne("Success", "Transaction Added Successfully");
    EXPECT_EQ(sqlRows("SELECT ac_id, ac_name, amount, description FROM gl_tran ORDER BY id"),
              c.expected);
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran WHERE date = '20240315' AND jr_no = 'J1'"
                       " AND year = '2024' AND month = '03' AND day = '15'"),
              "2");
    EXPECT_EQ(ui::text(w(), "var_amount"), c.amount) << "a pair leaves the amount as typed";
    EXPECT_EQ(ui::chosen(w(), "var_masterac"), c.master);
    EXPECT_EQ(balance(), "Balance: [0.0]");
    EXPECT_EQ(lines()->records()->rowCount(), 2);
  }
}

TEST_F(JournalScreen, APairIsStoredWhole) {
  // The second line of the pair is refused by the database: the first must not stay behind.
  sqlExec("CREATE TRIGGER refuse BEFORE INSERT ON gl_tran WHEN NEW.ac_id = '1200'"
          " BEGIN SELECT RAISE(ABORT, 'bank line refused'); END");
  Entry e;
  e.master = "Cash at Bank | 1200";
  save(e);
  boxes.expectOne("Error", "Error due to : bank line refused");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "0");
  EXPECT_EQ(buttons(), adding);
  EXPECT_EQ(ui::text(w(), "var_amount"), "80");
}

TEST_F(JournalScreen, RefusalsShowTheirMessageAndWriteNothing) {
  const QString required = "All fields must be required";
  const QString year = "Year must be 4 digit";
  const QString amount = "Amount must be number";
  const QString range =
      "Amount must have at most 15 significant digits and be at most 1,000,000,000,000,000";
  struct Case {
    const char *what;
    void (*change)(Entry &);
    QString message;
  };
  const Case cases[] = {
      {"year empty", [](Entry &e) { e.year = ""; }, required},
      {"code empty", [](Entry &e) { e.code = ""; }, required},
      {"description empty", [](Entry &e) { e.desc = ""; }, required},
      {"amount empty", [](Entry &e) { e.amount = ""; }, required},
      {"month Select", [](Entry &e) { e.month = "Select"; }, required},
      {"day Select", [](Entry &e) { e.day = "Select"; }, required},
      {"required before year", [](Entry &e) { e.year = "12", e.desc = ""; }, required},
      {"two digits", [](Entry &e) { e.year = "24"; }, year},
      {"five digits", [](Entry &e) { e.year = "20245"; }, year},
      {"leading zero", [](Entry &e) { e.year = "0123"; }, year},
      {"sign", [](Entry &e) { e.year = "+202"; }, year},
      {"letter", [](Entry &e) { e.year = "20a4"; }, year},
      {"blank", [](Entry &e) { e.year = " 2024"; }, year},
      {"wide digits", [](Entry &e) { e.year = QString::fromUtf8("２０２４"); }, year},
      {"year before amount", [](Entry &e) { e.year = "24", e.amount = "12a"; }, year},
      {"12a", [](Entry &e) { e.amount = "12a"; }, amount},
      {"inf", [](Entry &e) { e.amount = "inf"; }, amount},
      {"nan", [](Entry &e) { e.amount = "nan"; }, amount},
      {"overflow", [](Entry &e) { e.amount = "1e400"; }, range},
      {"comma", [](Entry &e) { e.amount = "1,5"; }, amount},
      {"bare exponent", [](Entry &e) { e.amount = "1e"; }, amount},
      {"hex", [](Entry &e) { e.amount = "0x10"; }, amount},
      {"largest double", [](Entry &e) { e.amount = "1.7976931348623157e308"; }, range},
      {"1e308", [](Entry &e) { e.amount = "1e308"; }, range},
      {"beyond the cent", [](Entry &e) { e.amount = "12345678901234567.89"; }, range},
      {"beyond 2^53", [](Entry &e) { e.amount = "9007199254740993"; }, range},
      {"16 digits", [](Entry &e) { e.amount = "12345678901234.56"; }, range},
      {"a cent lost", [](Entry &e) { e.amount = "1000000000000000.01"; }, range},
      {"1e16", [](Entry &e) { e.amount = "1e16"; }, range},
      {"beyond with blanks", [](Entry &e) { e.amount = " -1e16 "; }, range},
  };
  for (const char *master : {"Select", "Cash at Bank | 1200"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(master) + ": " + c.what);
      Entry e;
      e.master = master;
      c.change(e);
      save(e);
      boxes.expectOne("Error", c.message);
      EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "0");
      EXPECT_EQ(buttons(), adding);
      EXPECT_EQ(ui::text(w(), "var_amount"), e.amount);
    }
  }

  // Name and Journal No may be empty, and a code missing from the chart is accepted.
  Entry e;
  e.name = "";
  e.jrno = "";
  e.code = "9999";
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  EXPECT_EQ(sqlRows("SELECT ac_id, ac_name, jr_no FROM gl_tran"), (SqlRows{{"9999", "", ""}}));
}

TEST_F(JournalScreen, PairRefusedWhenTheMasterAccountIsMissingOrTheAmountIsZero) {
  sqlExec("DELETE FROM chartac WHERE ac_id = '1200'");
  Entry e;
  e.master = "Cash at Bank | 1200";
  save(e);
  boxes.expectOne("Error", "Master Account not found");

  e.master = "Cash on Hand|1100";
  e.amount = "0.004";
  save(e);
  boxes.expectOne("Error", "Amount must not be zero when a Master Account is chosen");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "0");
  EXPECT_EQ(buttons(), adding);
}

TEST_F(JournalScreen, AmountsAreStoredRoundedHalfToEven) {
  const struct {
    const char *typed, *stored, *opposite;
  } cases[] = {
      {"100", "100.0", "-100.0"},
      {"12.5", "12.5", "-12.5"},
      {"12.345", "12.35", "-12.35"},
      {"0.125", "0.12", "-0.12"},
      {"0.375", "0.38", "-0.38"},
      {"2.675", "2.67", "-2.67"},
      {"1e3", "1000.0", "-1000.0"},
      {"0", "0.0", "0.0"},
      {"-0", "0.0", "0.0"},
      {"-0.004", "0.0", "0.0"},
      {" +7 ", "7.0", "-7.0"},
      {"-25.5", "-25.5", "25.5"},
      {".5", "0.5", "-0.5"},
      {"1.005", "1.0", "-1.0"},
      {"123456789.125", "123456789.12", "-123456789.12"},
      {"100000", "100000.0", "-100000.0"},
      {"2000000", "2000000.0", "-2000000.0"},
      {"-300000", "-300000.0", "300000.0"},
      {"12000000", "12000000.0", "-12000000.0"},
      {"1e15", "1000000000000000.0", "-1000000000000000.0"},
      {"9999999999999.99", "9999999999999.99", "-9999999999999.99"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    sqlExec("DELETE FROM gl_tran");
    Entry e;
    e.amount = c.typed;
    save(e);
    boxes.expectOne("Success", "Transaction Added Successfully");
    EXPECT_EQ(sqlValue("SELECT amount FROM gl_tran"), c.stored);
    EXPECT_EQ(ui::text(w(), "var_amount").toStdString(), c.opposite);
  }
}

TEST_F(JournalScreen, LargeAmountsAreStoredAndShownInPlainDigits) {
  Entry e;
  e.code = "6000";
  e.amount = "100000";
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  EXPECT_EQ(sqlValue("SELECT amount FROM gl_tran"), "100000.0");
  EXPECT_EQ(ui::text(w(), "var_amount"), "-100000.0");
  EXPECT_EQ(lines()->records()->text(0, 6), "100000.0");
  EXPECT_EQ(balance(), "Balance: [100000.0]");

  sqlExec("DELETE FROM gl_tran");
  e.master = "Cash at Bank | 1200";
  e.amount = "-100000";
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  EXPECT_EQ(sqlRows("SELECT ac_id, amount FROM gl_tran ORDER BY id"),
            (SqlRows{{"1200", "100000.0"}, {"6000", "-100000.0"}}));
  EXPECT_EQ(balance(), "Balance: [0.0]");
}

TEST_F(JournalScreen, TheCaptionAndTheCheckSumTheAmountsExactly) {
  // In doubles these add up to 0.30000000000000004, -706.3599999999999 and 27927.449999999997.
  insertLines({{"20240101", "0.1"}, {"20240101", "0.2"}});
  ui::type(w(), "var_filter", "2024");
  ui::click(w(), "btn_filter");
  EXPECT_EQ(balance(), "Balance: [0.3]");
  sqlExec("DELETE FROM gl_tran");
  insertLines({{"20240102", "-419.49"},
               {"20240103", "-19.96"},
               {"20240104", "-286.87"},
               {"20240105", "19.96"},
               {"20240106", "12000.15"},
               {"20240107", "15927.3"}});
  ui::click(w(), "btn_filter");
  EXPECT_EQ(balance(), "Balance: [27221.09]");
  // Out by exactly half a unit (in doubles 0.49999999999272404, which rounds to nothing), by
  // cents that add up to nothing, and by minus half a unit.
  sqlExec("DELETE FROM gl_tran");
  insertLines({{"20240201", "-150978.95"},
               {"20240201", "-38082.04"},
               {"20240201", "150979.45"},
               {"20240201", "38082.04"},
               {"20240202", "0.1"},
               {"20240202", "0.2"},
               {"20240202", "-0.3"},
               {"20240203", "-0.5"}});
  ui::click(w(), "btn_checkunbalance");
  EXPECT_EQ(unbalanced()->records()->rowCount(), 2);
  EXPECT_EQ(unbalanced()->records()->text(0, 0), "20240201");
  EXPECT_EQ(unbalanced()->records()->text(0, 1), "1.0");
  EXPECT_EQ(unbalanced()->records()->text(1, 0), "20240203");
  EXPECT_EQ(unbalanced()->records()->text(1, 1), "-1.0");
}

TEST_F(JournalScreen, RowClickSelectsALineAndUpdateRewritesOnlyIt) {
  Entry e;
  e.master = "Cash at Bank | 1200";
  e.jrno = "007";
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  sqlExec("UPDATE gl_tran SET txt1 = 'x' WHERE id = 1");
  ui::settle();

  ui::clickBelowRows(lines());
  EXPECT_EQ(buttons(), adding) << "a click below the rows selects nothing";
  EXPECT_FALSE(journal->selectedLine());

  ui::choose(w(), "var_masterac", "Select");
  ui::clickRow(lines(), rowOf("1"));
  EXPECT_EQ(journal->selectedLine(), 1);
  EXPECT_EQ(buttons(), editing);
  EXPECT_EQ(ui::text(w(), "var_year"), "2024");
  EXPECT_EQ(ui::chosen(w(), "var_month"), "03");
  EXPECT_EQ(ui::chosen(w(), "var_day"), "15");
  EXPECT_EQ(ui::text(w(), "var_jrno"), "007");
  EXPECT_EQ(ui::text(w(), "var_ac_code"), "6300");
  EXPECT_EQ(ui::text(w(), "var_ac_name"), "Utility Bills");
  EXPECT_EQ(ui::text(w(), "var_desc"), "Power Cash at Bank");
  EXPECT_EQ(ui::text(w(), "var_amount"), "80.0");
  EXPECT_EQ(ui::chosen(w(), "var_masterac"), "Select") << "the master choice is untouched";

  // Enter on a row does what a click does.
  lines()->setFocus();
  lines()->setCurrentIndex(lines()->model()->index(rowOf("2"), 0));
  QTest::keyClick(lines(), Qt::Key_Return);
  EXPECT_EQ(journal->selectedLine(), 2);
  EXPECT_EQ(ui::text(w(), "var_ac_code"), "1200");
  ui::clickRow(lines(), rowOf("1"));

  // A picker click changes the account and keeps the selection; Update moves the line.
  ui::clickRow(picker(), 5); // 1510 Furniture & Fittings
  EXPECT_EQ(ui::text(w(), "var_ac_code"), "1510");
  EXPECT_EQ(ui::text(w(), "var_ac_name"), "Furniture & Fittings");
  EXPECT_EQ(journal->selectedLine(), 1);
  ui::type(w(), "var_amount", "90.005");
  ui::type(w(), "var_desc", "Desk");
  ui::click(w(), "btn_update");
  boxes.expectOne("Success", "Transaction Updated Successfully");

  EXPECT_EQ(
      sqlRows("SELECT ac_id, ac_name, jr_no, amount, description, txt1 FROM gl_tran ORDER BY id"),
      (SqlRows{{"1510", "Furniture & Fittings", "007", "90.0", "Desk", "x"},
               {"1200", "Cash at Bank", "007", "-80.0", "Power Utility Bills", "<NULL>"}}));
  // The form is cleared (Journal No stays), the latest lines are listed, the balance shows
  // the difference the correction left.
  EXPECT_EQ(buttons(), adding);
  EXPECT_FALSE(journal->selectedLine());
  EXPECT_EQ(ui::text(w(), "var_year"), "");
  EXPECT_EQ(ui::chosen(w(), "var_month"), "Select");
  EXPECT_EQ(ui::text(w(), "var_jrno"), "007");
  EXPECT_EQ(lines()->records()->rowCount(), 2);
  EXPECT_EQ(balance(), "Balance: [10.0]");

  // Update validates as Save does.
  ui::clickRow(lines(), rowOf("2"));
  ui::type(w(), "var_year", "99");
  ui::click(w(), "btn_update");
  boxes.expectOne("Error", "Year must be 4 digit");
  EXPECT_EQ(buttons(), editing);
  EXPECT_EQ(sqlValue("SELECT year FROM gl_tran WHERE id = 2"), "2024");
}

TEST_F(JournalScreen, UpdateRunsTheDateFilterAgainWhenItHoldsText) {
  insertLines({{"20240301", "5.0"}, {"20240501", "-5.0"}});
  ui::click(w(), "btn_showall");
  ui::type(w(), "var_filter", "202403");
  ui::click(w(), "btn_filter");
  ASSERT_EQ(lines()->records()->rowCount(), 1);
  ui::clickRow(lines(), 0);
  ui::type(w(), "var_desc", "corrected");
  ui::click(w(), "btn_update");
  boxes.expectOne("Success", "Transaction Updated Successfully");
  EXPECT_EQ(ui::rows(lines()).size(), 1u);
  EXPECT_EQ(ui::row(lines(), 0)[5], "corrected");

  // Moved out of the filtered month: the filter finds nothing and says so.
  ui::clickRow(lines(), 0);
  ui::choose(w(), "var_month", "04");
  ui::click(w(), "btn_update");
  const auto shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Transaction Updated Successfully");
  EXPECT_EQ(shown[1].title, "Error");
  EXPECT_EQ(shown[1].text, "No record found");
}

TEST_F(JournalScreen, DeleteAsksFirstAndRemovesOnlyTheSelectedLine) {
  Entry e;
  e.master = "Cash on Hand|1100";
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  ui::clickRow(lines(), rowOf("1"));

  boxes.answerConfirm(false);
  ui::click(w(), "btn_delete");
  boxes.expectOne("Confirm", "Do you really want to delete?");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "2");
  EXPECT_EQ(buttons(), editing);
  EXPECT_EQ(journal->selectedLine(), 1);

  boxes.answerConfirm(true);
  ui::click(w(), "btn_delete");
  const auto shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Confirm");
  EXPECT_EQ(shown[1].title, "Delete");
  EXPECT_EQ(shown[1].kind, "info");
  EXPECT_EQ(shown[1].window, w());
  EXPECT_EQ(sqlRows("SELECT id, amount FROM gl_tran"), (SqlRows{{"2", "-80.0"}}));
  EXPECT_EQ(buttons(), adding);
  EXPECT_FALSE(journal->selectedLine());
  EXPECT_EQ(ui::text(w(), "var_ac_code"), "");
  EXPECT_EQ(ui::rows(lines()).size(), 1u);
  EXPECT_EQ(balance(), "Balance: [-80.0]");
}

// Neither press reports the line as corrected or deleted; the list is shown afresh without it and
// nothing is left selected to press on again.
TEST_F(JournalScreen, ALineDeletedElsewhereIsNotReportedAsCorrected) {
  for (const char *press : {"btn_update", "btn_delete"}) {
    SCOPED_TRACE(press);
    insertLines({{"20240301", "5.0"}, {"20240301", "-5.0"}});
    ui::click(w(), "btn_showall");
    ui::clickRow(lines(), 0);
    const std::string gone = lines()->records()->text(0, 0).toStdString();
    sqlExec("DELETE FROM gl_tran WHERE id = " + gone);

    if (std::string(press) == "btn_delete")
      boxes.answerConfirm(true);
    ui::click(w(), press);
    const auto shown = boxes.take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "The selected transaction no longer exists");
    EXPECT_EQ(buttons(), adding);
    EXPECT_FALSE(journal->selectedLine());
    EXPECT_EQ(rowOf(gone), -1) << "the list of the form's date is shown afresh";
    EXPECT_EQ(lines()->records()->rowCount(), 1);
    EXPECT_EQ(balance(), "Balance: [5.0]");
    sqlExec("DELETE FROM gl_tran");
  }
}

// Window B corrects a line that window A also shows; A's Delete, from its old list, is refused as
// its Update is, and the correction stays. Once A shows the list again, the Delete goes through.
TEST_F(JournalScreen, DeleteOfALineCorrectedInAnotherWindowIsRefused) {
  insertLines({{"20240301", "5.0"}, {"20240302", "-5.0"}});
  ui::click(w(), "btn_showall");
  ui::Window other;
  new accountClass(other.get());
  other->show();
  auto *otherLines = ui::find<RecordGrid>(other.get(), "TransactionTable");
  ui::clickRow(otherLines, 1); // line 1, the older date
  ui::type(other.get(), "var_amount", "7");
  ui::click(other.get(), "btn_update");
  boxes.expectOne("Success", "Transaction Updated Successfully");

  ui::clickRow(lines(), rowOf("1"));
  boxes.answerConfirm(true);
  ui::click(w(), "btn_delete");
  const auto shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "Error");
  EXPECT_EQ(shown[1].window, w());
  EXPECT_EQ(shown[1].text,
            "This record was changed elsewhere since it was shown here, so nothing was deleted. "
            "Show the list again and pick the record before you delete it.");
  EXPECT_EQ(sqlRows("SELECT id, amount FROM gl_tran ORDER BY id"),
            (SqlRows{{"1", "7.0"}, {"2", "-5.0"}}));
  EXPECT_EQ(buttons(), editing);

  ui::click(w(), "btn_showall");
  ui::clickRow(lines(), rowOf("1"));
  boxes.answerConfirm(true);
  ui::click(w(), "btn_delete");
  const auto done = boxes.take();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].text, "Transaction Deleted Successfully");
  EXPECT_EQ(sqlRows("SELECT id FROM gl_tran"), (SqlRows{{"2"}}));
}

// The arrow keys choose as a click does: Delete acts on the highlighted line, not the one clicked
// before.
TEST_F(JournalScreen, TheHighlightedRowIsTheSelectedLine) {
  insertLines({{"20240303", "1.0"}, {"20240302", "2.0"}, {"20240301", "3.0"}});
  ui::click(w(), "btn_showall");
  ui::clickRow(lines(), 0);
  EXPECT_EQ(journal->selectedLine(), 1);
  lines()->setFocus();
  QTest::keyClick(lines(), Qt::Key_Down);
  EXPECT_EQ(lines()->currentIndex().row(), 1);
  EXPECT_EQ(journal->selectedLine(), 2);
  EXPECT_EQ(ui::text(w(), "var_amount"), "2.0");
  EXPECT_EQ(ui::chosen(w(), "var_day"), "02");

  boxes.answerConfirm(true);
  ui::click(w(), "btn_delete");
  boxes.take();
  EXPECT_EQ(sqlRows("SELECT id FROM gl_tran ORDER BY id"), (SqlRows{{"1"}, {"3"}}));
}

TEST_F(JournalScreen, ClearResetsTheFormButKeepsJournalNoMasterAndSearchTexts) {
  Entry e;
  e.master = "Sales Daybook | 4000";
  fill(e);
  ui::type(w(), "var_filter", "2024");
  ui::type(w(), "var_search", "cash");
  insertLines({{"20240301", "5.0"}});
  ui::click(w(), "btn_clear");
  boxes.expectNone();
  for (const char *field : {"var_year", "var_ac_code", "var_ac_name", "var_desc", "var_amount"})
    EXPECT_EQ(ui::text(w(), field), "") << field;
  EXPECT_EQ(ui::chosen(w(), "var_month"), "Select");
  EXPECT_EQ(ui::chosen(w(), "var_day"), "Select");
  EXPECT_EQ(ui::text(w(), "var_jrno"), "J1");
  EXPECT_EQ(ui::chosen(w(), "var_masterac"), "Sales Daybook | 4000");
  EXPECT_EQ(ui::text(w(), "var_filter"), "2024");
  EXPECT_EQ(ui::text(w(), "var_search"), "cash");
  EXPECT_EQ(lines()->records()->rowCount(), 0) << "Clear refreshes no list";
}

TEST_F(JournalScreen, ListShowsTheLatest500OrTheLinesOfTheFormDate) {
  // 600 lines over 30 dates in 2023 (20 each), inserted oldest date last so that id order
  // and date order disagree, and 510 lines on one day of 2022.
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 599)"
          " INSERT INTO gl_tran (ac_id, date, amount) SELECT '1100',"
          " printf('2023%02d%02d', 1 + (i / 20) / 28 % 12, 28 - (i / 20) % 28), '1.0' FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 509)"
          " INSERT INTO gl_tran (ac_id, date, amount) SELECT '1100', '20220110', '-1.0' FROM n");
  open();
  const auto all = ui::rows(lines());
  ASSERT_EQ(all.size(), 500u);
  for (std::size_t i = 1; i < all.size(); ++i)
    ASSERT_GE(all[i - 1][1], all[i][1]) << "row " << i;
  const std::string oldestShown = all.back()[1].toStdString();
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran WHERE date > '" + oldestShown + "'"),
            std::to_string(std::count_if(
                all.begin(), all.end(),
                [&](const QStringList &r) { return r[1].toStdString() > oldestShown; })))
      << "every line newer than the oldest shown is listed";
  EXPECT_EQ(balance(), "Balance: [90.0]");

  // With a full date in the form: that date's lines, highest id first, at most 500.
  ui::type(w(), "var_year", "2022");
  ui::choose(w(), "var_month", "01");
  ui::choose(w(), "var_day", "10");
  ui::click(w(), "btn_showall");
  const auto day = ui::rows(lines());
  ASSERT_EQ(day.size(), 500u);
  EXPECT_EQ(day.front()[0], "1110");
  EXPECT_EQ(day.back()[0], "611");

  // A partly filled date matches nothing; Show All also empties the Filter Date field.
  ui::type(w(), "var_filter", "2023");
  ui::choose(w(), "var_month", "Select");
  ui::click(w(), "btn_showall");
  EXPECT_EQ(lines()->records()->rowCount(), 0);
  EXPECT_EQ(ui::text(w(), "var_filter"), "");
  boxes.expectNone();
}

TEST_F(JournalScreen, LatestLinesCutADateAtItsHighestIds) {
  // The older date's lines stand on both sides of the newer date's in id order, its first ones
  // with a larger amount (which the date index orders before the id): the list keeps the newer
  // date whole, then the older date's highest ids, each date highest id first.
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240101', '9.0'),"
          " ('1100', '20240101', '9.0');"
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 497)"
          " INSERT INTO gl_tran (ac_id, date, amount) SELECT '1100', '20240102', '1.0' FROM n;"
          "INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240101', '1.0'),"
          " ('1100', '20240101', '1.0'), ('1100', '20240101', '1.0')");
  open();
  const auto all = ui::rows(lines());
  ASSERT_EQ(all.size(), 500u);
  EXPECT_EQ(all.front()[0], "500");
  EXPECT_EQ(all[497][0], "3");
  EXPECT_EQ(all[497][1], "20240102");
  EXPECT_EQ(all[498][0], "503");
  EXPECT_EQ(all[499][0], "502");
  EXPECT_EQ(all[499][1], "20240101");
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (all[i - 1][1] == all[i][1]) {
      ASSERT_GT(all[i - 1][0].toLongLong(), all[i][0].toLongLong()) << "row " << i;
    }
  }
  boxes.expectNone();
}

TEST_F(JournalScreen, DateFilterListsContainingDatesInIdOrder) {
  insertLines({{"20240301", "1.0"}, {"20240103", "2.0"}, {"20230512", "3.0"}, {"20241130", "4.0"}});
  ui::click(w(), "btn_filter");
  boxes.expectOne("Error", "Filter input should be required");

  const struct {
    const char *text;
    QStringList ids;
  } cases[] = {
      {"03", {"1", "2"}},
      {"2024_3", {"1"}}, // "_" is any one character
      {"%", {"1", "2", "3", "4"}},
      {"1130", {"4"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ui::type(w(), "var_filter", c.text);
    ui::click(w(), "btn_filter");
    boxes.expectNone();
    QStringList ids;
    for (const QStringList &r : ui::rows(lines()))
      ids << r[0];
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(balance(), "Balance: [10.0]") << "the caption counts every line";
  }
  // Nothing matches: the list keeps its rows. Quotes are data, not SQL.
  for (const char *text : {"1999", "' OR '1'='1", "zz"}) {
    SCOPED_TRACE(text);
    ui::type(w(), "var_filter", text);
    ui::click(w(), "btn_filter");
    boxes.expectOne("Error", "No record found");
    EXPECT_EQ(lines()->records()->rowCount(), 1);
  }
}

TEST(JournalDateFilter, NarrowAndBroadPatternsGiveTheSameRowsAsAPlainScan) {
  TempWorkdir dir;
  // More lines than the narrow limit, on dates that come in no particular id order, plus
  // lines whose date is odd: empty, with a quote, in lower case letters.
  const long long n = journal::kNarrowFilterLines + 10000;
  sqlExec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(n - 1) +
          ")"
          " INSERT INTO gl_tran (ac_id, ac_name, date, jr_no, amount, description)"
          " SELECT '1100', 'Cash', printf('20%02d%02d%02d', 20 + i * 7 % 6, 1 + i * 5 % 12,"
          " 1 + i * 11 % 28), 'J' || i, '1.0', 'd' FROM n;"
          "INSERT INTO gl_tran (ac_id, ac_name, date, jr_no, amount, description) VALUES"
          " ('1', 'a', '', 'j', '1.0', 'd'), ('1', 'a', '2024''03', 'j', '1.0', 'd'),"
          " ('1', 'a', 'abc', 'j', '1.0', 'd');"
          "INSERT INTO gl_tran (ac_id, date) VALUES ('1', NULL)");
  const auto reference = [](const std::string &pattern) {
    return sqlRows("SELECT id, date, jr_no, ac_id, ac_name, description, amount FROM gl_tran"
                   " WHERE date LIKE '%" +
                   pattern + "%' ORDER BY id");
  };
  EXPECT_GT(reference("2").size(), static_cast<std::size_t>(journal::kNarrowFilterLines));
  EXPECT_LT(reference("20240315").size(), static_cast<std::size_t>(journal::kNarrowFilterLines));
  for (const char *pattern : {"2", "03", "20240315", "2024_3", "'", "ABC", "%", "zz", "21"}) {
    SCOPED_TRACE(pattern);
    VectorSink rows;
    db::read([&](SQLite::Database &conn) { journal::linesMatchingDate(conn, pattern, rows); });
    const std::string escaped = QString::fromUtf8(pattern).replace("'", "''").toStdString();
    EXPECT_EQ(rows.texts(), reference(escaped));
  }
}

TEST(JournalBalance, CaptionRoundsTheTotal) {
  using numbers::Decimal;
  const struct {
    std::optional<Decimal> total;
    const char *caption;
  } cases[] = {
      {std::nullopt, "Balance: [0]"},
      {Decimal(), "Balance: [0.0]"},
      {Decimal::fromDouble(-0.0), "Balance: [0.0]"},
      {Decimal::parse("-0.1") + Decimal::parse("-0.2") + Decimal::parse("0.3"), "Balance: [0.0]"},
      {Decimal::fromDouble(-0.1 - 0.2 + 0.3), "Balance: [0.0]"},
      {Decimal::parse("-0.004"), "Balance: [0.0]"},
      {Decimal::parse("150.25"), "Balance: [150.25]"},
      {Decimal::parse("-20.5"), "Balance: [-20.5]"},
      {Decimal::parse("0.125"), "Balance: [0.12]"},
      {Decimal::parse("1000000.015"), "Balance: [1000000.02]"},
      {Decimal::parse("100000"), "Balance: [100000.0]"},
      {Decimal::parse("9999999999999.99") + Decimal::parse("9999999999999.99"),
       "Balance: [19999999999999.98]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(journal::balanceCaption(c.total), c.caption);
  }
}

TEST_F(JournalScreen, BalanceCaptionSumsEveryLine) {
  insertLines({{"20240101", "-0.1"}, {"20240102", "-0.2"}, {"20240103", "0.3"}});
  ui::click(w(), "btn_showall");
  EXPECT_EQ(balance(), "Balance: [0]") << "only the listed operations set the caption";
  ui::type(w(), "var_filter", "0101");
  ui::click(w(), "btn_filter");
  EXPECT_EQ(balance(), "Balance: [0.0]");
  // An unrounded amount left by an older file: the total is rounded on its exact value.
  insertLines({{"20240104", "150.255"}});
  ui::click(w(), "btn_filter");
  EXPECT_EQ(balance(), "Balance: [150.25]");
}

TEST_F(JournalScreen, UnbalancedDateCheck) {
  ui::click(w(), "btn_checkunbalance");
  boxes.expectOne("Info", "No record found");

  insertLines({{"20240105", "100.0"},
               {"20240105", "-99.6"}, // 0.4 rounds to 0
               {"20240104", "100.0"},
               {"20240104", "-99.5"}, // 0.5 rounds to 1
               {"20240103", "-20.0"}, //
               {"20240102", "-0.5"},  // halves away from zero
               {"20240106", "0.49"},  //
               {"20240101", "7.0"},
               {"20240101", "-7.0"}});
  ui::click(w(), "btn_checkunbalance");
  boxes.expectNone();
  EXPECT_EQ(ui::rows(unbalanced()), (std::vector<QStringList>{
                                        {"20240102", "-1.0"},
                                        {"20240103", "-20.0"},
                                        {"20240104", "1.0"},
                                    }));

  // A click copies the date into the Filter Date field and leaves the list alone.
  ui::click(w(), "btn_showall");
  const auto before = ui::rows(lines());
  ui::clickRow(unbalanced(), 1);
  EXPECT_EQ(ui::text(w(), "var_filter"), "20240103");
  EXPECT_EQ(ui::rows(lines()), before);
  ui::click(w(), "btn_filter");
  EXPECT_EQ(ui::rows(lines()).size(), 1u);

  // An empty ledger: the Info box, and the list keeps what it showed.
  sqlExec("DELETE FROM gl_tran");
  ui::click(w(), "btn_checkunbalance");
  boxes.expectOne("Info", "No record found");
  EXPECT_EQ(unbalanced()->records()->rowCount(), 3);

  // Every date balanced: the list empties and nothing is said.
  insertLines({{"20240101", "1.0"}, {"20240101", "-1.0"}});
  ui::click(w(), "btn_checkunbalance");
  boxes.expectNone();
  EXPECT_EQ(unbalanced()->records()->rowCount(), 0);
}

// A hand-edited amount the exact sums cannot carry stops the check and the caption with the
// line named, where it used to take the whole program down; the screen goes on working.
TEST_F(JournalScreen, AnAmountBeyondTheExactSumsIsReportedWithItsLine) {
  for (const char *amount : {"1e36", "1e400"}) {
    SCOPED_TRACE(amount);
    sqlExec("DELETE FROM gl_tran");
    insertLines({{"20240101", "7.0"}, {"20240101", amount}});
    const QString error = QStringLiteral("Error due to : the amount \"") + amount + "\" of line " +
                          QString::fromStdString(sqlValue("SELECT max(id) FROM gl_tran")) +
                          " is beyond the figures the sums hold exactly";
    ui::click(w(), "btn_checkunbalance");
    boxes.expectOne("Error", error);
    ui::type(w(), "var_filter", "20240101");
    ui::click(w(), "btn_filter");
    boxes.expectOne("Error", error);
    EXPECT_FALSE(balance().contains(QStringLiteral("inf"))) << balance().toStdString();
  }
  sqlExec("DELETE FROM gl_tran");
  insertLines({{"20240101", "7.0"}, {"20240101", "-7.0"}});
  ui::click(w(), "btn_checkunbalance");
  boxes.expectNone();
}

TEST_F(JournalScreen, AccountPickerSearch) {
  sqlExec("INSERT INTO chartac (ac_id, ac_name) VALUES ('0100', 'Café Österreich 50%_off')");
  ui::click(w(), "btn_search");
  boxes.expectOne("Error", "Search input should be required");
  ui::type(w(), "var_search", "cash");
  QTest::keyClick(ui::find<QLineEdit>(w(), "var_search"), Qt::Key_Return);
  EXPECT_EQ(picker()->records()->rowCount(), 2) << "Enter in the entry searches";

  const struct {
    const char *text;
    QStringList codes;
  } cases[] = {
      {"cash", {"1100", "1200"}},
      {"CASH AT", {"1200"}},
      {"caf\xc3\xa9", {"0100"}},
      {"50%_off", {"0100"}},
      {"_", {}}, // every name has a character: all 25
      {"Property, Plant & Equipment", {"1500"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ui::type(w(), "var_search", QString::fromUtf8(c.text));
    ui::click(w(), "btn_search");
    boxes.expectNone();
    QStringList codes;
    for (const QStringList &r : ui::rows(picker()))
      codes << r[1];
    if (c.codes.isEmpty())
      EXPECT_EQ(codes.size(), 25);
    else
      EXPECT_EQ(codes, c.codes);
  }
  ui::type(w(), "var_search", "Cash");
  ui::click(w(), "btn_search");
  // No match: the picker keeps its rows. Letters beyond ASCII are compared as they are.
  for (const char *text : {"\xc3\xb6sterreich", "O'Brien", "zzz"}) {
    SCOPED_TRACE(text);
    ui::type(w(), "var_search", QString::fromUtf8(text));
    ui::click(w(), "btn_search");
    boxes.expectOne("Error", "No record found");
    EXPECT_EQ(picker()->records()->rowCount(), 2);
  }

  ui::click(w(), "btn_show");
  EXPECT_EQ(picker()->records()->rowCount(), 25);
  EXPECT_EQ(ui::text(w(), "var_search"), "zzz") << "Show All keeps the search text";
  ui::clickRow(picker(), 24);
  EXPECT_EQ(ui::text(w(), "var_ac_code"), "0100");
  EXPECT_EQ(ui::text(w(), "var_ac_name"), QString::fromUtf8("Café Österreich 50%_off"));
  EXPECT_EQ(buttons(), adding);
}

TEST_F(JournalScreen, OddTextsAreStoredAsData) {
  const QString longText(10000, QLatin1Char('w'));
  const QString quotes = QStringLiteral("O'Brien \"big\" ; DROP TABLE gl_tran; --");
  const QString wild = QStringLiteral("100% _sure_");
  const QString accents = QString::fromUtf8("Kāfē Müller – 東京");
  Entry e;
  e.master = "Cash at Bank | 1200";
  e.code = quotes;
  e.name = accents;
  e.jrno = wild;
  e.desc = longText;
  save(e);
  boxes.expectOne("Success", "Transaction Added Successfully");
  const SqlRows stored =
      sqlRows("SELECT ac_id, ac_name, jr_no, description FROM gl_tran ORDER BY id");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], (std::vector<std::string>{quotes.toStdString(), accents.toStdString(),
                                                 wild.toStdString(),
                                                 longText.toStdString() + " Cash at Bank"}));
  EXPECT_EQ(stored[1][3], longText.toStdString() + " " + accents.toStdString());

  // The row click copies the texts back exactly and Update writes them unchanged.
  ui::clickRow(lines(), rowOf("1"));
  EXPECT_EQ(ui::text(w(), "var_ac_code"), quotes);
  EXPECT_EQ(ui::text(w(), "var_jrno"), wild);
  EXPECT_EQ(ui::text(w(), "var_desc").size(), 10000 + 13);
  ui::type(w(), "var_desc", longText);
  ui::click(w(), "btn_update");
  boxes.expectOne("Success", "Transaction Updated Successfully");
  EXPECT_EQ(sqlValue("SELECT description FROM gl_tran WHERE id = 1"), longText.toStdString());
  EXPECT_EQ(sqlValue("SELECT ac_id FROM gl_tran WHERE id = 1"), quotes.toStdString());
}

TEST_F(JournalScreen, DatabaseFailuresAreReportedAndTheScreenStaysUsable) {
  sqlExec("DROP TABLE gl_tran");
  const QString missing = "Error due to : no such table: gl_tran";
  Entry e;
  save(e);
  boxes.expectOne("Error", missing);
  EXPECT_EQ(ui::text(w(), "var_amount"), "80") << "the form stays as it was";
  EXPECT_EQ(buttons(), adding);

  for (const char *button : {"btn_showall", "btn_checkunbalance"}) {
    SCOPED_TRACE(button);
    ui::click(w(), button);
    boxes.expectOne("Error", missing);
  }
  ui::type(w(), "var_filter", "2024");
  ui::click(w(), "btn_filter");
  boxes.expectOne("Error", missing);
  EXPECT_EQ(balance(), "Balance: [0]");

  {
    SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE);
    schema::createGlTran(conn);
  }
  ui::click(w(), "btn_add");
  boxes.expectOne("Success", "Transaction Added Successfully");
  EXPECT_EQ(sqlValue("SELECT amount FROM gl_tran"), "80.0");
  EXPECT_EQ(balance(), "Balance: [80.0]");
}

TEST_F(JournalScreen, OpeningOnAFileThatIsNoDatabaseReportsEachList) {
  screen.reset();
  {
    QFile f("brenvik.db");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'z'));
  }
  open();
  const auto shown = boxes.take();
  ASSERT_EQ(shown.size(), 3u); // the picker, the transaction list, the balance
  for (const Box &b : shown) {
    EXPECT_EQ(b.title, "Error");
    EXPECT_EQ(b.text, "Error due to : file is not a database");
    EXPECT_EQ(b.window, w());
  }
  EXPECT_EQ(balance(), "Balance: [0]");
  EXPECT_NE(ui::find<QLabel>(w(), "lbl_clock")->text(), frame::clockPlaceholder())
      << "the clock starts after the opening failures";
}

TEST_F(JournalScreen, TwoScreensKeepTheirOwnSelection) {
  insertLines({{"20240301", "5.0"}, {"20240302", "-5.0"}});
  open(); // replaces the first window with one that lists both lines
  ui::Window other;
  auto *second = new accountClass(other.get());
  other->show();
  ui::settle();
  auto *otherLines = ui::find<RecordGrid>(other.get(), "TransactionTable");

  ui::clickRow(lines(), rowOf("1"));
  ui::clickRow(otherLines, 0); // the newest line, id 2
  EXPECT_EQ(journal->selectedLine(), 1);
  EXPECT_EQ(second->selectedLine(), 2);

  boxes.answerConfirm(true);
  ui::click(w(), "btn_delete");
  boxes.take();
  EXPECT_EQ(sqlRows("SELECT id FROM gl_tran"), (SqlRows{{"2"}}));
  EXPECT_EQ(ui::rows(otherLines).size(), 2u) << "one screen never refreshes another";
}

TEST(JournalLook, TheAccountPickerShowsEveryNameWithoutASidewaysScrollbar) {
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::ProgramLook look;
  ui::Window w;
  new accountClass(w.get());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto *picker = ui::find<RecordGrid>(w.get(), "AccountTable");
  EXPECT_FALSE(ui::scrollsSideways(picker));
  EXPECT_EQ(ui::cutCells(picker), std::vector<std::string>{});
}

// Real-size keys: a seven-digit ID and a long journal number show whole, in the latest lines and
// in a filter; the ID column is sized for the largest ID of the file even while the list shows
// only small ones.
TEST(JournalLook, TheKeyColumnsShowTheWidestKeysWhole) {
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::ProgramLook look;
  sqlExec("INSERT INTO gl_tran (id, ac_id, ac_name, date, jr_no, amount, description) VALUES"
          " (1000000, '1100', 'Cash on Hand', '20240301', 'JV5000123', '5.0', 'float'),"
          " (1000001, '1100', 'Cash on Hand', '20190101', 'J', '-5.0', 'float')");
  ui::Window w;
  new accountClass(w.get());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto *lines = ui::find<RecordGrid>(w.get(), "TransactionTable");
  const auto keysCut = [&] {
    std::vector<std::string> keys;
    for (const std::string &c : ui::cutCells(lines))
      if (c.find(", column 0:") != std::string::npos || c.find(", column 2:") != std::string::npos)
        keys.push_back(c);
    return keys;
  };
  ASSERT_EQ(lines->records()->rowCount(), 2);
  EXPECT_EQ(keysCut(), std::vector<std::string>{});

  ui::type(w.get(), "var_filter", "2019");
  ui::click(w.get(), "btn_filter");
  boxes.expectNone();
  ASSERT_EQ(lines->records()->rowCount(), 1);
  EXPECT_EQ(keysCut(), std::vector<std::string>{});
  sqlExec("UPDATE gl_tran SET jr_no = 'JV5000999' WHERE id = 1000001");
  ui::click(w.get(), "btn_filter");
  EXPECT_EQ(keysCut(), std::vector<std::string>{});

  // A line that the list does not show still sizes the ID column.
  const int idWidth = lines->columnWidth(0);
  sqlExec("UPDATE gl_tran SET id = 10000000 WHERE id = 1000000");
  ui::click(w.get(), "btn_filter");
  EXPECT_GT(lines->columnWidth(0), idWidth);
}
