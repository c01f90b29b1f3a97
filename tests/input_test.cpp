// Odd input in every text field of every screen: quotes, LIKE wildcards, SQL comment and statement
// marks, control characters, non-ASCII and right-to-left text, blanks at both ends and 100,000
// characters. Each is stored and shown exactly as typed and never changes what SQL runs.
#include "account.h"
#include "bankrecon.h"
#include "chartac.h"
#include "financereport.h"
#include "grid.h"
#include "ledger.h"
#include "main.h"
#include "password.h"
#include "recorder.h"
#include "remove.h"
#include "store.h"
#include "totals.h"
#include "ui.h"
#include "user.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

void PrintTo(const QString &s, std::ostream *os) {
  if (s.size() > 120)
    *os << '"' << s.left(60).toStdString() << "...\" (" << s.size() << " characters)";
  else
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Odd {
  const char *label;
  QString text;
};

QString longText() {
  const QString unit = QString::fromUtf8("Ab€ש1_%' ");
  QString s;
  s.reserve(100000);
  while (s.size() < 100000)
    s += unit;
  s.truncate(100000);
  return s;
}

const std::vector<Odd> &oddTexts() {
  static const std::vector<Odd> texts = {
      {"SQL injection", QStringLiteral("x'); DROP TABLE gl_tran; --")},
      {"quotes and backslashes", QStringLiteral("O'Brien \"the elder\" `tick` \\ C:\\new")},
      {"LIKE wildcards", QStringLiteral("100% _sure_ %%")},
      {"comment and statement marks", QStringLiteral("a -- b ; c /* d */ ;")},
      {"control characters", QString::fromUtf8("tab\there \x01\x02 esc\x1b[31m del\x7f end")},
      {"non-ASCII", QString::fromUtf8("Grüße, naïve café — 東京 ½ 😀")},
      {"right-to-left", QString::fromUtf8("שלום עולם مرحبا \u202Ereversed\u202C")},
      {"blanks at both ends", QStringLiteral("  padded  ")},
      {"100,000 characters", longText()},
  };
  return texts;
}

std::string utf8(const QString &s) { return s.toStdString(); }

/// SQLite refuses LIKE patterns longer than 50,000 bytes with its own message.
bool patternTooLong(const QString &text) { return utf8(text).size() + 2 > 50000; }
const QString kPatternTooLong = QStringLiteral("Error due to : LIKE or GLOB pattern too complex");

/// Every table is still there, the totals of gl_tran included, with the file sound.
bool tablesIntact() {
  const SqlRows tables = sqlRows("SELECT name FROM sqlite_master WHERE type = 'table'"
                                 " AND name <> 'sqlite_sequence' ORDER BY name");
  const SqlRows expected{{"bank_csv_mapping"},
                         {"bank_import"},
                         {"chartac"},
                         {std::string(totals::kDateTable)},
                         {std::string(totals::kDayTable)},
                         {std::string(totals::kMonthTable)},
                         {std::string(totals::kStaleTable)},
                         {"gl_tran"},
                         {"storeinfo"},
                         {"user"}};
  EXPECT_EQ(tables, expected);
  const std::string check = sqlValue("PRAGMA integrity_check");
  EXPECT_EQ(check, "ok");
  return tables == expected && check == "ok";
}

/// A ledger line written with bound values, as the journal writes it.
void insertLine(const std::string &acId, const std::string &acName, const std::string &date,
                const std::string &jrNo, const std::string &amount, const std::string &desc) {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
  SQLite::Statement q(db, "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no,"
                          " amount, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(1, acId);
  q.bind(2, acName);
  q.bind(3, date.substr(0, 4));
  q.bind(4, date.substr(4, 2));
  q.bind(5, date.substr(6, 2));
  q.bind(6, date);
  q.bind(7, jrNo);
  q.bind(8, amount);
  q.bind(9, desc);
  q.exec();
}

/// The ledger date of the i-th odd text's line: one day each in March 2024.
std::string dayOf(std::size_t i) {
  return "202403" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
}

class OddInput : public ::testing::Test {
protected:
  QWidget *w() const { return window.get(); }
  RecordGrid *grid(const char *name) const { return ui::find<RecordGrid>(w(), name); }

  /// Types into the entry and checks that it took the whole text.
  void type(const char *entry, const QString &text) {
    ui::type(w(), entry, text);
    EXPECT_EQ(ui::text(w(), entry), text) << entry << " does not hold the text as typed";
    ++typed;
  }

  /// Checks the tables and prints what the test tried.
  void report(const char *screen, std::size_t texts = oddTexts().size()) {
    const bool intact = tablesIntact();
    std::printf("[ figures  ] %s: %zu odd texts, %d typed into entries, %d searches run as "
                "searches (%d patterns over the engine's 50,000 bytes refused with its message), "
                "tables %s\n",
                screen, texts, typed, searches, tooLong, intact ? "intact" : "DAMAGED");
  }

  /// Presses a contains-search and checks that it ran as a search: either it found `found`
  /// in column `col` of `g`, or (when `found` is empty) it found nothing. A pattern longer than
  /// the engine takes is refused with the engine's message.
  void expectSearch(const char *button, RecordGrid *g, int col, const QString &text,
                    const QString &found) {
    ui::click(w(), button);
    ++searches;
    tooLong += patternTooLong(text);
    if (patternTooLong(text)) {
      boxes.expectOne("Error", kPatternTooLong);
    } else if (found.isEmpty()) {
      boxes.expectOne("Error", "No record found");
    } else {
      boxes.expectNone();
      bool listed = false;
      for (const QStringList &row : ui::rows(g))
        listed = listed || row.value(col) == found;
      EXPECT_TRUE(listed) << "the search finds the text itself";
    }
  }

  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  int typed = 0;
  int searches = 0;
  int tooLong = 0;
};

TEST_F(OddInput, JournalStoresAndShowsEveryTextAsTyped) {
  new accountClass(w());
  boxes.expectNone();
  int posted = 0;
  for (const Odd &odd : oddTexts()) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    ui::choose(w(), "var_masterac", "Select");
    ui::type(w(), "var_year", "2024");
    ui::choose(w(), "var_month", "03");
    ui::choose(w(), "var_day", "15");
    for (const char *entry : {"var_ac_code", "var_ac_name", "var_jrno", "var_desc"})
      type(entry, t);
    ui::type(w(), "var_amount", "1");
    ui::click(w(), "btn_add");
    boxes.expectOne("Success", "Transaction Added Successfully");
    ++posted;
    EXPECT_EQ(sqlRows("SELECT ac_id, ac_name, jr_no, description FROM gl_tran"
                      " ORDER BY id DESC LIMIT 1"),
              (SqlRows{{utf8(t), utf8(t), utf8(t), utf8(t)}}));
    const QString id = QString::fromStdString(sqlValue("SELECT max(id) FROM gl_tran"));
    RecordGrid *lines = grid("TransactionTable");
    EXPECT_EQ(ui::row(lines, 0), (QStringList{id, "20240315", t, t, t, t, "1.0"}));

    ui::clickRow(lines, 0);
    for (const char *entry : {"var_jrno", "var_ac_code", "var_ac_name", "var_desc"})
      EXPECT_EQ(ui::text(w(), entry), t) << entry;
    ui::click(w(), "btn_clear");

    type("var_search", t);
    expectSearch("btn_search", grid("AccountTable"), 2, t, QString());
    type("var_filter", t);
    expectSearch("btn_filter", lines, 1, t, QString());

    // Year and Amount are checked before anything is written.
    ui::type(w(), "var_year", t);
    ui::choose(w(), "var_month", "03");
    ui::choose(w(), "var_day", "15");
    ui::type(w(), "var_ac_code", t);
    ui::type(w(), "var_desc", t);
    ui::type(w(), "var_amount", "1");
    ui::click(w(), "btn_add");
    boxes.expectOne("Error", "Year must be 4 digit");
    ui::type(w(), "var_year", "2024");
    ui::type(w(), "var_amount", t);
    ui::click(w(), "btn_add");
    boxes.expectOne("Error", "Amount must be number");
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), std::to_string(posted));
    ui::click(w(), "btn_clear");
  }
  report("journal");
}

