// The store details screen: list, row click, update, clear and search by Store ID.
#include "store.h"

#include "dialogs.h"
#include "grid.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

const QString kUpdate = QStringLiteral("btn_update");
const QString kClear = QStringLiteral("btn_clear");
const QString kSearch = QStringLiteral("btn_search");
const QString kError = QStringLiteral("Error");

/// Every column of every store, NULL as "<NULL>".
SqlRows allStores() { return sqlRows("SELECT * FROM storeinfo ORDER BY sid"); }
/// store_name, license, no_majikan_e, address of store 100.
SqlRows store100() {
  return sqlRows(
      "SELECT store_name, license, no_majikan_e, address FROM storeinfo WHERE sid = 100");
}

class Store : public ::testing::Test {
protected:
  void open() { screen = new storeClass(window.get()); }

  QWidget *w() const { return window.get(); }
  RecordGrid *grid() const { return ui::find<RecordGrid>(window.get(), "StoreTable"); }
  QPlainTextEdit *address() const {
    return ui::find<QPlainTextEdit>(window.get(), "txt_store_address");
  }
  /// Store ID, Name, License No, Majikan E No, Address.
  QStringList form() const {
    return {ui::text(w(), "var_store_id"), ui::text(w(), "var_name"), ui::text(w(), "var_license"),
            ui::text(w(), "var_majikan_e_no"), address()->toPlainText()};
  }
  void typeAddress(const QString &text) {
    address()->clear();
    address()->setFocus();
    QTest::keyClicks(address(), text.section(QLatin1Char('\n'), 0, 0));
    for (const QString &line : text.split(QLatin1Char('\n')).mid(1)) {
      QTest::keyClick(address(), Qt::Key_Return);
      QTest::keyClicks(address(), line);
    }
  }

  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window window;
  storeClass *screen = nullptr;
};

TEST_F(Store, OpensOnTheSeededStoreWithAReadOnlyStoreId) {
  open();
  boxes.expectNone();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Brenvik Account"));
  EXPECT_EQ(window->size(), QSize(1040, 500));
  EXPECT_EQ(window->pos(), QPoint(220, 130));
  EXPECT_EQ(ui::find<QLabel>(w(), "titleBar")->text(), QStringLiteral("Store Details"));
  QStringList headings;
  for (int c = 0; c < grid()->model()->columnCount(); ++c)
    headings << grid()->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headings,
            (QStringList{"Store ID.", "Store Name", "Store License", "Majikan E No", "Address"}));
  ASSERT_EQ(ui::rows(grid()).size(), 1u);
  EXPECT_EQ(ui::row(grid(), 0), (QStringList{"100", "My Store", "", "", ""}));
  EXPECT_TRUE(ui::find<QLineEdit>(w(), "var_store_id")->isReadOnly());
  EXPECT_EQ(form(), (QStringList{"", "", "", "", ""}));
  EXPECT_TRUE(ui::enabled(w(), kUpdate));
  EXPECT_TRUE(ui::enabled(w(), kClear));
}

