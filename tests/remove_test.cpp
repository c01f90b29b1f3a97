#include "remove.h"

#include "backup.h"
#include "db.h"
#include "recorder.h"
#include "removal.h"
#include "totals.h"
#include "totals_make.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace {

const QString kAsk = QStringLiteral("Are you sure to remove?");
const QString kNotReadWhole =
    QStringLiteral("The list was not read to its end; Remove deletes nothing until it is.");

std::string lineCount() { return sqlValue("SELECT count(*) FROM gl_tran"); }

/// `n` lines spread over dates from 20200101 on, written straight to the file.
void postLines(int n) {
  sqlExec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
          std::to_string(n) +
          ") INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount,"
          " description) SELECT '1100', 'Cash on Hand', '2020', '01', '01',"
          " printf('%04d%02d%02d', 2020 + i % 7, 1 + i % 12, 1 + i % 28), '', printf('%d.0', i),"
          " 'line ' || i FROM k");
}

/// Marks the totals stale, so that the list is read whole, under its progress, as on a file
/// without them.
void withoutTotals() {
  sqlExec("INSERT OR IGNORE INTO " + std::string(totals::kStaleTable) + " VALUES (1)");
}

class RemoveScreen : public ::testing::Test {
protected:
  void open() {
    screen = new removeClass(window.get());
    window->show();
  }
  RecordGrid *grid() {
    return ui::find<RecordGrid>(window.get(), QStringLiteral("transactionTable"));
  }
  QWidget *w() { return window.get(); }

  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  removeClass *screen = nullptr;
};

TEST_F(RemoveScreen, ListsLinesAsStoredLatestDateFirst) {
  sqlExec("INSERT INTO gl_tran (ac_id, ac_name, date, description, amount) VALUES"
          " ('1100', 'Cash on Hand', '20240115', 'Float', '100.0'),"
          " ('4000', 'Sales Income', '20250301', 'O''Brien \"cash\" -- 100% _x_', '-12.5'),"
          " ('1200', 'Cash at Bank', '20231231', 'Zoë Ødegård 山田', '0.05'),"
          " ('6000', NULL, '20240601', NULL, '-7.25')");
  open();
  boxes.expectNone();

  EXPECT_EQ(w()->windowTitle(), QStringLiteral("Brenvik Account"));
  EXPECT_EQ(w()->size(), QSize(1040, 500));
  EXPECT_EQ(w()->pos(), QPoint(220, 130));
  QStringList labels;
  for (QLabel *l : w()->findChildren<QLabel *>())
    labels << l->text();
  EXPECT_TRUE(
      labels.contains(QStringLiteral("Remove all gl transactions except Chart of Account")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Please backup your data before remove")));
  EXPECT_EQ(ui::find<QPushButton>(w(), QStringLiteral("btn_remove"))->text(),
            QStringLiteral("Remove"));

  QStringList headings;
  for (int c = 0; c < grid()->model()->columnCount(); ++c)
    headings << grid()->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headings, (QStringList{QStringLiteral("Account Code"), QStringLiteral("Name"),
                                   QStringLiteral("Date"), QStringLiteral("Description"),
                                   QStringLiteral("Amount")}));
  const std::vector<QStringList> expected{
      {QStringLiteral("4000"), QStringLiteral("Sales Income"), QStringLiteral("20250301"),
       QStringLiteral("O'Brien \"cash\" -- 100% _x_"), QStringLiteral("-12.5")},
      {QStringLiteral("6000"), QString(), QStringLiteral("20240601"), QString(),
       QStringLiteral("-7.25")},
      {QStringLiteral("1100"), QStringLiteral("Cash on Hand"), QStringLiteral("20240115"),
       QStringLiteral("Float"), QStringLiteral("100.0")},
      {QStringLiteral("1200"), QStringLiteral("Cash at Bank"), QStringLiteral("20231231"),
       QStringLiteral("Zoë Ødegård 山田"), QStringLiteral("0.05")}};
  EXPECT_EQ(ui::rows(grid()), expected);

  // A row click does nothing.
  ui::clickRow(grid(), 0);
  boxes.expectNone();
  EXPECT_EQ(ui::rows(grid()), expected);
}

TEST_F(RemoveScreen, KeyboardFocusAndTabOrder) {
  open();
  QApplication::setActiveWindow(w());
  ui::settle();
  auto *remove = ui::find<QPushButton>(w(), QStringLiteral("btn_remove"));
  EXPECT_EQ(QApplication::focusWidget(), remove);
  QTest::keyClick(remove, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), grid());
  EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove"));
}