TEST_F(OddInput, ChartOfAccountsStoresShowsAndSearchesEveryTextAsTyped) {
  new chartacClass(w());
  boxes.expectNone();
  for (const Odd &odd : oddTexts()) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    type("var_code", t);
    type("var_acname", t);
    ui::choose(w(), "var_actype", "Expense");
    ui::choose(w(), "var_stmttype", "Income Statement");
    ui::click(w(), "btn_add");
    boxes.expectOne("Success", "Account Added Successfully");
    EXPECT_EQ(sqlRows("SELECT ac_id, ac_name FROM chartac ORDER BY id DESC LIMIT 1"),
              (SqlRows{{utf8(t), utf8(t)}}));
    RecordGrid *chart = grid("ChartacTable");
    const int last = chart->records()->rowCount() - 1;
    EXPECT_EQ(ui::row(chart, last).mid(1), (QStringList{t, t, "Expense", "Income Statement"}));

    ui::clickRow(chart, last);
    EXPECT_EQ(ui::text(w(), "var_code"), t);
    EXPECT_EQ(ui::text(w(), "var_acname"), t);
    ui::click(w(), "btn_clear");

    for (const auto &[by, col, found] : {std::tuple{"ac_id", 1, t}, std::tuple{"ac_name", 2, t},
                                         std::tuple{"ac_type", 3, QString()}}) {
      SCOPED_TRACE(by);
      ui::choose(w(), "var_searchby", by);
      type("var_searchtxt", t);
      expectSearch("btn_search", chart, col, t, found);
    }
    ui::click(w(), "btn_clear");
  }
  EXPECT_EQ(sqlValue("SELECT count(*) FROM chartac"), std::to_string(24 + oddTexts().size()));
  report("chart of accounts");
}

