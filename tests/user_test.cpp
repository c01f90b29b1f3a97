#include "user.h"

#include "db.h"
#include "dialogs.h"
#include "password.h"
#include "recorder.h"
#include "ui.h"
#include "users.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <optional>
#include <set>
#include <tuple>

namespace {

const QString kError = QStringLiteral("Error");
const QString kSuccess = QStringLiteral("Success");

struct Stored {
  std::string name, pass, utype, status, email, contact;
  bool operator==(const Stored &) const = default;
};

/// The user row as stored, or nullopt when there is none.
std::optional<Stored> stored(int uid) {
  const SqlRows r = sqlRows("SELECT name, pass, utype, status, email, contact FROM user WHERE "
                            "uid = " +
                            std::to_string(uid));
  if (r.empty())
    return std::nullopt;
  return Stored{r[0][0], r[0][1], r[0][2], r[0][3], r[0][4], r[0][5]};
}

std::string userCount() { return sqlValue("SELECT count(*) FROM user"); }

QStringList strings(std::initializer_list<const char *> texts) {
  QStringList out;
  for (const char *t : texts)
    out << QString::fromUtf8(t);
  return out;
}

class UserScreen : public ::testing::Test {
protected:
  void SetUp() override { open(); }

  void open() {
    screen = new userClass(window.get());
    window->show();
  }
  RecordGrid *grid() { return ui::find<RecordGrid>(window.get(), QStringLiteral("UserTable")); }
  QWidget *w() { return window.get(); }

  void fill(const QString &uid, const QString &name, const QString &pass) {
    ui::type(w(), QStringLiteral("var_user_id"), uid);
    ui::type(w(), QStringLiteral("var_name"), name);
    ui::type(w(), QStringLiteral("var_pass"), pass);
  }
  /// Save, expecting the success box.
  void save(const QString &uid, const QString &name, const QString &pass) {
    fill(uid, name, pass);
    ui::click(w(), QStringLiteral("btn_add"));
    boxes.expectOne(kSuccess, QStringLiteral("User Added Successfully"));
  }
  int rowOf(const QString &uid) {
    for (int r = 0; r < grid()->records()->rowCount(); ++r)
      if (grid()->records()->text(r, 0) == uid)
        return r;
    ADD_FAILURE() << "the grid does not list user " << uid.toStdString();
    return -1;
  }
  void clickUser(const QString &uid) { ui::clickRow(grid(), rowOf(uid)); }
  /// A second window of the screen, `other`, sets user `uid` Inactive and saves it.
  void deactivateIn(ui::Window &other, const QString &uid) {
    new userClass(other.get());
    ui::clickRow(ui::find<RecordGrid>(other.get(), QStringLiteral("UserTable")), rowOf(uid));
    ui::choose(other.get(), QStringLiteral("var_status"), QStringLiteral("Inactive"));
    ui::click(other.get(), QStringLiteral("btn_update"));
    boxes.expectOne(kSuccess, QStringLiteral("User Updated Successfully"));
  }

