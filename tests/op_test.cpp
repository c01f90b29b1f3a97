// The operation runner: the busy cursor while the work runs, the failure's box only once the
// cursor is back, the searches that find nothing, and screens that cannot be built.
#include "op.h"

#include "db.h"
#include "dialogs.h"
#include "grid.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <stdexcept>

namespace {

bool busy() {
  const QCursor *c = QApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

TEST(OpRun, TheWorkRunsBusyAndAFailureIsShownOnceTheCursorIsBack) {
  ui::Window window;
  auto *field = new QWidget(window.get());
  DialogRecorder boxes;
  const struct {
    const char *what;
    std::function<void()> fail; // nothing: the work runs through
    QString box;
  } cases[] = {
      {"runs through", {}, QString()},
      {"a runtime error", [] { throw std::runtime_error("line 21 has no amount"); },
       QStringLiteral("Error due to : line 21 has no amount")},
      {"the engine's error",
       [] {
         SQLite::Database memory(":memory:");
         memory.exec("SELECT * FROM gl_tran");
       },
       QStringLiteral("Error due to : no such table: gl_tran")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    bool ranBusy = false;
    const bool ok = op::run(field, [&] {
      ranBusy = busy();
      if (c.fail)
        c.fail();
    });
    EXPECT_TRUE(ranBusy);
    EXPECT_EQ(ok, !c.fail);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const std::vector<Box> shown = boxes.take();
    if (!c.fail) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, c.box);
    EXPECT_EQ(shown[0].window, window.get());
    EXPECT_FALSE(shown[0].busy) << "the box came up under the busy cursor";
  }
}

TEST(OpFillOrNone, NothingFoundOrAFailureKeepsTheGridAndRowsReplaceIt) {
  ui::Window window;
  DialogRecorder boxes;
  auto *grid = new RecordGrid(QStringLiteral("grid"),
                              {{QStringLiteral("id"), QStringLiteral("ID")}}, window.get());
  RecordTable before;
  before.addRow({Cell("shown before")});
  grid->records()->replace(std::move(before));

  EXPECT_FALSE(op::fillOrNone(window.get(), grid, [](RowSink &) {}));
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("No record found"));
  EXPECT_EQ(ui::row(grid, 0), QStringList{"shown before"});

  EXPECT_FALSE(op::fillOrNone(window.get(), grid, [](RowSink &rows) {
    rows.addRow({Cell("half a list")});
    throw std::runtime_error("database is locked");
  }));
  boxes.expectOne(QStringLiteral("Error"), QStringLiteral("Error due to : database is locked"));
  EXPECT_EQ(grid->records()->rowCount(), 1);
  EXPECT_EQ(ui::row(grid, 0), QStringList{"shown before"});

  EXPECT_TRUE(op::fillOrNone(window.get(), grid, [](RowSink &rows) {
    rows.addRow({Cell("found")});
    rows.addRow({Cell("found too")});
  }));
  boxes.expectNone();
  EXPECT_EQ(ui::rows(grid), (std::vector<QStringList>{{"found"}, {"found too"}}));
}

TEST(OpRun, ACancelIsNoFailureToReport) {
  ui::Window window;
  DialogRecorder boxes;
  EXPECT_FALSE(op::run(window.get(), [] { throw Cancelled(); }));
  boxes.expectNone();
  const op::Attempt stopped = op::attempt([] { throw Cancelled(); });
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.failure);
  EXPECT_FALSE(stopped.done());
  const op::Attempt failed = op::attempt([] { throw std::runtime_error("disk I/O error"); });
  EXPECT_FALSE(failed.cancelled);
  EXPECT_EQ(failed.failure, QStringLiteral("disk I/O error"));
  EXPECT_TRUE(op::attempt([] {}).done());
}

TEST(OpRead, EverythingOneReadReadsIsOfOneMomentAndOtherWritesWaitForIt) {
  TempWorkdir dir;
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20260101', '10')");
  ui::Window window;
  DialogRecorder boxes;
  std::vector<std::string> seen;
  const auto lines = [](SQLite::Database &conn) {
    return conn.execAndGet("SELECT count(*) || ' ' || ifnull(sum(amount), 0) FROM gl_tran")
        .getString();
  };
  ASSERT_TRUE(op::read(window.get(), [&](SQLite::Database &conn) {
    seen.push_back(lines(conn));
    // Another program's posting between two reads of one operation cannot land in between.
    SQLite::Database other("brenvik.db", SQLite::OPEN_READWRITE);
    EXPECT_THROW(other.exec("INSERT INTO gl_tran (ac_id, date, amount)"
                            " VALUES ('1200', '20260102', '5')"),
                 SQLite::Exception);
    seen.push_back(lines(conn));
  }));
  boxes.expectNone();
  EXPECT_EQ(seen, (std::vector<std::string>{"1 10", "1 10"}));
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20260102', '5')");
  EXPECT_EQ(db::read(lines), "2 15");
}

