// The record grid's model on its own: what each kind of stored text shows as, and the model's
// signals across its two ways of changing rows.
#include "grid.h"

#include "ui.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<GridColumn> columns() {
  return {{QStringLiteral("code"), QStringLiteral("Code")},
          {QStringLiteral("value"), QStringLiteral("Value")},
          {QStringLiteral("after"), QStringLiteral("After")}};
}

/// Collects what QAbstractItemModelTester reports while it lives.
class ModelWarnings {
public:
  ModelWarnings() : previous_(qInstallMessageHandler(&ModelWarnings::handle)) { sink() = &log_; }
  ~ModelWarnings() {
    sink() = nullptr;
    qInstallMessageHandler(previous_);
  }
  ModelWarnings(const ModelWarnings &) = delete;
  ModelWarnings &operator=(const ModelWarnings &) = delete;
  const QStringList &log() const { return log_; }

private:
  static QStringList *&sink() {
    static QStringList *s = nullptr;
    return s;
  }
  static void handle(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (sink() && context.category && QLatin1String(context.category) == "qt.modeltest")
      sink()->append(message);
  }
  QtMessageHandler previous_;
  QStringList log_;
};

TEST(RecordModel, EachStoredTextShowsExactlyAndNullIsKeptApartFromEmpty) {
  const std::string tenKb(10 * 1024, 'k');
  const struct {
    const char *what;
    Cell cell;
    QString shown;
  } cases[] = {
      {"NULL", std::nullopt, QString()},
      {"the empty text", Cell(""), QString()},
      {"leading zeros", Cell("0012"), QStringLiteral("0012")},
      {"a line break", Cell("line one\nline two"), QStringLiteral("line one\nline two")},
      {"non-ASCII", Cell("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"),
       QStringLiteral("Café 日本 €")},
      {"10 kB", Cell(tenKb), QString::fromStdString(tenKb)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RecordModel model(columns());
    model.fill([&](RowSink &rows) { rows.addRow({Cell("1100"), c.cell, Cell("next")}); });
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex at = model.index(0, 1);
    for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole), int(Qt::ToolTipRole)})
      EXPECT_EQ(model.data(at, role).toString(), c.shown) << "role " << role;
    EXPECT_FALSE(model.data(at, Qt::EditRole).isValid());
    EXPECT_EQ(model.text(0, 1), c.shown);
    EXPECT_EQ(model.rowTexts(0), (QStringList{QStringLiteral("1100"), c.shown, "next"}));
    // The stored value itself, for the forms that write back what was shown.
    const std::optional<std::string> stored = model.table().value(0, 1);
    EXPECT_EQ(stored, c.cell ? std::optional<std::string>(std::string(*c.cell)) : std::nullopt);
  }
}

TEST(RecordModel, ARowWithFewerCellsShowsTheRestEmptyAndNothingLiesOutside) {
  RecordModel model(columns());
  model.fill([](RowSink &rows) {
    rows.addRow({Cell("title")});
    rows.addRow({Cell("a"), Cell("b"), Cell("c")});
  });
  EXPECT_EQ(model.rowTexts(0), (QStringList{"title", "", ""}));
  EXPECT_EQ(model.text(1, 2), "c");
  EXPECT_EQ(model.text(2, 0), QString());
  EXPECT_EQ(model.text(-1, 0), QString());
  EXPECT_FALSE(model.data(model.index(5, 0)).isValid());
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Value");
  EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
  EXPECT_EQ(model.columnIds(), (QStringList{"code", "value", "after"}));
}

TEST(RecordModel, EveryFillAndReplaceIsOneResetAndAFailedFillKeepsWhatItWrote) {
  RecordModel model(columns());
  ModelWarnings warnings;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  QSignalSpy before(&model, &QAbstractItemModel::modelAboutToBeReset);
  QSignalSpy after(&model, &QAbstractItemModel::modelReset);
  const auto resets = [&] {
    EXPECT_EQ(before.size(), after.size()) << "a reset that did not end";
    const qsizetype n = after.size();
    before.clear();
    after.clear();
    return n;
  };

  model.fill([](RowSink &rows) {
    for (int i = 0; i < 1000; ++i)
      rows.addRow({Cell(std::to_string(i)), Cell("x")});
  });
  EXPECT_EQ(resets(), 1);
  EXPECT_EQ(model.rowCount(), 1000);

  // A computation clears the rows itself once its first read has succeeded; before that the
  // rows stay.
  EXPECT_THROW(model.fill([](RowSink &) { throw std::runtime_error("no such table"); }),
               std::runtime_error);
  EXPECT_EQ(resets(), 1);
  EXPECT_EQ(model.rowCount(), 1000);

  EXPECT_THROW(model.fill([](RowSink &rows) {
    rows.clear();
    rows.addRow({Cell("read before the failure")});
    throw std::runtime_error("disk I/O error");
  }),
               std::runtime_error);
  EXPECT_EQ(resets(), 1);
  EXPECT_EQ(model.rowTexts(0), (QStringList{"read before the failure", "", ""}));

  RecordTable table;
  table.addRow({Cell("1"), std::nullopt, Cell("2")});
  model.replace(std::move(table));
  EXPECT_EQ(resets(), 1);
  EXPECT_EQ(model.rowCount(), 1);
  model.replace(RecordTable());
  EXPECT_EQ(resets(), 1);
  EXPECT_EQ(model.rowCount(), 0);

  EXPECT_TRUE(warnings.log().isEmpty()) << warnings.log().join('\n').toStdString();
}

} // namespace

namespace {

// The row the keyboard highlights is the row chosen, as a click chooses it: each key that moves
// the current row says so once, with that row's texts; a key that leaves it where it is, and a
// click, say nothing more.
TEST(RecordGrid, AKeyThatMovesTheCurrentRowChoosesIt) {
  ui::Window window;
  auto *grid = new RecordGrid(QStringLiteral("g"), columns(), window.get());
  grid->resize(400, 300);
  grid->records()->fill([](RowSink &rows) {
    for (const char *code : {"1100", "1200", "1300"})
      rows.addRow({Cell(code), Cell("v"), Cell("a")});
  });
  window->show();
  QSignalSpy chosen(grid, &RecordGrid::rowChosen);
  ui::clickRow(grid, 0);
  ASSERT_EQ(chosen.size(), 1);
  grid->setFocus();
  const struct {
    Qt::Key key;
    int row; ///< the row chosen, -1 for none
  } presses[] = {{Qt::Key_Down, 1},   {Qt::Key_Down, 2},     {Qt::Key_Down, -1},
                 {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 2}, {Qt::Key_Up, 1}};
  for (const auto &p : presses) {
    chosen.clear();
    SCOPED_TRACE(p.key);
    QTest::keyClick(grid, p.key);
    if (p.row < 0) {
      EXPECT_TRUE(chosen.isEmpty());
      continue;
    }
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), p.row);
    EXPECT_EQ(chosen[0][1].toStringList().value(0), grid->records()->text(p.row, 0));
  }
}

} // namespace