  /// Which of Save, Update, Delete are enabled.
  std::vector<bool> buttons() {
    return {ui::enabled(w(), QStringLiteral("btn_add")),
            ui::enabled(w(), QStringLiteral("btn_update")),
            ui::enabled(w(), QStringLiteral("btn_delete"))};
  }
  /// Every field of the form, in screen order.
  QStringList form() {
    return {ui::chosen(w(), QStringLiteral("var_searchby")),
            ui::text(w(), QStringLiteral("var_searchtxt")),
            ui::text(w(), QStringLiteral("var_user_id")),
            ui::text(w(), QStringLiteral("var_name")),
            ui::text(w(), QStringLiteral("var_pass")),
            ui::chosen(w(), QStringLiteral("var_utype")),
            ui::chosen(w(), QStringLiteral("var_status")),
            ui::text(w(), QStringLiteral("var_email")),
            ui::text(w(), QStringLiteral("var_contact"))};
  }
  /// No stored credential anywhere on the screen: not in the grid, not in any entry.
  void expectNoStoredPasswordShown() {
    std::set<QString> passes;
    for (const auto &row : sqlRows("SELECT pass FROM user WHERE pass IS NOT NULL"))
      passes.insert(QString::fromStdString(row[0]));
    const auto check = [&](const QString &shown, const std::string &where) {
      EXPECT_FALSE(shown.contains(QStringLiteral("$argon2"))) << where;
      EXPECT_FALSE(!shown.isEmpty() && passes.count(shown)) << where << ": " << shown.toStdString();
    };
    for (const QStringList &row : ui::rows(grid())) {
      EXPECT_EQ(row.size(), 6);
      for (const QString &cell : row)
        check(cell, "grid");
    }
    for (QLineEdit *e : w()->findChildren<QLineEdit *>())
      check(e->text(), e->objectName().toStdString());
  }

  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  userClass *screen = nullptr;
};

TEST_F(UserScreen, OpensWithEveryUserAndTheFormDefaults) {
  EXPECT_EQ(w()->windowTitle(), QStringLiteral("Brenvik Account"));
  EXPECT_EQ(w()->size(), QSize(1040, 500));
  EXPECT_EQ(w()->pos(), QPoint(220, 130));
  EXPECT_EQ(grid()->records()->columnIds(),
            strings({"uid", "name", "utype", "status", "email", "contact"}));
  QStringList headings;
  for (int c = 0; c < grid()->model()->columnCount(); ++c)
    headings << grid()->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headings, strings({"User ID", "Name", "User Type", "Status", "Email", "Contact"}));
  const std::vector<QStringList> expected{
      strings({"100", "Admin", "Admin", "Active", "", ""}),
      strings({"101", "Employee", "Employee", "Active", "", ""})};
  EXPECT_EQ(ui::rows(grid()), expected);

  EXPECT_EQ(form(), strings({"Select", "", "", "", "", "Employee", "Active", "", ""}));
  EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(ui::enabled(w(), QStringLiteral("btn_clear")));
  EXPECT_TRUE(ui::enabled(w(), QStringLiteral("btn_search")));
  const auto items = [&](const char *name) {
    QStringList l;
    auto *c = ui::find<QComboBox>(w(), QString::fromLatin1(name));
    for (int i = 0; i < c->count(); ++i)
      l << c->itemText(i);
    return l;
  };
  EXPECT_EQ(items("var_searchby"), strings({"Select", "Email", "Name", "Contact"}));
  EXPECT_EQ(items("var_utype"), strings({"Employee", "Admin"}));
  EXPECT_EQ(items("var_status"), strings({"Active", "Inactive"}));
  EXPECT_EQ(ui::find<QLineEdit>(w(), QStringLiteral("var_pass"))->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ui::find<QLineEdit>(w(), QStringLiteral("var_user_id"))->echoMode(), QLineEdit::Normal);
  expectNoStoredPasswordShown();
}

