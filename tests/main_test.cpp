// The login window driven as a user would: typed fields, the two buttons and the Enter key.
#include "main.h"

#include "backup.h"
#include "clock.h"
#include "db.h"
#include "login.h"
#include "password.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

const QString kJournal = QStringLiteral("Brenvik Account");
const QString kDashboard = QStringLiteral("Brenvik Accounting System");
const QString kInvalid = QStringLiteral("Invalid USERNAME / PASSWORD");

class Login : public ::testing::Test {
protected:
  Login() : login(new Login_System(root.get())) {
    root->show();
    activate(root.get());
  }

  /// Shortcuts such as Enter act only in the active window, as on a desktop.
  static void activate(QWidget *w) {
    ui::settle(); // a window that just opened may still be taking the focus
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    ui::settle();
    EXPECT_EQ(QApplication::activeWindow(), w);
  }

  void fill(const QString &id, const QString &pass) {
    ui::type(root.get(), QStringLiteral("employee_id"), id);
    ui::type(root.get(), QStringLiteral("password"), pass);
  }

  /// Titles of the screen windows opened from the login window, in opening order.
  QStringList screens() const {
    ui::settle();
    QStringList titles;
    for (QWidget *w : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (w->isWindow())
        titles << w->windowTitle();
    return titles;
  }

  bool fieldsEmpty() const {
    return ui::text(root.get(), QStringLiteral("employee_id")).isEmpty() &&
           ui::text(root.get(), QStringLiteral("password")).isEmpty();
  }

  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window root;
  Login_System *login;
};

TEST_F(Login, WindowFormAndFields) {
  EXPECT_EQ(root->windowTitle(), QStringLiteral("Login System"));
  EXPECT_EQ(root->size(), QSize(1350, 700));
  EXPECT_EQ(root->pos(), QPoint(0, 0));
  // Only the password masks what is typed.
  EXPECT_EQ(login->employeeIdEntry()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(login->passwordEntry()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ui::find<QPushButton>(root.get(), QStringLiteral("btn_login"))->text(),
            QStringLiteral("Log In as Employee"));
  EXPECT_EQ(ui::find<QPushButton>(root.get(), QStringLiteral("btn_admin"))->text(),
            QStringLiteral("Admin"));
}

// Built under the program's own style sheet, as main() builds it.
TEST(LoginLook, PasswordShowsOneStarPerTypedCharacter) {
  ui::ProgramLook look;
  TempWorkdir dir;
  ui::Window root;
  auto *login = new Login_System(root.get());
  root->show();
  ui::expectStarMask(login->passwordEntry(), QStringLiteral("p4ss w\u00f6rd"));
}

TEST_F(Login, WhichScreenEachButtonOpens) {
  struct Case {
    const char *uid;
    const char *button;
    QString screen;
  };
  const Case cases[] = {
      {"100", "btn_login", kJournal},
      {"100", "btn_admin", kDashboard},
      {"101", "btn_login", kJournal},
      {"101", "btn_admin", kJournal}, // an employee never sees the dashboard
  };
  QStringList expected;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.uid) + " " + c.button);
    fill(QString::fromLatin1(c.uid), QStringLiteral("123"));
    ui::click(root.get(), QString::fromLatin1(c.button));
    boxes.expectNone();
    EXPECT_TRUE(fieldsEmpty());
    expected << c.screen;
    // Earlier windows stay open beside the new one.
    EXPECT_EQ(screens(), expected);
  }
}

TEST_F(Login, EnterAnywhereInTheLoginWindowLogsInAsEmployee) {
  fill(QStringLiteral("100"), QStringLiteral("123"));
  QTest::keyClick(login->employeeIdEntry(), Qt::Key_Return);
  boxes.expectNone();
  EXPECT_EQ(screens(), QStringList{kJournal});

  fill(QStringLiteral("101"), QString());
  activate(root.get()); // back to the login window, which the journal window took over from
  QTest::keyClick(login->passwordEntry(), Qt::Key_Enter);
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("All fields are required"));
  EXPECT_EQ(screens(), QStringList{kJournal});
}

TEST_F(Login, EnterInAnotherWindowDoesNotLogIn) {
  fill(QStringLiteral("101"), QStringLiteral("123"));
  ui::Window other;
  auto *entry = new QLineEdit(other.get());
  other->show();
  activate(other.get());
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_EQ(screens(), QStringList{});
  EXPECT_FALSE(fieldsEmpty());
}