TEST_F(RemoveScreen, ListsEveryLineWithOneModelReset) {
  postLines(2500);
  open();
  ASSERT_EQ(grid()->records()->rowCount(), 2500);
  for (int r = 1; r < 2500; ++r)
    ASSERT_GE(grid()->records()->text(r - 1, 2), grid()->records()->text(r, 2)) << "row " << r;

  int resets = 0;
  QObject::connect(grid()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  screen->show();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(grid()->records()->rowCount(), 2500);
}

// The list read a page at a time shows what the whole read shows, row for row: lines of one date
// by id across page edges, undated and empty dates last and first as the sort puts them, and
// nothing posted after the list was read.
TEST_F(RemoveScreen, ThePagedListEqualsTheWholeRead) {
  postLines(700); // 25 lines a date: dates span the 128-row pages
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', NULL, '1.0'),"
          " ('1200', '', '2.0'), ('1300', NULL, NULL), ('1400', '20991231', 'x')");
  open();
  ASSERT_NE(grid()->records()->pages(), nullptr) << "the totals are kept: the list is paged";
  postLines(300); // posted since: not listed, neither paged nor whole
  const std::vector<QStringList> paged = ui::rows(grid());
  ASSERT_EQ(paged.size(), 704u);
  EXPECT_EQ(paged.front().value(2), QStringLiteral("20991231"));
  EXPECT_EQ(paged.back().value(0), QStringLiteral("1300"));

  sqlExec("DELETE FROM gl_tran WHERE id > 704");
  withoutTotals();
  screen->show();
  ASSERT_EQ(grid()->records()->pages(), nullptr);
  EXPECT_EQ(ui::rows(grid()), paged);
}

TEST_F(RemoveScreen, NoKeepsEveryLine) {
  postLines(30);
  open();
  const std::vector<QStringList> before = ui::rows(grid());
  boxes.answerConfirm(false);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.expectOne(QStringLiteral("Confirm"), kAsk);
  EXPECT_EQ(lineCount(), "30");
  EXPECT_EQ(ui::rows(grid()), before);
}

TEST_F(RemoveScreen, YesRemovesEveryLineSilentlyAndNumberingContinues) {
  postLines(40);
  sqlExec("DELETE FROM gl_tran WHERE id = 40"); // the highest id ever given stays 40
  sqlExec("UPDATE gl_tran SET txt1 = 'x' WHERE id < 10");
  open();
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.expectOne(QStringLiteral("Confirm"), kAsk); // and no success box
  EXPECT_EQ(lineCount(), "0");
  EXPECT_EQ(grid()->records()->rowCount(), 0);
  EXPECT_TRUE(ui::enabled(w(), QStringLiteral("btn_remove")));
  EXPECT_EQ(sqlValue("SELECT count(*) FROM chartac"), "24");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM user"), "2");
  EXPECT_EQ(sqlValue("SELECT store_name FROM storeinfo WHERE sid = 100"), "My Store");

  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20260101', '1.0')");
  EXPECT_EQ(sqlValue("SELECT id FROM gl_tran"), "41");

  // The line posted since was never listed here, so Remove keeps it, says so and lists it; the
  // next Remove takes it.
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, kAsk);
  EXPECT_EQ(shown[1].title, QStringLiteral("Info"));
  EXPECT_EQ(shown[1].text, QStringLiteral("1 line posted since the list was read was kept."));
  EXPECT_EQ(lineCount(), "1");
  ASSERT_EQ(grid()->records()->rowCount(), 1);
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.expectOne(QStringLiteral("Confirm"), kAsk);
  EXPECT_EQ(lineCount(), "0");
}

// Another window works on the ledger between the listing and the Yes: Remove deletes exactly
// the lines it listed. A line posted since stays, a line corrected since goes (it was listed),
// a line deleted since is simply gone.
TEST_F(RemoveScreen, RemovesOnlyTheLinesItListed) {
  postLines(6);
  open();
  ASSERT_EQ(grid()->records()->rowCount(), 6);
  sqlExec("INSERT INTO gl_tran (ac_id, ac_name, date, description, amount) VALUES"
          " ('1200', 'Cash at Bank', '20190101', 'posted meanwhile', '5.0'),"
          " ('1200', 'Cash at Bank', '20300101', 'posted meanwhile', '-5.0');"
          " UPDATE gl_tran SET amount = '99.0' WHERE id = 6;"
          " DELETE FROM gl_tran WHERE id = 2");
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, kAsk);
  EXPECT_EQ(shown[1].kind, QStringLiteral("info"));
  EXPECT_EQ(shown[1].window, w());
  EXPECT_EQ(shown[1].text, QStringLiteral("2 lines posted since the list was read were kept."));
  EXPECT_EQ(sqlRows("SELECT id, description FROM gl_tran ORDER BY id"),
            (SqlRows{{"7", "posted meanwhile"}, {"8", "posted meanwhile"}}));
  EXPECT_EQ(ui::rows(grid()).size(), 2u) << "the list shows what is left";
}