TEST_F(OddInput, UsersStoreShowAndSearchEveryTextAsTyped) {
  new userClass(w());
  boxes.expectNone();
  int uid = 200;
  for (const Odd &odd : oddTexts()) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    const QString id = QString::number(++uid);
    ui::type(w(), "var_user_id", id);
    for (const char *entry : {"var_name", "var_pass", "var_email", "var_contact"})
      type(entry, t);
    ui::click(w(), "btn_add");
    boxes.expectOne("Success", "User Added Successfully");
    const SqlRows stored =
        sqlRows("SELECT name, email, contact, pass FROM user WHERE uid = " + utf8(id));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], utf8(t));
    EXPECT_EQ(stored[0][1], utf8(t));
    EXPECT_EQ(stored[0][2], utf8(t));
    EXPECT_TRUE(password::isStoredForm(stored[0][3]));
    EXPECT_TRUE(password::verify(utf8(t), stored[0][3])) << "the password is hashed as typed";

    RecordGrid *users = grid("UserTable");
    const int row = users->records()->rowCount() - 1;
    const QStringList shown = ui::row(users, row);
    EXPECT_EQ(shown.value(0), id);
    EXPECT_EQ(shown.value(1), t);
    EXPECT_EQ(shown.mid(4), (QStringList{t, t}));
    ui::clickRow(users, row);
    for (const char *entry : {"var_name", "var_email", "var_contact"})
      EXPECT_EQ(ui::text(w(), entry), t) << entry;
    EXPECT_EQ(ui::text(w(), "var_pass"), QString());
    ui::click(w(), "btn_clear");

    for (const char *by : {"Name", "Email", "Contact"}) {
      SCOPED_TRACE(by);
      ui::choose(w(), "var_searchby", by);
      type("var_searchtxt", t);
      expectSearch("btn_search", users, 0, t, id);
    }
    ui::click(w(), "btn_clear");

    // An ID that is no whole number is refused by the key, whatever it holds.
    ui::type(w(), "var_user_id", t);
    ui::type(w(), "var_name", t);
    ui::type(w(), "var_pass", t);
    ui::click(w(), "btn_add");
    boxes.expectOne("Error", "Error due to : datatype mismatch");
    ui::click(w(), "btn_clear");
  }
  EXPECT_EQ(sqlValue("SELECT count(*) FROM user"), std::to_string(2 + oddTexts().size()));
  report("users");
}