TEST_F(UserScreen, KeyboardFocusTabOrderAndCaptions) {
  QApplication::setActiveWindow(w());
  ui::settle();
  EXPECT_EQ(QApplication::focusWidget(), ui::find<QComboBox>(w(), QStringLiteral("var_searchby")));

  const QStringList order = strings({"var_searchby", "var_searchtxt", "btn_search", "var_user_id",
                                     "var_name", "var_pass", "var_utype", "var_status", "var_email",
                                     "var_contact", "btn_add", "btn_clear", "UserTable"});
  QStringList seen; // disabled Update and Delete are skipped by Tab
  for (int i = 0; i < order.size(); ++i) {
    seen << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(seen, order);

  const std::pair<const char *, const char *> captions[] = {
      {"var_searchby", "Search By"}, {"var_searchtxt", "Search Text"}, {"var_user_id", "User ID"},
      {"var_name", "Name"},          {"var_pass", "Password"},         {"var_utype", "User Type"},
      {"var_status", "Status"},      {"var_email", "Email"},           {"var_contact", "Contact"}};
  for (const auto &[field, caption] : captions) {
    SCOPED_TRACE(field);
    QWidget *f = ui::find<QWidget>(w(), QString::fromLatin1(field));
    EXPECT_EQ(f->accessibleName(), QString::fromLatin1(caption));
    bool buddy = false;
    for (QLabel *l : w()->findChildren<QLabel *>())
      buddy = buddy || (l->buddy() == f && l->text() == QString::fromLatin1(caption));
    EXPECT_TRUE(buddy);
  }
}

TEST_F(UserScreen, SaveStoresTheHashAndKeepsTheForm) {
  save(QStringLiteral("200"), QStringLiteral("Siti"), QStringLiteral("s3cret"));

  const auto u = stored(200);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->name, "Siti");
  EXPECT_EQ(u->utype, "Employee");
  EXPECT_EQ(u->status, "Active");
  EXPECT_EQ(u->email, "");
  EXPECT_EQ(u->contact, "");
  EXPECT_NE(u->pass, "s3cret");
  EXPECT_TRUE(password::isStoredForm(u->pass));
  EXPECT_TRUE(password::verify("s3cret", u->pass));
  EXPECT_FALSE(password::verify("s3cre", u->pass));
  EXPECT_EQ(sqlValue("SELECT count(*) FROM user WHERE uid = 200 AND coalesce(txt1, txt2, txt3, "
                     "txt4, txt5, txt6, txt7, txt8, txt9) IS NULL"),
            "1");

  EXPECT_EQ(ui::rows(grid()).back(), strings({"200", "Siti", "Employee", "Active", "", ""}));
  EXPECT_EQ(form(), strings({"Select", "", "200", "Siti", "s3cret", "Employee", "Active", "", ""}));
  EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
  expectNoStoredPasswordShown();

  // Type, status, e-mail and contact come from the form.
  fill(QStringLiteral("201"), QStringLiteral("Raj"), QStringLiteral("pw"));
  ui::choose(w(), QStringLiteral("var_utype"), QStringLiteral("Admin"));
  ui::choose(w(), QStringLiteral("var_status"), QStringLiteral("Inactive"));
  ui::type(w(), QStringLiteral("var_email"), QStringLiteral("raj@shop.example"));
  ui::type(w(), QStringLiteral("var_contact"), QStringLiteral("0123456789"));
  ui::click(w(), QStringLiteral("btn_add"));
  boxes.expectOne(kSuccess, QStringLiteral("User Added Successfully"));
  EXPECT_EQ(ui::rows(grid()).back(),
            strings({"201", "Raj", "Admin", "Inactive", "raj@shop.example", "0123456789"}));
}

TEST_F(UserScreen, SaveRefusals) {
  const struct {
    const char *uid, *name, *pass, *message;
  } cases[] = {
      {"", "Siti", "pw", "User ID, Password and Name must be required"},
      {"300", "", "pw", "User ID, Password and Name must be required"},
      {"300", "Siti", "", "User ID, Password and Name must be required"},
      {"100", "Siti", "pw", "This user ID already assigned, try different ID"},
      {"0101", "Siti", "pw", "This user ID already assigned, try different ID"},
      // Not a whole number: the integer key refuses it.
      {"abc", "Siti", "pw", "Error due to : datatype mismatch"},
      {"1.5", "Siti", "pw", "Error due to : datatype mismatch"},
      {"12a", "Siti", "pw", "Error due to : datatype mismatch"},
  };
  const std::vector<QStringList> before = ui::rows(grid());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.uid);
    fill(QString::fromUtf8(c.uid), QString::fromUtf8(c.name), QString::fromUtf8(c.pass));
    const QStringList typed = form();
    ui::click(w(), QStringLiteral("btn_add"));
    boxes.expectOne(kError, QString::fromUtf8(c.message));
    EXPECT_EQ(userCount(), "2");
    EXPECT_EQ(ui::rows(grid()), before);
    EXPECT_EQ(form(), typed);
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
  }
}

TEST_F(UserScreen, LeadingZeroDoesNotMakeANewId) {
  save(QStringLiteral("0102"), QStringLiteral("Mei"), QStringLiteral("pw"));
  EXPECT_TRUE(stored(102));
  EXPECT_EQ(ui::rows(grid()).back().first(), QStringLiteral("102"));

  fill(QStringLiteral("102"), QStringLiteral("Other"), QStringLiteral("pw"));
  ui::click(w(), QStringLiteral("btn_add"));
  boxes.expectOne(kError, QStringLiteral("This user ID already assigned, try different ID"));
  EXPECT_EQ(stored(102)->name, "Mei");
}

