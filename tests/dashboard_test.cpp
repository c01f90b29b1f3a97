// The dashboard and the screen frame: menu, windows it opens, clock line, Logout.
#include "dashboard.h"

#include "clock.h"
#include "frame.h"
#include "grid.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

class Dashboard : public ::testing::Test {
protected:
  Dashboard() : clock([this] { return now; }) {
    dash = new IMS(window.get());
    window->show();
  }

  QList<QWidget *> opened() const {
    ui::settle();
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (w->isWindow())
        out << w;
    return out;
  }

  QDateTime now = at(2025, 3, 7, 9, 5, 3);
  clock_::ScopedNow clock;
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  IMS *dash = nullptr;
};

TEST_F(Dashboard, FrameAndMenu) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Brenvik Accounting System"));
  EXPECT_EQ(window->size(), QSize(1350, 700));
  EXPECT_EQ(window->pos(), QPoint(0, 0));
  EXPECT_EQ(ui::find<QLabel>(window.get(), QStringLiteral("lbl_clock"))->text(),
            QStringLiteral("Welcome to Brenvik Account\tVersion 10\t\t Date: 07-03-2025\t\t "
                           "Time: 09:05:03"));
  QStringList menu;
  for (const char *name : {"btn_store", "btn_user", "btn_account", "btn_chartac",
                           "btn_financereport", "btn_bankrecon", "btn_ledger", "btn_remove"}) {
    auto *b = ui::find<QPushButton>(window.get(), QString::fromLatin1(name));
    EXPECT_TRUE(b->isEnabled()) << name;
    menu << b->text();
  }
  EXPECT_EQ(menu, (QStringList{"Store Info", "User", "Journal Entry", "Chart of Account",
                               "Financial Statement", "Bank Reconciliation", "Ledger Account",
                               "Remove All\nTransactions"}));
  // Buttons are stacked in table order.
  int lastY = -1;
  for (const char *name : {"btn_store", "btn_remove"}) {
    const int y = ui::find<QPushButton>(window.get(), QString::fromLatin1(name))->y();
    EXPECT_GT(y, lastY);
    lastY = y;
  }
}

TEST_F(Dashboard, ClockLineFollowsTheClockAndStopsWithItsWindow) {
  auto *clockLine = ui::find<QLabel>(window.get(), QStringLiteral("lbl_clock"));
  now = at(2025, 2, 1, 23, 59, 58);
  QTRY_COMPARE_WITH_TIMEOUT(clockLine->text(),
                            QStringLiteral("Welcome to Brenvik Account\tVersion 10\t\t Date: "
                                           "01-02-2025\t\t Time: 23:59:58"),
                            2000);
  EXPECT_EQ(frame::clockText(frame::ClockForm::B, at(2025, 12, 31, 0, 0, 9)),
            QStringLiteral("Welcome to Brenvik Account\t\t Date: 31-12-2025\t\t Time: 00:00:09"));
  EXPECT_EQ(frame::clockPlaceholder(),
            QStringLiteral("Welcome to Brenvik Account\t\t Date: dd-mm-yyyy\t\t Time: hh:mm:ss"));

  ui::click(window.get(), QStringLiteral("btn_logout"));
  ui::settle();
  EXPECT_FALSE(window.alive());
  QTest::qWait(450); // pending clock updates would run against a dead window here
  boxes.expectNone();
}