TEST_F(OddInput, LoginTakesEveryPasswordAsTypedAndRefusesOddIds) {
  std::vector<std::pair<QString, QString>> users; // {uid, password}
  int uid = 300;
  for (const Odd &odd : oddTexts()) {
    const QString id = QString::number(++uid);
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    SQLite::Statement q(db, "INSERT INTO user (uid, name, pass, utype, status)"
                            " VALUES (?, 'Odd', ?, 'Employee', 'Active')");
    q.bind(1, utf8(id));
    q.bind(2, password::hash(utf8(odd.text)));
    q.exec();
    users.emplace_back(id, odd.text);
  }
  new Login_System(w());
  int screens = 0;
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE(oddTexts()[i].label);
    const QString &t = oddTexts()[i].text;
    type("employee_id", users[i].first);
    type("password", t);
    ui::click(w(), "btn_login");
    boxes.expectNone();
    EXPECT_EQ(w()->findChildren<accountClass *>().size(), ++screens) << "the login opened";

    type("employee_id", t);
    type("password", t);
    ui::click(w(), "btn_login");
    boxes.expectOne("Error", "Invalid USERNAME / PASSWORD");
    type("employee_id", "100");
    ui::click(w(), "btn_admin");
    boxes.expectOne("Error", "Invalid USERNAME / PASSWORD");
  }
  report("login");
}

TEST_F(OddInput, StoreDetailsStoreAndShowEveryTextAsTyped) {
  new storeClass(w());
  boxes.expectNone();
  std::vector<Odd> texts = oddTexts();
  texts.push_back({"address of three lines", QStringLiteral("Lot 5\nJalan Satu\n\n 12345 ")});
  for (const Odd &odd : texts) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    RecordGrid *stores = grid("StoreTable");
    ui::clickRow(stores, 0);
    for (const char *entry : {"var_name", "var_license", "var_majikan_e_no"})
      type(entry, t);
    auto *address = ui::find<QPlainTextEdit>(w(), "txt_store_address");
    address->setPlainText(t);
    ui::click(w(), "btn_update");
    boxes.expectOne("Success", "Store Info Updated Successfully");
    EXPECT_EQ(sqlRows("SELECT store_name, license, no_majikan_e, address FROM storeinfo"),
              (SqlRows{{utf8(t), utf8(t), utf8(t), utf8(t)}}));
    EXPECT_EQ(ui::row(stores, 0), (QStringList{"100", t, t, t, t}));

    ui::click(w(), "btn_clear");
    ui::clickRow(stores, 0);
    for (const char *entry : {"var_name", "var_license", "var_majikan_e_no"})
      EXPECT_EQ(ui::text(w(), entry), t) << entry;
    EXPECT_EQ(address->toPlainText(), t);

    type("var_searchtxt", t);
    ui::click(w(), "btn_search");
    boxes.expectOne("Error", "No record found");
  }
  report("store details", texts.size());
}

TEST_F(OddInput, RemoveListsEveryLineAsStored) {
  for (std::size_t i = 0; i < oddTexts().size(); ++i) {
    const std::string t = utf8(oddTexts()[i].text);
    insertLine(t, t, dayOf(i), t, "1.0", t);
  }
  new removeClass(w());
  boxes.expectNone();
  const std::vector<QStringList> shown = ui::rows(grid("transactionTable"));
  ASSERT_EQ(shown.size(), oddTexts().size());
  for (std::size_t i = 0; i < oddTexts().size(); ++i) {
    SCOPED_TRACE(oddTexts()[i].label);
    const QString &t = oddTexts()[i].text;
    // Latest date first: the last text's line comes first.
    EXPECT_EQ(shown[oddTexts().size() - 1 - i],
              (QStringList{t, t, QString::fromStdString(dayOf(i)), t, "1.0"}));
  }
  report("remove all");
}

TEST_F(OddInput, LedgerShowsStoredTextsAndTakesOddSearchesFiltersAndYears) {
  for (std::size_t i = 0; i < oddTexts().size(); ++i) {
    const std::string t = utf8(oddTexts()[i].text);
    insertLine("1100", "Cash on Hand", dayOf(i), t, "1.0", t);
  }
  new ledgerClass(w());
  boxes.expectNone();
  RecordGrid *ledger = grid("TransactionTable");
  RecordGrid *accounts = grid("chartac_Table");
  ui::type(w(), "var_year", "2024");
  ui::choose(w(), "var_month", "03");
  ui::type(w(), "var_yearto", "2024");
  ui::choose(w(), "var_monthto", "03");
  ui::clickRow(accounts, 0); // 1100, Cash on Hand
  boxes.expectNone();
  const std::vector<QStringList> shown = ui::rows(ledger);
  ASSERT_EQ(shown.size(), oddTexts().size() + 1); // b/f first
  for (std::size_t i = 0; i < oddTexts().size(); ++i) {
    SCOPED_TRACE(oddTexts()[i].label);
    const QString &t = oddTexts()[i].text;
    EXPECT_EQ(shown[i + 1].mid(1, 4), (QStringList{QString::fromStdString(dayOf(i)), t, t, "1.0"}));
  }

  for (const Odd &odd : oddTexts()) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    type("var_search", t);
    expectSearch("btn_search", accounts, 2, t, QString());
    type("var_filter", t);
    expectSearch("btn_filter", ledger, 3, t, QString());
    // Years are taken as typed: the period is joined from them and compared as text.
    type("var_year", t);
    type("var_yearto", t);
    ui::click(w(), "btn_show_transaction");
    boxes.expectNone();
    ASSERT_GE(ledger->records()->rowCount(), 1);
    EXPECT_EQ(ui::row(ledger, 0).value(3), "b/f");
  }
  report("ledger");
}

