#include "ui.h"

#include "style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

namespace ui {

void click(QWidget *root, const QString &button) {
  auto *b = find<QPushButton>(root, button);
  QTest::mouseClick(b, Qt::LeftButton);
}

void type(QWidget *root, const QString &entry, const QString &text) {
  auto *e = find<QLineEdit>(root, entry);
  e->setText(text);
}

QString text(QWidget *root, const QString &entry) { return find<QLineEdit>(root, entry)->text(); }

void choose(QWidget *root, const QString &dropDown, const QString &choice) {
  auto *c = find<QComboBox>(root, dropDown);
  const int i = c->findText(choice, Qt::MatchExactly);
  if (i < 0)
    throw std::runtime_error(dropDown.toStdString() + " offers no " + choice.toStdString());
  c->setCurrentIndex(i);
}

QString chosen(QWidget *root, const QString &dropDown) {
  return find<QComboBox>(root, dropDown)->currentText();
}

bool enabled(QWidget *root, const QString &button) {
  return find<QPushButton>(root, button)->isEnabled();
}

namespace {
QPoint rowPoint(RecordGrid *grid, int row) {
  const QModelIndex idx = grid->model()->index(row, 0);
  grid->scrollTo(idx);
  return grid->visualRect(idx).center();
}
} // namespace

void clickRow(RecordGrid *grid, int row) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(grid, row));
}

void doubleClickRow(RecordGrid *grid, int row) {
  const QPoint p = rowPoint(grid, row);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
}

void clickBelowRows(RecordGrid *grid) {
  const QPoint p(5, grid->viewport()->height() - 3);
  EXPECT_FALSE(grid->indexAt(p).isValid()) << "the grid has rows down to its bottom edge";
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
}

QStringList row(RecordGrid *grid, int r) { return grid->records()->rowTexts(r); }

std::vector<QStringList> rows(RecordGrid *grid) {
  std::vector<QStringList> out;
  for (int r = 0; r < grid->records()->rowCount(); ++r)
    out.push_back(row(grid, r));
  return out;
}

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<std::string> cutCells(RecordGrid *grid) {
  std::vector<std::string> cut;
  // A cell's text keeps the style's margin at each side and the grid line; a heading keeps the
  // program's padding of 4 at each side and its border, and is bold.
  const int cellRoom =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
  constexpr int kHeadingRoom = 2 * 4 + 1;
  QFont bold = grid->horizontalHeader()->font();
  bold.setBold(true);
  const QFontMetrics headings(bold);
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    const QString text = grid->model()->headerData(c, Qt::Horizontal).toString();
    if (headings.horizontalAdvance(text) + kHeadingRoom > grid->columnWidth(c))
      cut.push_back("heading of column " + std::to_string(c) + ": " + text.toStdString());
  }
  const QFontMetrics metrics(grid->font());
  for (int r = 0; r < grid->records()->rowCount(); ++r)
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
      const QString text = grid->records()->text(r, c);
      if (metrics.horizontalAdvance(text) + cellRoom > grid->columnWidth(c))
        cut.push_back("row " + std::to_string(r) + ", column " + std::to_string(c) + ": " +
                      text.toStdString());
    }
  return cut;
}

bool scrollsSideways(RecordGrid *grid) {
  settle();
  return grid->horizontalScrollBar()->maximum() > 0;
}

ProgramLook::ProgramLook() { qApp->setStyleSheet(style::application()); }

ProgramLook::~ProgramLook() { qApp->setStyleSheet(QString()); }

void expectStarMask(QLineEdit *entry, const QString &typed) {
  entry->clear();
  entry->setFocus();
  // Key by key with the text each key gives; QTest::keyClicks knows only ASCII keys.
  for (QChar c : typed)
    QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_unknown, QString(c), Qt::NoModifier);
  EXPECT_EQ(entry->text(), typed);
  EXPECT_EQ(entry->displayText(), QString(typed.size(), QLatin1Char('*')));
}

Window::Window() : w_(new QWidget) { w_->setAttribute(Qt::WA_DeleteOnClose); }

Window::~Window() { delete w_.data(); }

} // namespace ui