TEST_F(RemoveScreen, YesOnAnEmptyLedgerIsSilent) {
  open();
  EXPECT_EQ(grid()->records()->rowCount(), 0);
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.expectOne(QStringLiteral("Confirm"), kAsk);
  EXPECT_EQ(grid()->records()->rowCount(), 0);
}

TEST_F(RemoveScreen, AFailedRemovalDeletesNothing) {
  postLines(10);
  // The third line refuses to go, after two others went in the same statement.
  sqlExec("CREATE TRIGGER keep_line BEFORE DELETE ON gl_tran WHEN old.id = 3"
          " BEGIN SELECT RAISE(ABORT, 'ledger is locked'); END");
  open();
  const std::vector<QStringList> before = ui::rows(grid());
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, QStringLiteral("Error"));
  EXPECT_EQ(shown[1].text, QStringLiteral("Error due to : ledger is locked"));
  EXPECT_EQ(lineCount(), "10");
  EXPECT_EQ(ui::rows(grid()), before);
}

TEST_F(RemoveScreen, AMissingLedgerTableIsReported) {
  sqlExec("DROP TABLE gl_tran");
  open();
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("Error due to : no such table: gl_tran"));
  EXPECT_EQ(grid()->records()->rowCount(), 0);
  EXPECT_TRUE(ui::find<QLabel>(w(), QStringLiteral("lbl_unread"))->isVisible());

  // Remove reads the list again before it asks, and the same failure stops it there.
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Error due to : no such table: gl_tran"));
  EXPECT_EQ(shown[1].text, kNotReadWhole);
  EXPECT_TRUE(backup::copies().empty());
}

} // namespace