TEST_F(Login, RefusalsKeepTheFields) {
  sqlExec("INSERT INTO user (uid, name, pass, utype, status) VALUES (102, 'Gone', 'abc', "
          "'Employee', 'Inactive')");
  struct Case {
    QString id;
    QString pass;
    QString message;
  };
  const Case cases[] = {
      {QString(), QStringLiteral("123"), QStringLiteral("All fields are required")},
      {QStringLiteral("101"), QString(), QStringLiteral("All fields are required")},
      {QStringLiteral("101"), QStringLiteral("124"), kInvalid},
      {QStringLiteral("999"), QStringLiteral("123"), kInvalid},
      {QStringLiteral("abc"), QStringLiteral("123"), kInvalid},
      {QStringLiteral("101' OR '1'='1"), QStringLiteral("x' OR '1'='1"), kInvalid},
      {QStringLiteral("102"), QStringLiteral("abc"), kInvalid}, // right password, Inactive
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id.toStdString() + " / " + c.pass.toStdString());
    for (const char *button : {"btn_login", "btn_admin"}) {
      fill(c.id, c.pass);
      ui::click(root.get(), QString::fromLatin1(button));
      const std::vector<Box> shown = boxes.take();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
      EXPECT_EQ(shown[0].text, c.message);
      EXPECT_EQ(shown[0].window, root.get());
      EXPECT_EQ(ui::text(root.get(), QStringLiteral("employee_id")), c.id);
      EXPECT_EQ(ui::text(root.get(), QStringLiteral("password")), c.pass);
    }
  }
  EXPECT_EQ(screens(), QStringList{});
}

TEST_F(Login, EveryRefusalDoesTheWorkOfOnePasswordVerification) {
  // How long a refusal takes must not tell whether the ID exists, is active or holds an old form.
  sqlExec("INSERT INTO user (uid, name, pass, utype, status) VALUES"
          " (102, 'Gone', 'abc', 'Employee', 'Inactive'),"
          " (103, 'Plain', 'old pw', 'Employee', 'Active'),"
          " (104, 'Foreign', '$2y$10$abcdefghijklmnopqrstuuKkWs3tYq5uQ7bZf0Jq1vI7gJtN9dO2', "
          "'Employee', 'Active'),"
          " (105, 'Unset', NULL, 'Employee', 'Active')");
  const struct {
    const char *id;
    const char *pass;
  } cases[] = {
      {"101", "124"},    // wrong password
      {"999", "123"},    // unknown ID
      {"abc", "123"},    // not an ID at all
      {"102", "abc"},    // inactive, right password
      {"103", "new pw"}, // plain text left by an earlier version
      {"104", "pw"},     // a hash form that is never verified
      {"105", "pw"},     // no password set
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + c.pass);
    fill(QString::fromLatin1(c.id), QString::fromLatin1(c.pass));
    const std::uint64_t before = password::verifications();
    ui::click(root.get(), QStringLiteral("btn_login"));
    boxes.expectOne(QStringLiteral("Error"), kInvalid);
    EXPECT_EQ(password::verifications() - before, 1u);
  }
  EXPECT_EQ(screens(), QStringList{});
}