TEST_F(Store, KeyboardReachesEveryControlInReadingOrder) {
  open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTRY_VERIFY(QApplication::focusWidget() != nullptr);
  QStringList order{QApplication::focusWidget()->objectName()};
  for (int i = 0; i < 9; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  // Focus opens on the first field that takes typing; Tab leaves the Address box and the grid.
  EXPECT_EQ(order.join(", ").toStdString(),
            "var_name, var_license, var_majikan_e_no, txt_store_address, btn_update, btn_clear, "
            "var_searchtxt, btn_search, StoreTable, var_store_id");

  for (const auto &[field, caption] : {std::pair{"var_store_id", "Store ID"},
                                       {"var_name", "Name"},
                                       {"var_license", "License No"},
                                       {"var_majikan_e_no", "Majikan E No"},
                                       {"txt_store_address", "Address"},
                                       {"var_searchtxt", "Store ID"}}) {
    SCOPED_TRACE(field);
    QWidget *f = ui::find<QWidget>(w(), field);
    EXPECT_EQ(f->accessibleName(), QString::fromLatin1(caption));
    bool hasBuddy = false;
    for (QLabel *l : window->findChildren<QLabel *>())
      hasBuddy |= l->buddy() == f && l->text() == QString::fromLatin1(caption);
    EXPECT_TRUE(hasBuddy);
  }

  // Enter on the grid row is a row click; Enter in the search entry is Search.
  grid()->setFocus();
  grid()->setCurrentIndex(grid()->model()->index(0, 0));
  QTest::keyClick(grid(), Qt::Key_Return);
  EXPECT_EQ(ui::text(w(), "var_store_id"), QStringLiteral("100"));
  ui::type(w(), "var_searchtxt", "7");
  QTest::keyClick(ui::find<QLineEdit>(w(), "var_searchtxt"), Qt::Key_Return);
  boxes.expectOne(kError, "No record found");
}

TEST_F(Store, UpdateNeedsARowClick) {
  open();
  ui::type(w(), "var_name", "Typed");
  ui::click(w(), kUpdate);
  boxes.expectOne(kError, "Store ID. must be required");
  ui::clickRow(grid(), 0);
  ui::click(w(), kClear);
  EXPECT_EQ(form(), (QStringList{"", "", "", "", ""}));
  ui::click(w(), kUpdate);
  boxes.expectOne(kError, "Store ID. must be required");
  EXPECT_EQ(store100(), (SqlRows{{"My Store", "", "<NULL>", ""}}));

  // The store went away after the click.
  ui::clickRow(grid(), 0);
  sqlExec("DELETE FROM storeinfo");
  ui::click(w(), kUpdate);
  boxes.expectOne(kError, "Invalid Store ID.");
  EXPECT_TRUE(allStores().empty());
}

TEST_F(Store, UpdateStoresATwoLineAddressExactly) {
  open();
  ui::clickRow(grid(), 0);
  EXPECT_EQ(form(), (QStringList{"100", "My Store", "", "", ""}));
  ui::type(w(), "var_majikan_e_no", "E-0012345");
  typeAddress("Lot 5, Jalan Satu\n  Taman Dua ");
  ui::click(w(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  EXPECT_EQ(store100(),
            (SqlRows{{"My Store", "", "E-0012345", "Lot 5, Jalan Satu\n  Taman Dua "}}));
  EXPECT_EQ(ui::row(grid(), 0),
            (QStringList{"100", "My Store", "", "E-0012345", "Lot 5, Jalan Satu\n  Taman Dua "}));
  EXPECT_EQ(ui::text(w(), "var_majikan_e_no"), QStringLiteral("E-0012345"));

  ui::click(w(), kClear);
  ui::clickRow(grid(), 0);
  EXPECT_EQ(address()->toPlainText(), QStringLiteral("Lot 5, Jalan Satu\n  Taman Dua "));
  EXPECT_EQ(address()->document()->blockCount(), 2);
}

TEST_F(Store, UpdateWithoutEditsChangesNothingStored) {
  // Values the boxes cannot show exactly: NULL, a Windows line ending, an old Mac one and a
  // trailing line break.
  sqlExec("INSERT INTO storeinfo (sid, store_name, license, address) VALUES (200, 'Second', "
          "NULL, 'Line 1' || char(13) || char(10) || 'Line 2' || char(13) || 'Line 3' || "
          "char(10))");
  open();
  const SqlRows before = allStores();
  for (int row : {0, 1}) {
    ui::clickRow(grid(), row);
    for (int i = 0; i < 3; ++i) {
      ui::click(w(), kUpdate);
      boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
    }
  }
  EXPECT_EQ(allStores(), before);

  // An edit writes only the edited field; the others stay as they were stored.
  ui::type(w(), "var_name", "Second Branch");
  ui::click(w(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  ui::click(w(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  EXPECT_EQ(sqlRows("SELECT store_name, license, no_majikan_e, address = 'Line 1' || char(13) || "
                    "char(10) || 'Line 2' || char(13) || 'Line 3' || char(10) FROM storeinfo "
                    "WHERE sid = 200"),
            (SqlRows{{"Second Branch", "<NULL>", "<NULL>", "1"}}));
}

// Window B renames the store while window A shows it: A's Update, with a licence number typed,
// is refused in this screen's words and writes nothing, and A's form keeps what was typed.
// Picked again, with no change between, the same Update goes through on top of B's.
TEST_F(Store, UpdateOfAStoreChangedInAnotherWindowIsRefused) {
  open();
  ui::Window other;
  new storeClass(other.get());
  ui::clickRow(grid(), 0);
  ui::clickRow(ui::find<RecordGrid>(other.get(), "StoreTable"), 0);
  ui::type(other.get(), "var_name", "Corner Shop");
  ui::click(other.get(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  const SqlRows changed = store100();
  ASSERT_EQ(changed, (SqlRows{{"Corner Shop", "", "<NULL>", ""}}));

  ui::type(w(), "var_license", "L-77");
  const QStringList typed = form();
  ui::click(w(), kUpdate);
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, kError);
  EXPECT_EQ(shown[0].window, w());
  EXPECT_EQ(shown[0].text,
            dialogs::changedElsewhere(dialogs::Refused::Update, dialogs::PickAgain::BySearch));
  EXPECT_EQ(store100(), changed);
  EXPECT_EQ(form(), typed);

  ui::click(w(), kClear);
  ui::clickRow(grid(), 0);
  ui::type(w(), "var_license", "L-77");
  ui::click(w(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  EXPECT_EQ(store100(), (SqlRows{{"Corner Shop", "L-77", "<NULL>", ""}}));
}

TEST_F(Store, TextsAreStoredAsData) {
  open();
  const QString longName = QString(40000, QLatin1Char('n')) + QStringLiteral("end");
  const QString address =
      QStringLiteral("No. 7, Jalan 'Ampang' -- 50%_off\nKuala\u00a0Lumpur 東京 ☕");
  ui::clickRow(grid(), 0);
  ui::type(w(), "var_name", longName);
  ui::type(w(), "var_license", "O'Brien \"Ltd\"; DROP TABLE storeinfo; --");
  ui::type(w(), "var_majikan_e_no", QStringLiteral("Ä-100%_x"));
  this->address()->setPlainText(address);
  ui::click(w(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  EXPECT_EQ(store100(),
            (SqlRows{{longName.toStdString(), "O'Brien \"Ltd\"; DROP TABLE storeinfo; --",
                      QStringLiteral("Ä-100%_x").toStdString(), address.toStdString()}}));

  ui::click(w(), kClear);
  ui::clickRow(grid(), 0);
  EXPECT_EQ(form(), (QStringList{"100", longName, "O'Brien \"Ltd\"; DROP TABLE storeinfo; --",
                                 QStringLiteral("Ä-100%_x"),
                                 QString(address).replace(QChar(0xa0), QLatin1Char(' '))}));
  const SqlRows stored = store100();
  ui::click(w(), kUpdate);
  boxes.expectOne(QStringLiteral("Success"), "Store Info Updated Successfully");
  EXPECT_EQ(store100(), stored);
}

TEST_F(Store, SearchIsAnExactMatchOfTheNumber) {
  sqlExec("INSERT INTO storeinfo (sid, store_name) VALUES (1000, 'Branch')");
  open();
  ASSERT_EQ(ui::rows(grid()).size(), 2u);
  ui::clickRow(grid(), 1);
  const QStringList formBefore = form();

  ui::click(w(), kSearch);
  boxes.expectOne(kError, "Store ID. should be required");
  ui::type(w(), "var_searchtxt", "100");
  ui::click(w(), kSearch);
  boxes.expectNone();
  EXPECT_EQ(ui::rows(grid()), (std::vector<QStringList>{{"100", "My Store", "", "", ""}}));
  EXPECT_EQ(form(), formBefore);

  for (const char *text : {"10", "1", "abc", "100 OR 1=1", "100' OR '1'='1", "%", "10_"}) {
    SCOPED_TRACE(text);
    ui::type(w(), "var_searchtxt", text);
    ui::click(w(), kSearch);
    boxes.expectOne(kError, "No record found");
    EXPECT_EQ(ui::rows(grid()).size(), 1u);
  }

  // Clear lists every store again and empties the form and the search entry.
  ui::click(w(), kClear);
  EXPECT_EQ(ui::rows(grid()).size(), 2u);
  EXPECT_EQ(form(), (QStringList{"", "", "", "", ""}));
  EXPECT_EQ(ui::text(w(), "var_searchtxt"), QString());
}

TEST_F(Store, MissingTableOpensEmptyWithTheEngineMessage) {
  sqlExec("DROP TABLE storeinfo");
  open();
  boxes.expectOne(kError, "Error due to : no such table: storeinfo");
  EXPECT_EQ(grid()->records()->rowCount(), 0);
}

TEST_F(Store, ADatabaseFailureLeavesFormAndGridAsTheyWere) {
  open();
  ui::clickRow(grid(), 0);
  ui::type(w(), "var_name", "Edited");
  ui::type(w(), "var_searchtxt", "100");
  sqlExec("ALTER TABLE storeinfo RENAME TO storeinfo_away");
  const QStringList formBefore = form();
  for (const QString &button : {kUpdate, kSearch, kClear}) {
    SCOPED_TRACE(button.toStdString());
    ui::click(w(), button);
    boxes.expectOne(kError, "Error due to : no such table: storeinfo");
    EXPECT_EQ(form(), formBefore);
    EXPECT_EQ(ui::text(w(), "var_searchtxt"), QStringLiteral("100"));
    EXPECT_EQ(ui::rows(grid()), (std::vector<QStringList>{{"100", "My Store", "", "", ""}}));
  }
  sqlExec("ALTER TABLE storeinfo_away RENAME TO storeinfo");
  EXPECT_EQ(store100(), (SqlRows{{"My Store", "", "<NULL>", ""}}));
}

} // namespace