// Built under the program's own style sheet, as the dashboard builds it.
TEST(UserLook, PasswordShowsOneStarPerTypedCharacter) {
  ui::ProgramLook look;
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  new userClass(window.get());
  window->show();
  ui::expectStarMask(ui::find<QLineEdit>(window.get(), QStringLiteral("var_pass")),
                     QStringLiteral("s3cret \u00e9"));
}

TEST_F(UserScreen, RowClickCopiesStoredTextsButNoPassword) {
  sqlExec("INSERT INTO user (uid, name, pass, utype, status, email, contact) VALUES "
          "(250, '  Lim  ', 'plainpw', 'Admin', 'Inactive', ' a@b.example', '0123 456')");
  ui::click(w(), QStringLiteral("btn_clear"));
  ui::type(w(), QStringLiteral("var_pass"), QStringLiteral("typed before"));
  clickUser(QStringLiteral("250"));
  EXPECT_EQ(form(), strings({"Select", "", "250", "  Lim  ", "", "Admin", "Inactive",
                             " a@b.example", "0123 456"}));
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
  expectNoStoredPasswordShown();

  // A seeded user lacks e-mail and contact: they come back empty.
  clickUser(QStringLiteral("101"));
  EXPECT_EQ(form(), strings({"Select", "", "101", "Employee", "", "Employee", "Active", "", ""}));

  // Below the last row nothing changes.
  ui::type(w(), QStringLiteral("var_name"), QStringLiteral("edited"));
  ui::clickBelowRows(grid());
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_name")), QStringLiteral("edited"));
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));

  // Enter on the current row does what a click does.
  ui::click(w(), QStringLiteral("btn_clear"));
  grid()->setCurrentIndex(grid()->model()->index(rowOf(QStringLiteral("250")), 2));
  QTest::keyClick(grid(), Qt::Key_Return);
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_user_id")), QStringLiteral("250"));
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
}

TEST_F(UserScreen, UpdateWithoutPasswordKeepsTheCredential) {
  const std::string before = stored(100)->pass;
  clickUser(QStringLiteral("100"));
  ui::type(w(), QStringLiteral("var_name"), QStringLiteral("Boss"));
  ui::type(w(), QStringLiteral("var_email"), QStringLiteral("boss@shop.example"));
  ui::choose(w(), QStringLiteral("var_status"), QStringLiteral("Inactive"));
  const QStringList typed = form();
  ui::click(w(), QStringLiteral("btn_update"));
  boxes.expectOne(kSuccess, QStringLiteral("User Updated Successfully"));

  const auto u = stored(100);
  EXPECT_EQ(u->pass, before);
  EXPECT_TRUE(password::verify("123", u->pass));
  EXPECT_EQ(u->name, "Boss");
  EXPECT_EQ(u->email, "boss@shop.example");
  EXPECT_EQ(u->status, "Inactive");
  EXPECT_EQ(ui::rows(grid()).front(),
            strings({"100", "Boss", "Admin", "Inactive", "boss@shop.example", ""}));
  EXPECT_EQ(form(), typed);
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
  expectNoStoredPasswordShown();
}

TEST_F(UserScreen, UpdateWithPasswordReplacesTheCredential) {
  clickUser(QStringLiteral("101"));
  ui::type(w(), QStringLiteral("var_pass"), QStringLiteral("n3w-pass"));
  ui::click(w(), QStringLiteral("btn_update"));
  boxes.expectOne(kSuccess, QStringLiteral("User Updated Successfully"));
  const std::string pass = stored(101)->pass;
  EXPECT_TRUE(password::isStoredForm(pass));
  EXPECT_TRUE(password::verify("n3w-pass", pass));
  EXPECT_FALSE(password::verify("123", pass));
  EXPECT_TRUE(password::verify("123", stored(100)->pass));
  expectNoStoredPasswordShown();
}

