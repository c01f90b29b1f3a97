// The operation runner: the busy cursor while the work runs, the failure's box only once the
// cursor is back, the searches that find nothing, and screens that cannot be built.
#include "op.h"

#include "dialogs.h"
#include "grid.h"
#include "recorder.h"
#include "ui.h"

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

} // namespace