TEST(OpWrite, AChangeIsCommittedWholeOrNotAtAll) {
  TempWorkdir dir;
  ui::Window window;
  DialogRecorder boxes;
  const char *post = "INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20260101', '7')";
  EXPECT_FALSE(op::write(window.get(), [&](SQLite::Database &conn) {
    conn.exec(post);
    conn.exec("INSERT INTO no_such_table VALUES (1)");
  }));
  boxes.expectOne(QStringLiteral("Error"),
                  QStringLiteral("Error due to : no such table: no_such_table"));
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "0");
  EXPECT_TRUE(op::write(window.get(), [&](SQLite::Database &conn) {
    conn.exec(post);
    conn.exec(post);
  }));
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "2");
  EXPECT_EQ(db::write([&](SQLite::Database &conn) { return conn.exec(post); }), 1);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "3");
}

TEST(OpTold, AGuardedWriteEndsInItsOwnBox) {
  ui::Window window;
  DialogRecorder boxes;
  const op::GuardedTexts texts{
      QStringLiteral("Account Updated Successfully"), QStringLiteral("Account code not found"),
      dialogs::changedElsewhere(dialogs::Refused::Update, dialogs::PickAgain::BySearch)};
  const struct {
    Guarded outcome;
    bool done;
    const char *title;
    QString text;
  } cases[] = {
      {Guarded::Done, true, "Success", texts.done},
      {Guarded::Missing, false, "Error", texts.missing},
      {Guarded::Changed, false, "Error", texts.changed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(op::told(window.get(), c.outcome, texts), c.done);
    boxes.expectOne(QString::fromLatin1(c.title), c.text);
  }
}

TEST(OpFill, AFillOnOneConnectionShowsItsLabelAndRows) {
  TempWorkdir dir;
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20260101', '10'),"
          " ('1100', '20260102', '-10')");
  ui::Window window;
  DialogRecorder boxes;
  auto *grid = new RecordGrid(QStringLiteral("grid"),
                              {{QStringLiteral("ac_id"), QStringLiteral("Code")}}, window.get());
  EXPECT_TRUE(op::fill(window.get(), grid, op::Progress{QStringLiteral("Reading the lines"), 2},
                       [](SQLite::Database &conn, RowSink &rows) {
                         SQLite::Statement q(conn, "SELECT ac_id FROM gl_tran ORDER BY id");
                         rows.clear();
                         db::copyRows(q, rows);
                       }));
  EXPECT_EQ(ui::rows(grid), (std::vector<QStringList>{{"1200"}, {"1100"}}));
  // A Cancel of the progress leaves the grid as it was, with no box.
  EXPECT_FALSE(op::fill(window.get(), grid, [](SQLite::Database &, RowSink &rows) {
    rows.clear();
    rows.addRow({Cell("half")});
    throw Cancelled();
  }));
  boxes.expectNone();
  EXPECT_EQ(ui::rows(grid), (std::vector<QStringList>{{"1200"}, {"1100"}}));
}

/// A screen whose window cannot be built, as one whose picture is missing.
class Unbuildable : public QObject {
public:
  explicit Unbuildable(QWidget *window) : QObject(window) {
    throw std::runtime_error("images/brenvik.png: no such file");
  }
};

class Buildable : public QObject {
public:
  explicit Buildable(QWidget *window) : QObject(window) {}
};

TEST(OpOpenScreen, AScreenThatCannotBeBuiltLeavesNoWindowAndOneThatCanIsShown) {
  ui::Window owner;
  DialogRecorder boxes;
  const auto windows = [&] {
    int n = 0;
    for (QWidget *w : owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      n += w->isWindow();
    return n;
  };

  EXPECT_EQ(op::openScreen<Unbuildable>(owner.get()), nullptr);
  boxes.expectOne(QStringLiteral("Error"),
                  QStringLiteral("Error due to : images/brenvik.png: no such file"));
  EXPECT_EQ(windows(), 0);

  QWidget *opened = op::openScreen<Buildable>(owner.get());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->parentWidget(), owner.get());
  EXPECT_TRUE(opened->isWindow());
  EXPECT_TRUE(opened->isVisible());
  EXPECT_EQ(opened->findChildren<Buildable *>().size(), 1);
  EXPECT_EQ(windows(), 1);
  boxes.expectNone();
}

// A reader that holds its rows to put them in order counts each as it reads it: the progress
// moves and Cancel is heard during the reading, and each row counts once.
TEST(TickingSink, ARowCountedAsReadIsNotCountedAgainWhenAdded) {
  RecordTable rows;
  std::vector<std::int64_t> ticks;
  bool go = true;
  TickingSink sink(rows, [&](std::int64_t done) {
    ticks.push_back(done);
    return go;
  });
  const auto times = [](std::int64_t n, const std::function<void()> &f) {
    for (std::int64_t i = 0; i < n; ++i)
      f();
  };
  times(TickingSink::kEvery, [&] { sink.rowPending(); });
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{TickingSink::kEvery}));
  times(TickingSink::kEvery, [&] { sink.addRow({"held"}); });
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{TickingSink::kEvery}));
  times(TickingSink::kEvery, [&] { sink.addRow({"new"}); });
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{TickingSink::kEvery, 2 * TickingSink::kEvery}));
  EXPECT_EQ(rows.rowCount(), static_cast<std::size_t>(2 * TickingSink::kEvery));

  go = false;
  times(TickingSink::kEvery - 1, [&] { sink.rowPending(); });
  EXPECT_THROW(sink.rowPending(), Cancelled);
}

} // namespace