TEST_F(UserScreen, UpdateAddressesTheIdInTheField) {
  clickUser(QStringLiteral("100"));
  ui::type(w(), QStringLiteral("var_user_id"), QStringLiteral("0101"));
  ui::type(w(), QStringLiteral("var_name"), QString());
  ui::click(w(), QStringLiteral("btn_update"));
  boxes.expectOne(kSuccess, QStringLiteral("User Updated Successfully"));
  EXPECT_EQ(stored(101)->name, ""); // Update may empty a name
  EXPECT_EQ(stored(101)->utype, "Admin");
  EXPECT_EQ(stored(100)->name, "Admin"); // the clicked user is left alone

  const std::vector<QStringList> before = ui::rows(grid());
  for (const auto &[uid, message] :
       {std::pair{"", "User ID must be required"}, std::pair{"999", "Invalid Employee ID"},
        std::pair{"abc", "Invalid Employee ID"}}) {
    SCOPED_TRACE(uid);
    ui::type(w(), QStringLiteral("var_user_id"), QString::fromLatin1(uid));
    ui::click(w(), QStringLiteral("btn_update"));
    boxes.expectOne(kError, QString::fromLatin1(message));
    EXPECT_EQ(ui::rows(grid()), before);
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
  }
}

TEST_F(UserScreen, DeleteAsksThenRemovesAndClears) {
  ui::click(w(), QStringLiteral("btn_clear"));
  ui::click(w(), QStringLiteral("btn_delete")); // disabled: nothing happens
  boxes.expectNone();

  clickUser(QStringLiteral("101"));
  for (const auto &[uid, message] :
       {std::pair{"", "User ID must be required"}, std::pair{"999", "Invalid User ID"}}) {
    ui::type(w(), QStringLiteral("var_user_id"), QString::fromLatin1(uid));
    ui::click(w(), QStringLiteral("btn_delete"));
    boxes.expectOne(kError, QString::fromLatin1(message));
  }

  ui::type(w(), QStringLiteral("var_user_id"), QStringLiteral("101"));
  boxes.answerConfirm(false);
  ui::click(w(), QStringLiteral("btn_delete"));
  boxes.expectOne(QStringLiteral("Confirm"), QStringLiteral("Do you really want to delete?"));
  EXPECT_TRUE(stored(101));
  EXPECT_EQ(ui::text(w(), QStringLiteral("var_user_id")), QStringLiteral("101"));

  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_delete"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, QStringLiteral("confirm"));
  EXPECT_EQ(shown[1].title, QStringLiteral("Delete"));
  EXPECT_EQ(shown[1].text, QStringLiteral("User Deleted Successfully"));
  EXPECT_FALSE(stored(101));
  EXPECT_EQ(ui::rows(grid()).size(), 1u);
  EXPECT_EQ(form(), strings({"Select", "", "", "", "", "Admin", "Active", "", ""}));
  EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
}

// Window B sets user 101 inactive while window A shows the user as active: A's Delete is refused
// as its Update would be, and the user stays as B left it. After a fresh list A's Delete goes.
TEST_F(UserScreen, DeleteOfAUserChangedInAnotherWindowIsRefused) {
  clickUser(QStringLiteral("101"));
  ui::Window other;
  deactivateIn(other, QStringLiteral("101"));

  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_delete"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, kError);
  EXPECT_EQ(shown[1].window, w());
  EXPECT_EQ(shown[1].text,
            QStringLiteral("This record was changed elsewhere since it was shown here, so nothing "
                           "was deleted. Search again and pick the record before you delete it."));
  ASSERT_TRUE(stored(101));
  EXPECT_EQ(stored(101)->status, "Inactive");
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));

  ui::click(w(), QStringLiteral("btn_clear"));
  clickUser(QStringLiteral("101"));
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_delete"));
  const std::vector<Box> done = boxes.take();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].text, QStringLiteral("User Deleted Successfully"));
  EXPECT_FALSE(stored(101));
}