TEST_F(OddInput, BankReconciliationShowsStoredTextsAndTakesOddFields) {
  for (std::size_t i = 0; i < oddTexts().size(); ++i)
    insertLine("1200", "Cash at Bank", dayOf(i), "B", "1.0", utf8(oddTexts()[i].text));
  new bankreconClass(w());
  boxes.expectNone();
  auto *statement = ui::find<QPlainTextEdit>(w(), "txt_bill_area");
  const auto fill = [&](const QString &code, const QString &year, const QString &balance) {
    type("var_ac_code", code);
    type("var_year", year);
    ui::choose(w(), "var_month", "03");
    type("var_search", balance);
    ui::click(w(), "btn_search");
  };
  fill("1200", "2024", "1000");
  boxes.expectNone();
  const std::vector<QStringList> shown = ui::rows(grid("chartac_Table"));
  ASSERT_EQ(shown.size(), oddTexts().size());
  for (std::size_t i = 0; i < oddTexts().size(); ++i) {
    SCOPED_TRACE(oddTexts()[i].label);
    const QString &t = oddTexts()[i].text;
    EXPECT_EQ(shown[i].value(2), t);
    EXPECT_TRUE(
        statement->toPlainText().contains(QString::fromStdString(dayOf(i)) + ' ' + t + " 1.0\n"));
  }

  for (const Odd &odd : oddTexts()) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    fill(t, "2024", "1000");
    boxes.expectOne("Error", "A/c not found");
    fill("1200", t, "1000");
    boxes.expectNone();
    EXPECT_TRUE(statement->toPlainText().contains("Month Ended : " + t + "0328\n"))
        << "the year is taken as typed";
    fill("1200", "2024", t);
    boxes.expectOne("Error", "Error due to : Bank Statement Balance \"" + t + "\" is not a number");
  }
  report("bank reconciliation");
}

TEST_F(OddInput, FinancialStatementsShowStoredNamesAndTakeOddYears) {
  const char *const codes[] = {"6000", "6200", "6300", "6400", "6500",
                               "6510", "6520", "6530", "4100"};
  ASSERT_EQ(std::size(codes), oddTexts().size());
  for (std::size_t i = 0; i < oddTexts().size(); ++i)
    insertLine(codes[i], utf8(oddTexts()[i].text), dayOf(i), "F", "1.0", "odd name");
  new financereportClass(w());
  boxes.expectNone();
  RecordGrid *trial = grid("trialbalanceTable");
  const std::vector<QStringList> shown = ui::rows(trial);
  for (std::size_t i = 0; i < oddTexts().size(); ++i) {
    SCOPED_TRACE(oddTexts()[i].label);
    bool listed = false;
    for (const QStringList &row : shown)
      listed = listed || (row.value(0) == codes[i] && row.value(1) == oddTexts()[i].text);
    EXPECT_TRUE(listed) << "the trial balance shows the name as written on the line";
  }

  for (const Odd &odd : oddTexts()) {
    SCOPED_TRACE(odd.label);
    const QString &t = odd.text;
    type("var_year", t);
    ui::choose(w(), "var_month", "01");
    type("var_yearto", t);
    ui::choose(w(), "var_monthto", "03");
    ui::click(w(), "btn_search");
    boxes.expectNone();
    ASSERT_GE(trial->records()->rowCount(), 1);
    EXPECT_EQ(ui::row(trial, 0).value(1), t + "0101-" + t + "0328") << "the bounds as typed";
  }
  report("financial statements");
}

} // namespace