TEST_F(Dashboard, EveryButtonOpensANewWindowInItsForm) {
  struct Case {
    const char *button;
    bool popup;
  };
  const Case cases[] = {{"btn_store", true},          {"btn_user", true},
                        {"btn_account", false},       {"btn_chartac", true},
                        {"btn_financereport", false}, {"btn_bankrecon", false},
                        {"btn_ledger", false},        {"btn_remove", true}};
  window->move(300, 200); // pop-ups keep their own place wherever the dashboard is
  int expected = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    for (int press = 0; press < 2; ++press) {
      ui::click(window.get(), QString::fromLatin1(c.button));
      for (const Box &b : boxes.take()) // opening queries on an empty ledger may inform
        EXPECT_NE(b.title, QStringLiteral("Error")) << b.text.toStdString();
      const QList<QWidget *> windows = opened();
      ASSERT_EQ(windows.size(), ++expected);
      QWidget *w = windows.last();
      EXPECT_EQ(w->windowTitle(), QStringLiteral("Brenvik Account"));
      EXPECT_EQ(w->size(), c.popup ? QSize(1040, 500) : QSize(1350, 700));
      EXPECT_EQ(w->pos(), c.popup ? QPoint(220, 130) : QPoint(0, 0));
      EXPECT_EQ(w->findChild<QPushButton *>(QStringLiteral("btn_logout")) != nullptr, !c.popup);
      if (c.popup) {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == w, 2000);
      }
    }
  }
  // Logout on the dashboard closes all sixteen, pop-ups included.
  QList<QPointer<QWidget>> windows;
  for (QWidget *w : opened())
    windows << w;
  ui::click(window.get(), QStringLiteral("btn_logout"));
  ui::settle();
  for (const QPointer<QWidget> &w : windows)
    EXPECT_TRUE(w.isNull());
}

TEST_F(Dashboard, PopUpGridsKeepAMarginAboveTheWindowsEdge) {
  for (const char *button : {"btn_store", "btn_user", "btn_chartac", "btn_remove"}) {
    SCOPED_TRACE(button);
    ui::click(window.get(), QString::fromLatin1(button));
    boxes.take();
    QWidget *w = opened().last();
    ui::settle();
    for (RecordGrid *grid : w->findChildren<RecordGrid *>()) {
      const QRect shown(grid->mapTo(w, QPoint(0, 0)), grid->size());
      EXPECT_GE(w->height() - 1 - shown.bottom(), 16) << grid->objectName().toStdString();
      EXPECT_GE(shown.left(), 10);
    }
  }
}

TEST_F(Dashboard, LogoutClosesTheDashboardAndWhatItOpenedOnly) {
  ui::Window elsewhere; // a journal screen opened straight from a login, say
  elsewhere->show();
  ui::click(window.get(), QStringLiteral("btn_ledger"));
  ui::click(window.get(), QStringLiteral("btn_chartac"));
  ui::click(window.get(), QStringLiteral("btn_account"));
  boxes.take();
  QList<QPointer<QWidget>> windows;
  for (QWidget *w : opened())
    windows << w;
  ASSERT_EQ(windows.size(), 3);

  // Logout on one full-size screen closes that screen alone.
  ui::click(windows[2].data(), QStringLiteral("btn_logout"));
  ui::settle();
  EXPECT_TRUE(windows[2].isNull());
  EXPECT_FALSE(windows[0].isNull());
  EXPECT_TRUE(window.alive());

  ui::click(window.get(), QStringLiteral("btn_logout"));
  ui::settle();
  EXPECT_FALSE(window.alive());
  for (const QPointer<QWidget> &w : windows)
    EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(elsewhere.alive());
  boxes.expectNone();
}

TEST(DashboardPictures, AMissingPictureStopsTheBuild) {
  for (const char *file :
       {"images/menu_im.png", "images/cat.jpg", "images/kitten2.jpg", "images/brenvik.png"}) {
    SCOPED_TRACE(file);
    TempWorkdir dir;
    ASSERT_TRUE(QFile::remove(dir.file(QString::fromLatin1(file))));
    ui::Window window;
    try {
      new IMS(window.get());
      ADD_FAILURE() << "built without " << file;
    } catch (const std::exception &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromLatin1(file))) << e.what();
    }
  }
}

TEST_F(Dashboard, AScreenThatCannotBeBuiltIsReportedAndLeavesNoWindow) {
  ASSERT_TRUE(QFile::remove(dir.file("images/brenvik.png")));
  ui::click(window.get(), QStringLiteral("btn_ledger"));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, QStringLiteral("Error"));
  EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Error due to : images/brenvik.png")))
      << shown[0].text.toStdString();
  EXPECT_TRUE(opened().isEmpty());
}

} // namespace