// Window B sets user 101 inactive while window A shows the user as active: A's Update, with a
// new e-mail and password, is refused in this screen's words and writes neither, and A's form
// keeps what was typed. Picked again, with no change between, the same Update goes through.
TEST_F(UserScreen, UpdateOfAUserChangedInAnotherWindowIsRefused) {
  clickUser(QStringLiteral("101"));
  ui::Window other;
  deactivateIn(other, QStringLiteral("101"));
  const std::optional<Stored> changed = stored(101);
  ASSERT_TRUE(changed);

  ui::type(w(), QStringLiteral("var_email"), QStringLiteral("clerk@example.com"));
  ui::type(w(), QStringLiteral("var_pass"), QStringLiteral("482"));
  const QStringList typed = form();
  ui::click(w(), QStringLiteral("btn_update"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, kError);
  EXPECT_EQ(shown[0].window, w());
  EXPECT_EQ(shown[0].text,
            dialogs::changedElsewhere(dialogs::Refused::Update, dialogs::PickAgain::BySearch));
  EXPECT_TRUE(stored(101) == changed) << "nothing of A's Update is written";
  EXPECT_TRUE(password::verify("123", stored(101)->pass));
  EXPECT_EQ(form(), typed);
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));

  ui::click(w(), QStringLiteral("btn_clear"));
  clickUser(QStringLiteral("101"));
  ui::type(w(), QStringLiteral("var_email"), QStringLiteral("clerk@example.com"));
  ui::type(w(), QStringLiteral("var_pass"), QStringLiteral("482"));
  ui::click(w(), QStringLiteral("btn_update"));
  boxes.expectOne(kSuccess, QStringLiteral("User Updated Successfully"));
  const auto saved = stored(101);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->email, "clerk@example.com");
  EXPECT_EQ(saved->status, "Inactive") << "B's change is kept under A's";
  EXPECT_TRUE(password::verify("482", saved->pass));
}

// The search column becomes part of the statement: the password, or anything else that is not
// one of the list's searchable columns, never reaches it.
TEST_F(UserScreen, ASearchColumnNotOfTheListIsRefusedBeforeItReachesTheStatement) {
  for (const char *column : {"pass", "name LIKE '%' OR 1 = 1 OR name", "uid", ""}) {
    SCOPED_TRACE(column);
    RecordTable rows;
    EXPECT_THROW(
        db::read([&](SQLite::Database &conn) { users::search(conn, column, "$argon2", rows); }),
        std::invalid_argument);
    EXPECT_EQ(rows.rowCount(), 0u);
  }
}

TEST_F(UserScreen, ClearEmptiesTheFormAndListsEveryone) {
  ui::choose(w(), QStringLiteral("var_searchby"), QStringLiteral("Name"));
  ui::type(w(), QStringLiteral("var_searchtxt"), QStringLiteral("emp"));
  ui::click(w(), QStringLiteral("btn_search"));
  ASSERT_EQ(ui::rows(grid()).size(), 1u);
  clickUser(QStringLiteral("101"));
  ui::type(w(), QStringLiteral("var_pass"), QStringLiteral("x"));
  sqlExec("INSERT INTO user (uid, name) VALUES (300, 'Late')"); // seen at the next listing

  ui::click(w(), QStringLiteral("btn_clear"));
  boxes.expectNone();
  EXPECT_EQ(form(), strings({"Select", "", "", "", "", "Admin", "Active", "", ""}));
  EXPECT_EQ(ui::rows(grid()).size(), 3u);
  EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));
}