namespace {

TEST_F(RemoveScreen, ARemovalFirstKeepsACopyThatHoldsEveryLineRemoved) {
  postLines(300);
  const SqlRows lines = sqlRows("SELECT * FROM gl_tran ORDER BY id");
  open();
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.expectOne(QStringLiteral("Confirm"), kAsk);
  EXPECT_EQ(lineCount(), "0");

  const std::vector<std::filesystem::path> copies = backup::copies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string name = copies[0].filename().string();
  EXPECT_TRUE(name.starts_with("brenvik-") && name.ends_with("-removal.db")) << name;
  EXPECT_EQ(std::filesystem::status(copies[0]).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(QDir(QStringLiteral("backups")).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no temporary file is left";

  // The copy is a whole ledger: put in place of brenvik.db, the screen lists every line.
  const QString copy = QString::fromStdString(std::filesystem::absolute(copies[0]).string());
  TempWorkdir restored(TempWorkdir::Db::None);
  ASSERT_TRUE(QFile::copy(copy, QStringLiteral("brenvik.db")));
  EXPECT_EQ(sqlRows("SELECT * FROM gl_tran ORDER BY id"), lines);
  EXPECT_EQ(sqlValue("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(sqlValue("SELECT count(*) FROM chartac"), "24");
  ui::Window again;
  new removeClass(again.get());
  boxes.expectNone();
  EXPECT_EQ(
      ui::find<RecordGrid>(again.get(), QStringLiteral("transactionTable"))->records()->rowCount(),
      300);
}

// The copy before a removal shows its progress; Cancel there keeps every line and leaves no copy.
TEST_F(RemoveScreen, CancelWhileTheCopyIsMadeRemovesNothing) {
  postLines(20);
  sqlExec("CREATE TABLE pad (x); INSERT INTO pad VALUES (zeroblob(8000000))");
  open();
  boxes.answerConfirm(true);
  boxes.cancelProgressAt(1);
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, "progress");
  EXPECT_EQ(shown[1].text, backup::kCopyingText);
  EXPECT_EQ(shown[1].window, w());
  EXPECT_EQ(lineCount(), "20");
  EXPECT_TRUE(QDir(QStringLiteral("backups")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Without its copy a removal is the user's choice, asked with the cause; No keeps every line.
TEST_F(RemoveScreen, ACopyThatCannotBeMadeAsksBeforeTheRemovalGoesOn) {
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "Yes" : "No");
    TempWorkdir fresh;
    postLines(6);
    QFile blocker(QStringLiteral("backups")); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::Window win;
    new removeClass(win.get());
    boxes.answerConfirm(true);
    boxes.answerConfirm(goOn);
    ui::click(win.get(), QStringLiteral("btn_remove"));
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, kAsk);
    EXPECT_EQ(shown[1].kind, QStringLiteral("confirm"));
    EXPECT_EQ(shown[1].window, win.get());
    EXPECT_FALSE(shown[1].busy);
    EXPECT_EQ(shown[1].text,
              backup::kFailedText + QStringLiteral("backups is not a folder. Remove every line "
                                                   "without a copy?"));
    EXPECT_EQ(lineCount(), goOn ? "0" : "6");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

} // namespace

namespace {

TEST_F(RemoveScreen, CancelDuringTheListKeepsTheGridAndWhatRemoveDeletes) {
  withoutTotals();
  postLines(3000);
  open();
  const std::vector<QStringList> before = ui::rows(grid());
  postLines(5000); // posted elsewhere since the list was read
  boxes.cancelProgressAt(TickingSink::kEvery);
  screen->show();
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "progress");
  EXPECT_EQ(shown[0].window, w());
  EXPECT_EQ(ui::rows(grid()), before);
  // Remove deletes the lines the grid lists, not those the cancelled list had begun to read.
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.take();
  EXPECT_EQ(lineCount(), "5000");
  EXPECT_EQ(grid()->records()->rowCount(), 5000);
}

} // namespace

namespace {

// A list cut short by Cancel before it was ever read whole says so where the grid stands; Remove
// reads it first, and refuses, before any copy, while it is still cut short.
TEST_F(RemoveScreen, AListNeverReadWholeIsReadBeforeRemoveAsks) {
  withoutTotals();
  postLines(5000);
  boxes.cancelProgressAt(TickingSink::kEvery);
  open();
  boxes.take(); // the progress
  auto *notice = ui::find<QLabel>(w(), QStringLiteral("lbl_unread"));
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text(), kNotReadWhole);
  EXPECT_EQ(grid()->records()->rowCount(), 0);

  boxes.cancelProgressAt(TickingSink::kEvery);
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, QStringLiteral("progress"));
  EXPECT_EQ(shown[1].title, QStringLiteral("Error"));
  EXPECT_EQ(shown[1].text, kNotReadWhole);
  EXPECT_EQ(lineCount(), "5000");
  EXPECT_TRUE(backup::copies().empty()) << "no copy is spent on a removal that does not happen";
  EXPECT_TRUE(notice->isVisible());

  // Read to its end this time: the list shows, the notice goes and the question follows.
  boxes.answerConfirm(true);
  ui::click(w(), QStringLiteral("btn_remove"));
  boxes.expectOne(QStringLiteral("Confirm"), kAsk);
  EXPECT_EQ(lineCount(), "0");
  EXPECT_EQ(backup::copies().size(), 1u);
  EXPECT_FALSE(notice->isVisible());
}

// The list read again after a removal is cancelled: the removed lines are not shown as if they
// were still there.
TEST_F(RemoveScreen, ACancelAfterARemovalShowsNoLineThatIsGone) {
  withoutTotals();
  postLines(5000);
  open();
  ASSERT_EQ(grid()->records()->rowCount(), 5000);
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) SELECT ac_id, date, amount FROM gl_tran");
  boxes.answerConfirm(true);
  // The copy before the removal goes to its end; the list read after it is cancelled.
  boxes.cancelProgressAt(std::numeric_limits<std::int64_t>::max());
  boxes.cancelProgressAt(TickingSink::kEvery);
  ui::click(w(), QStringLiteral("btn_remove"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].text, backup::kCopyingText);
  EXPECT_EQ(shown[2].kind, QStringLiteral("progress"));
  EXPECT_EQ(shown[3].text, QStringLiteral("5000 lines posted since the list was read were kept."));
  EXPECT_EQ(lineCount(), "5000");
  EXPECT_EQ(grid()->records()->rowCount(), 0);
  EXPECT_TRUE(ui::find<QLabel>(w(), QStringLiteral("lbl_unread"))->isVisible());
}

} // namespace

// Both ways of removing (every line at once, and line by line when a line was posted since the
// list) hand the connection back as they found it: its own setting for clearing freed pages,
// and the totals' triggers running, so that a line posted on it afterwards is counted.
TEST(Removal, LeavesTheConnectionAsItFoundIt) {
  for (const bool postedSince : {false, true}) {
    SCOPED_TRACE(postedSince ? "a line posted since the list" : "every line listed");
    TempWorkdir dir;
    postLines(30);
    SQLite::Database conn = db::open();
    conn.exec("PRAGMA secure_delete = ON");
    const std::optional<long long> upTo = postedSince ? 29 : 30;
    {
      SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
      EXPECT_EQ(removal::removeListed(conn, upTo), postedSince ? 1 : 0);
      tx.commit();
    }
    EXPECT_EQ(conn.execAndGet("PRAGMA secure_delete").getInt(), 1);
    conn.exec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20260101', '2.5')");
    EXPECT_EQ(
        sqlValue("SELECT sum(lines) || ' ' || sum(cents) FROM " + std::string(totals::kDayTable)),
        postedSince ? "2 3250" : "1 250");
    EXPECT_TRUE(totals::matchLines(conn));
  }
}