TEST_F(Login, AnIdIsComparedAsANumber) {
  fill(QStringLiteral("0101"), QStringLiteral("123"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectNone();
  EXPECT_EQ(screens(), QStringList{kJournal});
}

TEST_F(Login, PlainPasswordFromAnOlderFileIsUpgradedAtTheFirstLogin) {
  sqlExec("UPDATE user SET pass = 'old pw' WHERE uid = 101");
  fill(QStringLiteral("101"), QStringLiteral("old pw"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectNone();
  const std::string stored = sqlValue("SELECT pass FROM user WHERE uid = 101");
  EXPECT_TRUE(password::isStoredForm(stored));
  EXPECT_TRUE(password::verify("old pw", stored));

  // The same password keeps working against the stored form; the stored form itself does not.
  fill(QStringLiteral("101"), QStringLiteral("old pw"));
  ui::click(root.get(), QStringLiteral("btn_admin"));
  boxes.expectNone();
  fill(QStringLiteral("101"), QString::fromStdString(stored));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectOne(QStringLiteral("Error"), kInvalid);
  EXPECT_EQ(screens(), (QStringList{kJournal, kJournal}));
}

TEST_F(Login, APasswordSetWhileTheLoginHashedIsKept) {
  // The login read the plain "old pw"; before its upgrade is written, the administrator sets a
  // new password on the User screen.
  sqlExec("UPDATE user SET pass = 'old pw' WHERE uid = 101");
  const std::string setMeanwhile = password::hash("n3w pw");
  sqlExec("UPDATE user SET pass = '" + setMeanwhile + "' WHERE uid = 101");
  db::write([](SQLite::Database &conn) {
    login::upgradeStoredForm(conn, 101, "old pw", password::hash("old pw"));
  });
  EXPECT_EQ(sqlValue("SELECT pass FROM user WHERE uid = 101"), setMeanwhile);
}

TEST_F(Login, ALegacyUserLogsInWhenTheUpgradeCannotBeWritten) {
  sqlExec("UPDATE user SET pass = 'old pw' WHERE uid = 101;"
          "CREATE TRIGGER no_writes BEFORE UPDATE ON user BEGIN"
          " SELECT RAISE(ABORT, 'attempt to write a readonly database'); END");
  fill(QStringLiteral("101"), QStringLiteral("old pw"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectNone();
  EXPECT_EQ(screens(), QStringList{kJournal});
  EXPECT_EQ(sqlValue("SELECT pass FROM user WHERE uid = 101"), "old pw");
}

TEST_F(Login, AnOlderOrForeignHashIsReplacedAtTheLoginAndItsTextNeverLogsIn) {
  char weaker[crypto_pwhash_STRBYTES];
  ASSERT_GE(sodium_init(), 0);
  ASSERT_EQ(crypto_pwhash_argon2i_str(weaker, "pw", 2, 3, 8 * 1024 * 1024), 0);
  sqlExec(std::string("UPDATE user SET pass = '") + weaker + "' WHERE uid = 101");
  fill(QStringLiteral("101"), QString::fromLatin1(weaker));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectOne(QStringLiteral("Error"), kInvalid);
  EXPECT_EQ(sqlValue("SELECT pass FROM user WHERE uid = 101"), weaker);

  fill(QStringLiteral("101"), QStringLiteral("pw"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectNone();
  const std::string stored = sqlValue("SELECT pass FROM user WHERE uid = 101");
  EXPECT_EQ(password::check("pw", stored), password::Match::Yes) << stored;
  EXPECT_EQ(screens(), QStringList{kJournal});
}

TEST_F(Login, DatabaseFailuresShowTheEnginesMessage) {
  sqlExec("DROP TABLE user");
  fill(QStringLiteral("101"), QStringLiteral("123"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("Error due to : no such table: user"));
  EXPECT_EQ(screens(), QStringList{});
}

TEST_F(Login, AScreenThatCannotBeBuiltLeavesNoWindow) {
  ASSERT_TRUE(QFile::remove(dir.file("images/menu_im.png")));
  fill(QStringLiteral("100"), QStringLiteral("123"));
  ui::click(root.get(), QStringLiteral("btn_admin"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Error due to : images/menu_im.png")))
      << shown[0].text.toStdString();
  EXPECT_EQ(screens(), QStringList{});
  // The login window stays usable.
  fill(QStringLiteral("101"), QStringLiteral("123"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  boxes.expectNone();
  EXPECT_EQ(screens(), QStringList{kJournal});
}

TEST_F(Login, ClosingTheLoginWindowClosesEveryScreen) {
  fill(QStringLiteral("100"), QStringLiteral("123"));
  ui::click(root.get(), QStringLiteral("btn_admin"));
  fill(QStringLiteral("101"), QStringLiteral("123"));
  ui::click(root.get(), QStringLiteral("btn_login"));
  QList<QPointer<QWidget>> opened;
  for (QWidget *w : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isWindow())
      opened << w;
  ASSERT_EQ(opened.size(), 2);
  root->close();
  ui::settle();
  EXPECT_FALSE(root.alive());
  for (const QPointer<QWidget> &w : opened)
    EXPECT_TRUE(w.isNull());
}

} // namespace

namespace {

std::vector<std::string> copyNames() {
  std::vector<std::string> names;
  for (const std::filesystem::path &p : backup::copies())
    names.push_back(p.filename().string());
  return names;
}

} // namespace

// The copy is made after the screen opened, on the event loop; a day on which the ledger has not
// changed since the newest copy adds none.
TEST_F(Login, TheFirstLoginOfADayOnAChangedLedgerKeepsACopyAfterTheScreenOpened) {
  QDateTime now(QDate(2026, 3, 2), QTime(8, 30, 0));
  clock_::ScopedNow clock([&now] { return now; });
  const auto loginAndWait = [&](const char *id, const QString &button) {
    fill(id, "123");
    ui::click(root.get(), button);
    EXPECT_TRUE(QTest::qWaitFor([] { return !backup::dailyRunning(); }));
  };
  fill("101", "123");
  ui::click(root.get(), QStringLiteral("btn_login"));
  EXPECT_TRUE(backup::dailyRunning()) << "the screen does not wait for the copy";
  EXPECT_TRUE(copyNames().empty());
  EXPECT_EQ(screens(), QStringList{kJournal});
  ASSERT_TRUE(QTest::qWaitFor([] { return !backup::dailyRunning(); }));
  boxes.expectNone();
  EXPECT_EQ(copyNames(), (std::vector<std::string>{"brenvik-2026-03-02-083000-daily.db"}));
  now = now.addSecs(3600);
  loginAndWait("100", QStringLiteral("btn_admin"));
  EXPECT_EQ(copyNames().size(), 1u) << "one copy a day";

  now = now.addDays(1);
  loginAndWait("101", QStringLiteral("btn_login"));
  EXPECT_EQ(copyNames().size(), 1u) << "the ledger is as the newest copy holds it";
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20260303', '7.5')");
  now = now.addSecs(60);
  loginAndWait("101", QStringLiteral("btn_login"));
  EXPECT_EQ(copyNames(), (std::vector<std::string>{"brenvik-2026-03-02-083000-daily.db",
                                                   "brenvik-2026-03-03-093100-daily.db"}));
  EXPECT_EQ(screens(), (QStringList{kJournal, kDashboard, kJournal, kJournal}));
  boxes.expectNone();
}

// Quitting while the copy is made leaves neither a copy nor its temporary, and no timer.
TEST_F(Login, ACopyNotYetWholeGoesWithTheWindow) {
  sqlExec("CREATE TABLE pad (x); INSERT INTO pad VALUES (zeroblob(8000000))");
  backup::dailyOrWarn(root.get());
  ASSERT_TRUE(backup::dailyRunning());
  EXPECT_EQ(QDir(QStringLiteral("backups")).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "the temporary";
  delete root.get();
  EXPECT_FALSE(backup::dailyRunning());
  EXPECT_TRUE(QDir(QStringLiteral("backups")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A copy that fails on the event loop, its folder gone before it could be named, says so in the
// one box and is not tried again that day.
TEST_F(Login, ADailyCopyFailingAfterTheLoginSaysSoOnce) {
  clock_::ScopedNow clock([] { return QDateTime(QDate(2026, 5, 5), QTime(9, 0, 0)); });
  backup::dailyOrWarn(root.get());
  ASSERT_TRUE(backup::dailyRunning());
  std::filesystem::remove_all("backups");
  ASSERT_TRUE(QTest::qWaitFor([] { return !backup::dailyRunning(); }));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].window, root.get());
  EXPECT_TRUE(shown[0].text.startsWith(backup::kFailedText)) << shown[0].text.toStdString();
  EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral(". The work goes on without it.")));
  EXPECT_FALSE(std::filesystem::exists("backups"));
  backup::dailyOrWarn(root.get());
  EXPECT_FALSE(backup::dailyRunning());
}

TEST_F(Login, AFailedDailyCopySaysSoOnceAndTheLoginGoesOn) {
  clock_::ScopedNow clock([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 0, 0)); });
  QFile blocker(QStringLiteral("backups")); // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  for (int i = 0; i < 2; ++i) {
    fill("101", "123");
    ui::click(root.get(), QStringLiteral("btn_login"));
  }
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
  EXPECT_TRUE(shown[0].text.startsWith(backup::kFailedText)) << shown[0].text.toStdString();
  EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral(". The work goes on without it.")));
  EXPECT_EQ(screens(), (QStringList{kJournal, kJournal}));
}