TEST_F(UserScreen, SearchRefusalsAndMatches) {
  // "Select" is checked before the text.
  ui::click(w(), QStringLiteral("btn_search"));
  boxes.expectOne(kError, QStringLiteral("Select Search by option"));
  ui::type(w(), QStringLiteral("var_searchtxt"), QStringLiteral("ad"));
  ui::click(w(), QStringLiteral("btn_search"));
  boxes.expectOne(kError, QStringLiteral("Select Search by option"));
  ui::choose(w(), QStringLiteral("var_searchby"), QStringLiteral("Name"));
  ui::type(w(), QStringLiteral("var_searchtxt"), QString());
  ui::click(w(), QStringLiteral("btn_search"));
  boxes.expectOne(kError, QStringLiteral("Search input should be required"));

  sqlExec("INSERT INTO user (uid, name, pass, utype, status, email, contact) VALUES "
          "(90, 'Nur', 'x', 'Employee', 'Active', 'nur@admin.example', '0199'),"
          "(95, 'Tan', 'x', 'Employee', 'Active', 'tan@shop.example', '0388')");
  clickUser(QStringLiteral("101"));
  const QStringList typed = form();
  // Case does not matter for ASCII letters; results in uid order; form and buttons untouched.
  ui::type(w(), QStringLiteral("var_searchtxt"), QStringLiteral("ad"));
  ui::click(w(), QStringLiteral("btn_search"));
  boxes.expectNone();
  EXPECT_EQ(ui::rows(grid()),
            (std::vector<QStringList>{strings({"100", "Admin", "Admin", "Active", "", ""})}));
  QStringList searched = typed;
  searched[1] = QStringLiteral("ad");
  EXPECT_EQ(form(), searched);
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));

  // Each entry searches its own column.
  for (const auto &[by, text, uids] :
       {std::tuple{"Email", "ADMIN", "90"}, std::tuple{"Contact", "0", "90 95"},
        std::tuple{"Name", "a_m", "100"}, std::tuple{"Name", "%", "90 95 100 101"}}) {
    SCOPED_TRACE(std::string(by) + " " + text);
    ui::choose(w(), QStringLiteral("var_searchby"), QString::fromLatin1(by));
    ui::type(w(), QStringLiteral("var_searchtxt"), QString::fromLatin1(text));
    ui::click(w(), QStringLiteral("btn_search"));
    boxes.expectNone();
    QStringList found;
    for (const QStringList &row : ui::rows(grid()))
      found << row.first();
    EXPECT_EQ(found.join(QLatin1Char(' ')), QString::fromLatin1(uids));
  }

  // No match: the grid keeps what it showed.
  const std::vector<QStringList> before = ui::rows(grid());
  ui::choose(w(), QStringLiteral("var_searchby"), QStringLiteral("Email"));
  ui::type(w(), QStringLiteral("var_searchtxt"), QStringLiteral("nobody"));
  ui::click(w(), QStringLiteral("btn_search"));
  boxes.expectOne(kError, QStringLiteral("No record found"));
  EXPECT_EQ(ui::rows(grid()), before);
  expectNoStoredPasswordShown();
}

TEST_F(UserScreen, TextsAreStoredShownAndSearchedAsData) {
  const QString longText = QString(6000, QLatin1Char('x')) + QStringLiteral("end");
  const QStringList texts{QStringLiteral("O'Brien \"Bob\""),
                          QStringLiteral("100% _sure_ -- ; DROP TABLE user"),
                          QStringLiteral("Zoë Ødegård 山田"), longText};
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const QString uid = QString::number(400 + i);
    ui::click(w(), QStringLiteral("btn_clear"));
    ui::type(w(), QStringLiteral("var_email"), texts[i]);
    ui::type(w(), QStringLiteral("var_contact"), texts[i]);
    save(uid, texts[i], texts[i]);
    const auto u = stored(400 + i);
    ASSERT_TRUE(u);
    EXPECT_EQ(QString::fromStdString(u->name), texts[i]);
    EXPECT_EQ(QString::fromStdString(u->email), texts[i]);
    EXPECT_EQ(QString::fromStdString(u->contact), texts[i]);
    EXPECT_TRUE(password::verify(texts[i].toStdString(), u->pass));
    EXPECT_EQ(ui::rows(grid()).back(), (QStringList{uid, texts[i], QStringLiteral("Admin"),
                                                    QStringLiteral("Active"), texts[i], texts[i]}));

    // Back into the form whole, and through Update unchanged.
    clickUser(uid);
    EXPECT_EQ(ui::text(w(), QStringLiteral("var_name")), texts[i]);
    EXPECT_EQ(ui::text(w(), QStringLiteral("var_email")), texts[i]);
    EXPECT_EQ(ui::text(w(), QStringLiteral("var_contact")), texts[i]);
    ui::click(w(), QStringLiteral("btn_update"));
    boxes.expectOne(kSuccess, QStringLiteral("User Updated Successfully"));
    EXPECT_EQ(QString::fromStdString(stored(400 + i)->name), texts[i]);
    EXPECT_EQ(stored(400 + i)->pass, u->pass);
  }
  EXPECT_EQ(userCount(), "6");

  // A quote and "--" are ordinary characters of the pattern.
  for (const auto &[text, uids] :
       {std::pair{"'", "400"}, std::pair{"\"Bob", "400"}, std::pair{"-- ;", "401"},
        std::pair{"Ødegård 山", "402"}, std::pair{"xend", "403"}}) {
    SCOPED_TRACE(text);
    ui::choose(w(), QStringLiteral("var_searchby"), QStringLiteral("Contact"));
    ui::type(w(), QStringLiteral("var_searchtxt"), QString::fromUtf8(text));
    ui::click(w(), QStringLiteral("btn_search"));
    boxes.expectNone();
    QStringList found;
    for (const QStringList &row : ui::rows(grid()))
      found << row.first();
    EXPECT_EQ(found.join(QLatin1Char(' ')), QString::fromLatin1(uids));
  }
  expectNoStoredPasswordShown();
}

