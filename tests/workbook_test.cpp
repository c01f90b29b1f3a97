// The workbook writer beneath the export: which texts become number cells, rows read a page at
// a time, and the sheets beyond the first; each file read back by an independent reader
// (openpyxl).
#include "workbook.h"

#include "rows.h"
#include "workbook_reader.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

class WorkbookTest : public ::testing::Test {
protected:
  TempWorkdir dir{TempWorkdir::Db::None};
};

} // namespace

TEST(NumberCell, OnlyExactNumberTextsBecomeNumbers) {
  const struct {
    const char *text;
    std::optional<double> number;
  } cases[] = {
      {"100.0", 100.0},
      {"-12.5", -12.5},
      {"0.0", 0.0},
      {"1500.75", 1500.75},
      {"1e+22", 1e22},
      {"100", {}},
      {"0100", {}},
      {"20240301", {}},
      {"100.00", {}},
      {"+1.0", {}},
      {" 1.0", {}},
      {"1.0 ", {}},
      {"-0.0", {}},
      {"", {}},
      {"abc", {}},
      {"inf", {}},
      {"1,5", {}},
      {".5", {}},
      {"0.30000000000000004", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exporter::numberCell(c.text), c.number);
  }
}

namespace {

/// Rows read a page at a time, as the windowed screens give them: row i is ("r" i, i.5).
class CountedRows final : public PagedRows {
public:
  explicit CountedRows(std::size_t rows) : rows_(rows) {}
  std::size_t rowCount() const override { return rows_; }
  void read(std::size_t first, std::size_t count, RowSink &sink) const override {
    ++reads;
    for (std::size_t r = first; r < std::min(rows_, first + count); ++r) {
      const std::string id = "r" + std::to_string(r), amount = std::to_string(r) + ".5";
      sink.addRow({id, std::nullopt, amount});
    }
  }
  mutable std::atomic<int> reads = 0;

private:
  std::size_t rows_;
};

// Paged rows are written as they are read, and give the cells a held table of the same rows
// gives; a grid longer than a sheet goes on further sheets, each headed alike.
TEST_F(WorkbookTest, PagedRowsAndFurtherSheets) {
  const std::vector<exporter::Column> columns{
      {"ac_id", false}, {"ac_name", false}, {"amount", true}};
  const std::string paged = dir.file(QStringLiteral("paged.xlsx")).toStdString();
  const std::string held = dir.file(QStringLiteral("held.xlsx")).toStdString();
  CountedRows rows(20000);
  exporter::writeWorkbook(rows, columns, paged);
  EXPECT_GT(rows.reads, 1) << "read in pages, not as one table";
  RecordTable table;
  rows.read(0, rows.rowCount(), table);
  exporter::writeWorkbook(table, columns, held);
  const Sheet fromPages = readBack(QString::fromStdString(paged));
  ASSERT_EQ(fromPages.rows.size(), 20001u);
  EXPECT_EQ(fromPages.rows[20000], (SheetRow{"s:r19999", "", "n:19999.5"}));
  EXPECT_EQ(fromPages.rows, readBack(QString::fromStdString(held)).rows);

  const struct {
    const char *name;
    std::function<void(const std::string &, std::size_t)> write;
  } sources[] = {{"paged",
                  [&](const std::string &p, std::size_t perSheet) {
                    exporter::writeWorkbook(CountedRows(7), columns, p, {}, perSheet);
                  }},
                 {"held", [&](const std::string &p, std::size_t perSheet) {
                    RecordTable seven;
                    CountedRows(7).read(0, 7, seven);
                    exporter::writeWorkbook(seven, columns, p, {}, perSheet);
                  }}};
  for (const auto &source : sources) {
    SCOPED_TRACE(source.name);
    const QString split = dir.file(QStringLiteral("split.xlsx"));
    source.write(split.toStdString(), 3); // 3 + 3 + 1 rows
    const Sheet first = readBack(split, 0);
    EXPECT_EQ(first.names, (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
    const SheetRow heading{"s:ac_id", "s:ac_name", "s:amount"};
    const std::vector<SheetRow> expected[] = {
        {heading, {"s:r0", "", "n:0.5"}, {"s:r1", "", "n:1.5"}, {"s:r2", "", "n:2.5"}},
        {heading, {"s:r3", "", "n:3.5"}, {"s:r4", "", "n:4.5"}, {"s:r5", "", "n:5.5"}},
        {heading, {"s:r6", "", "n:6.5"}}};
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(readBack(split, k).rows, expected[k]) << "sheet " << k + 1;
    source.write(split.toStdString(), 7); // exactly one sheet full
    EXPECT_EQ(readBack(split).names, QStringList{"Sheet1"});
  }
}

// A grid of more rows than a sheet holds is written whole, its last row on the second sheet.
TEST_F(WorkbookTest, MoreRowsThanASheetHoldsGoOnASecondSheet) {
  const std::string path = dir.file(QStringLiteral("big.xlsx")).toStdString();
  exporter::writeWorkbook(CountedRows(exporter::kSheetRows + 1),
                          {{"ac_id", false}, {"ac_name", false}, {"amount", true}}, path);
  const Sheet second = readBack(QString::fromStdString(path), 1);
  EXPECT_EQ(second.names, (QStringList{"Sheet1", "Sheet2"}));
  EXPECT_EQ(second.rows, (std::vector<SheetRow>{{"s:ac_id", "s:ac_name", "s:amount"},
                                                {"s:r1048575", "", "n:1048575.5"}}));
}

} // namespace
