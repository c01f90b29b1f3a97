#pragma once

#include "columns.h"
#include "rows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class QFont;

/// One column of a record grid: its identifier (what an export writes), its heading (what the
/// user sees) and its width in pixels.
struct GridColumn {
  QString id;
  QString heading;
  int width = 100;
};

/// The grid columns of a list described once (its ListColumn table).
std::vector<GridColumn> gridColumns(std::span<const ListColumn> columns);

/// The largest QFontMetrics::horizontalAdvance of the UTF-8 `texts` in `font`: exactly what
/// measuring each of them gives, with far fewer of them shaped. When the font's ten digits
/// advance alike and no pair of them is kerned, a digit whose neighbours are digits or the
/// text's ends adds the same width whichever digit it is, so texts that differ only in such
/// digits (the IDs "1000234" and "1000987", the journal numbers "JV000123" and "JV000456") are
/// shaped once, as one text with those digits written as 0.
int widestAdvance(const QFont &font, std::span<const std::string_view> texts);

/// The record grid's model: the compact RecordTable behind a Qt table model, or rows read a page
/// at a time (PagedRows), of which it keeps only the few pages last shown. data() makes a QString
/// for the cells the view asks for, and nothing else. Its rows change only as a whole, under one
/// model reset: replace() or fill().
class RecordModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit RecordModel(std::vector<GridColumn> columns, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  const std::vector<GridColumn> &columns() const { return columns_; }
  QStringList columnIds() const;
  /// The rows held; empty while the rows are paged (see pages()).
  const RecordTable &table() const { return table_; }
  /// The paged rows shown, or nullptr while the model holds its rows.
  const PagedRows *pages() const { return pages_.get(); }
  /// Writes rows `first` to `first + count - 1` into `sink`, from the held table or read from
  /// the pages. Throws when a page cannot be read.
  void readRows(std::size_t first, std::size_t count, RowSink &sink) const;
  /// Every row as one held table (a copy): what a printed report lays out.
  RecordTable wholeTable() const;
  /// The row's texts as shown, one per column (NULL and missing cells as the empty text).
  QStringList rowTexts(int row) const;
  /// The text of one cell as shown.
  QString text(int row, int col) const;

  /// Replaces every row at once.
  void replace(RecordTable &&rows);
  /// Shows `rows`, read a page at a time; the held table is released first.
  void replace(std::unique_ptr<PagedRows> rows);
  /// How many rows a page holds.
  static constexpr std::size_t kPageRows = 128;
  /// Hands the rows as they are to `write`, which writes into them: a list empties them first, a
  /// computation once its first read has succeeded. The reset ends also when `write` throws, so
  /// the view shows the rows written before the failure; the failure goes on to the caller.
  void fill(const std::function<void(RowSink &)> &write);

private:
  /// The page that holds `row`, read when it is not among those kept.
  const RecordTable *page(std::size_t row) const;

  std::vector<GridColumn> columns_;
  RecordTable table_;
  std::unique_ptr<PagedRows> pages_;
  struct Page {
    std::size_t index;
    RecordTable rows;
  };
  /// The pages last read, the most recent last: a screenful and a little scrolling.
  mutable std::vector<Page> kept_;
};

/// The record grid: a table view over a RecordModel with headings only, fixed row height and
/// set column widths (never sized to its contents, which would read every row).
class RecordGrid : public QTableView {
  Q_OBJECT
public:
  RecordGrid(const QString &objectName, std::vector<GridColumn> columns, QWidget *parent);

  RecordModel *records() const { return model_; }

  /// How many rows fitColumn() measures: a list's own bound (the journal's latest lines), and
  /// for a longer one a sample that costs no pass over every row.
  static constexpr int kFitRows = 1000;
  /// Gives column `col` its set width or, when more is needed, the width that shows whole both
  /// `widest` (a key known to be the widest the file holds) and the texts of the column's first
  /// kFitRows rows.
  void fitColumn(int col, const QString &widest = {});

signals:
  /// A left-button release on a row, Return/Enter on the current row, or a key that moved the
  /// current row (an arrow, Page Up/Down, Ctrl+Home/End, a typed letter): the row's texts. The row
  /// highlighted is always the one chosen.
  void rowChosen(int row, const QStringList &texts);
  /// A double-click on a row: the row's texts.
  void rowDoubleClicked(int row, const QStringList &texts);

protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  RecordModel *model_;
  std::vector<int> widths_; ///< the set width of each column
};
