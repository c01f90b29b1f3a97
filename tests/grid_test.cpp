// The record grid's model on its own: what each kind of stored text shows as, and the model's
// signals across its two ways of changing rows.
#include "grid.h"

#include "ui.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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
/// Rows made up as they are read: row i is ("c" i, i), the reads counted; a read of a row from
/// `failFrom` on throws.
class MadeRows final : public PagedRows {
public:
  explicit MadeRows(std::size_t rows, std::size_t failFrom = SIZE_MAX)
      : rows_(rows), failFrom_(failFrom) {}
  std::size_t rowCount() const override { return rows_; }
  void read(std::size_t first, std::size_t count, RowSink &sink) const override {
    ++reads;
    for (std::size_t r = first; r < std::min(rows_, first + count); ++r) {
      if (r >= failFrom_)
        throw std::runtime_error("disk I/O error");
      const std::string code = "c" + std::to_string(r), value = std::to_string(r);
      sink.addRow({code, value});
    }
  }
  mutable int reads = 0;

private:
  std::size_t rows_, failFrom_;
};

// Paged rows show as held rows would, each page read once while it is kept; a page that cannot be
// read shows empty without stopping the view, and a replace lets the pages go.
TEST(RecordModel, PagedRowsAreReadAPageAtATime) {
  RecordModel model(columns());
  ModelWarnings warnings;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  const int page = static_cast<int>(RecordModel::kPageRows);
  auto owned = std::make_unique<MadeRows>(1000, 7 * RecordModel::kPageRows);
  const MadeRows &rows = *owned;
  model.replace(std::move(owned));
  ASSERT_EQ(model.rowCount(), 1000);
  for (const int r : {0, page - 1, page, 2 * page + 5, 6 * page + 1})
    EXPECT_EQ(model.rowTexts(r), (QStringList{"c" + QString::number(r), QString::number(r), ""}))
        << r;
  EXPECT_EQ(model.text(0, 1), QStringLiteral("0"));
  EXPECT_EQ(rows.reads, 4) << "pages 0, 1, 2 and 6, each once";
  EXPECT_EQ(model.text(7 * page, 0), QString()) << "a page that failed";
  const int readsAfterFailure = rows.reads;
  EXPECT_EQ(model.text(7 * page + 1, 0), QString());
  EXPECT_EQ(rows.reads, readsAfterFailure + 1) << "a failed page is tried again, not kept";
  EXPECT_EQ(model.text(1000, 0), QString()) << "beyond the last row";

  RecordTable held;
  held.addRow({"held"});
  model.replace(std::move(held));
  EXPECT_EQ(model.pages(), nullptr);
  EXPECT_EQ(model.rowTexts(0), (QStringList{"held", "", ""}));
  EXPECT_TRUE(warnings.log().isEmpty()) << warnings.log().join('\n').toStdString();
}

TEST(RecordGrid, TheWidestKeyIsMeasuredAsShapingEachKeyWouldMeasureIt) {
  // Ids and journal numbers of every length, digits beside letters, signs, blanks and
  // punctuation (which a font may kern against one digit and not another), other scripts' digits
  // and bytes that are not UTF-8.
  // clang-format off
  const std::vector<std::string> keys = {
      "", "0", "1", "7", "9", "11", "10", "99", "1000000", "9999999", "1111111", "10000000",
      "9223372036854775807", "-9223372036854775808", "JV000001", "JV999999", "JV-1", "JV-17",
      "PV/2024/001", "1T", "T1", "Y7", "7Y", "AV11", "L1", "1L", "W4W", "1.", "(1)", "1,000",
      "-1", " 1 ", "1 1", "4711a", "a4711", "12€34", "é1", "1é", "\u0661\u0662\u0663",
      "5\u0663", "５7", "\37712", "12\xff", "1\xe2\x82"};
  // clang-format on
  QStringList families = QFontDatabase::families();
  families.prepend(QString()); // the application's own font, which the grids use
  for (const QString &family : families) {
    for (const qreal points : {7.0, 9.0, 12.5, 20.0}) {
      for (const bool bold : {false, true}) {
        QFont font = family.isEmpty() ? QFont() : QFont(family);
        font.setPointSizeF(points);
        font.setBold(bold);
        SCOPED_TRACE(font.key().toStdString());
        const QFontMetrics metrics(font);
        int shapedAll = 0;
        for (const std::string &key : keys) {
          const int shaped = metrics.horizontalAdvance(QString::fromUtf8(key));
          const std::string_view one[] = {key};
          EXPECT_EQ(widestAdvance(font, one), shaped) << key;
          shapedAll = std::max(shapedAll, shaped);
        }
        const std::vector<std::string_view> all(keys.begin(), keys.end());
        EXPECT_EQ(widestAdvance(font, all), shapedAll);
      }
    }
  }
}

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