TEST_F(UserScreen, WritesRefusedByTheDatabaseLeaveTheScreenAsItWas) {
  sqlExec("CREATE TRIGGER no_insert BEFORE INSERT ON user BEGIN SELECT RAISE(ABORT, 'user table is "
          "locked'); END;"
          "CREATE TRIGGER no_update BEFORE UPDATE ON user BEGIN SELECT RAISE(ABORT, 'user table is "
          "locked'); END;"
          "CREATE TRIGGER no_delete BEFORE DELETE ON user BEGIN SELECT RAISE(ABORT, 'user table is "
          "locked'); END;");
  const std::string before = sqlValue("SELECT group_concat(uid || name || pass || utype || status, "
                                      "'|') FROM user");
  const std::vector<QStringList> grid0 = ui::rows(grid());

  fill(QStringLiteral("300"), QStringLiteral("New"), QStringLiteral("pw"));
  QStringList typed = form();
  ui::click(w(), QStringLiteral("btn_add"));
  boxes.expectOne(kError, QStringLiteral("Error due to : user table is locked"));
  EXPECT_EQ(form(), typed);
  EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false}));

  clickUser(QStringLiteral("101"));
  ui::type(w(), QStringLiteral("var_name"), QStringLiteral("Changed"));
  ui::type(w(), QStringLiteral("var_pass"), QStringLiteral("new"));
  typed = form();
  ui::click(w(), QStringLiteral("btn_update"));
  boxes.expectOne(kError, QStringLiteral("Error due to : user table is locked"));
  EXPECT_EQ(form(), typed);
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));

  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_delete"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, QStringLiteral("Error due to : user table is locked"));
  EXPECT_EQ(form(), typed); // not cleared
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));

  EXPECT_EQ(sqlValue("SELECT group_concat(uid || name || pass || utype || status, '|') FROM user"),
            before);
  EXPECT_EQ(ui::rows(grid()), grid0);
}

TEST_F(UserScreen, ReadsWithoutTheTableReportAndKeepTheScreen) {
  clickUser(QStringLiteral("100"));
  ui::choose(w(), QStringLiteral("var_searchby"), QStringLiteral("Name"));
  ui::type(w(), QStringLiteral("var_searchtxt"), QStringLiteral("a"));
  sqlExec("ALTER TABLE user RENAME TO user_old");
  const std::vector<QStringList> grid0 = ui::rows(grid());
  const QStringList typed = form();
  for (const char *button : {"btn_search", "btn_clear", "btn_update"}) {
    SCOPED_TRACE(button);
    ui::click(w(), QString::fromLatin1(button));
    boxes.expectOne(kError, QStringLiteral("Error due to : no such table: user"));
    EXPECT_EQ(form(), typed);
    EXPECT_EQ(ui::rows(grid()), grid0);
    EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
  }

  // Opening on a file without the table reports it and lists nothing.
  ui::Window second;
  new userClass(second.get());
  boxes.expectOne(kError, QStringLiteral("Error due to : no such table: user"));
  EXPECT_EQ(second->findChild<RecordGrid *>(QStringLiteral("UserTable"))->records()->rowCount(), 0);
}

} // namespace
