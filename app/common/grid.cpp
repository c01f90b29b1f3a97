#include "grid.h"

#include "db.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <unordered_set>

std::vector<GridColumn> gridColumns(std::span<const ListColumn> columns) {
  std::vector<GridColumn> out;
  out.reserve(columns.size());
  for (const ListColumn &c : columns)
    out.push_back({db::fromUtf8(c.id), db::fromUtf8(c.heading), c.width});
  return out;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Whether every digit of `font` advances as far as every other, alone and beside any digit:
/// all ten alike, and the hundred two-digit texts "00" to "99" written together as wide as 200
/// digits. Shaped once per font.
bool digitsAlike(const QFont &font) {
  static QHash<QString, bool> known;
  const QString key = font.key();
  const auto found = known.constFind(key);
  if (found != known.constEnd())
    return *found;
  const QFontMetricsF metrics(font);
  const qreal one = metrics.horizontalAdvance(QStringLiteral("0"));
  bool alike = one > 0;
  QString pairs;
  for (char d = '0'; d <= '9'; ++d) {
    alike = alike && metrics.horizontalAdvance(QString(QLatin1Char(d))) == one;
    for (char e = '0'; e <= '9'; ++e)
      pairs.append(QLatin1Char(d)).append(QLatin1Char(e));
  }
  // Advances are whole 64ths of a pixel, so the sum is exact.
  alike = alike && metrics.horizontalAdvance(pairs) == 200 * one;
  known.insert(key, alike);
  return alike;
}

} // namespace

int widestAdvance(const QFont &font, std::span<const std::string_view> texts) {
  const bool alike = digitsAlike(font);
  std::unordered_set<std::string> shapes;
  std::string shape;
  for (const std::string_view text : texts) {
    shape.assign(text);
    if (alike) {
      // A digit between digits or the ends touches only digits, whose pairs are not kerned.
      for (std::size_t i = 0; i < shape.size(); ++i)
        if (isDigit(text[i]) && (i == 0 || isDigit(text[i - 1])) &&
            (i + 1 == text.size() || isDigit(text[i + 1])))
          shape[i] = '0';
    }
    shapes.insert(shape);
  }
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const std::string &s : shapes)
    widest = std::max(widest, metrics.horizontalAdvance(db::fromUtf8(s)));
  return widest;
}

RecordModel::RecordModel(std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

namespace {
/// How many pages the model keeps: a tall window's rows with room to scroll back.
constexpr std::size_t kKeptPages = 16;

/// A page that could not be read shows empty rather than stop the painting; the failure shows
/// again at the next look, when the page is read afresh.
const RecordTable &unreadable() {
  static const RecordTable none;
  return none;
}
} // namespace

int RecordModel::rowCount(const QModelIndex &parent) const {
  if (parent.isValid())
    return 0;
  const std::size_t n = pages_ ? pages_->rowCount() : table_.rowCount();
  return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

int RecordModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() ||
      (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
    return {};
  return text(index.row(), index.column());
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
    return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return columns_[static_cast<std::size_t>(section)].heading;
  return {};
}

QStringList RecordModel::columnIds() const {
  QStringList ids;
  for (const GridColumn &c : columns_)
    ids << c.id;
  return ids;
}

const RecordTable *RecordModel::page(std::size_t row) const {
  const std::size_t index = row / kPageRows;
  const auto found =
      std::find_if(kept_.begin(), kept_.end(), [index](const Page &p) { return p.index == index; });
  if (found != kept_.end()) {
    if (found + 1 != kept_.end())
      std::rotate(found, found + 1, kept_.end());
    return &kept_.back().rows;
  }
  Page read{index, {}};
  try {
    pages_->read(index * kPageRows, kPageRows, read.rows);
  } catch (const std::exception &) {
    return &unreadable();
  }
  if (kept_.size() >= kKeptPages)
    kept_.erase(kept_.begin());
  kept_.push_back(std::move(read));
  return &kept_.back().rows;
}

QString RecordModel::text(int row, int col) const {
  if (row < 0 || col < 0 || row >= rowCount())
    return {};
  auto r = static_cast<std::size_t>(row);
  const RecordTable *rows = &table_;
  if (pages_) {
    rows = page(r);
    r %= kPageRows;
    if (r >= rows->rowCount())
      return {};
  }
  const Cell c = rows->cell(r, static_cast<std::size_t>(col));
  return c ? db::fromUtf8(*c) : QString();
}

void RecordModel::readRows(std::size_t first, std::size_t count, RowSink &sink) const {
  if (pages_) {
    pages_->read(first, count, sink);
    return;
  }
  const std::size_t end = std::min(table_.rowCount(), first + count);
  std::vector<Cell> cells;
  for (std::size_t r = first; r < end; ++r) {
    cells.clear();
    for (std::size_t c = 0; c < table_.cellCount(r); ++c)
      cells.push_back(table_.cell(r, c));
    sink.addRowAs(table_.role(r), cells);
  }
}

RecordTable RecordModel::wholeTable() const {
  RecordTable out;
  readRows(0, pages_ ? pages_->rowCount() : table_.rowCount(), out);
  return out;
}

QStringList RecordModel::rowTexts(int row) const {
  QStringList out;
  for (int c = 0; c < columnCount(); ++c)
    out << text(row, c);
  return out;
}

void RecordModel::replace(RecordTable &&rows) {
  beginResetModel();
  pages_.reset();
  kept_.clear();
  table_ = std::move(rows);
  endResetModel();
}

void RecordModel::replace(std::unique_ptr<PagedRows> rows) {
  beginResetModel();
  table_ = RecordTable(); // its buffers go, not just its rows
  kept_.clear();
  pages_ = std::move(rows);
  endResetModel();
}

void RecordModel::fill(const std::function<void(RowSink &)> &write) {
  beginResetModel();
  pages_.reset();
  kept_.clear();
  struct EndReset {
    RecordModel &model;
    ~EndReset() { model.endResetModel(); }
  } end{*this};
  write(table_);
}

RecordGrid::RecordGrid(const QString &objectName, std::vector<GridColumn> columns, QWidget *parent)
    : QTableView(parent) {
  setObjectName(objectName);
  widths_.reserve(columns.size());
  for (const GridColumn &c : columns)
    widths_.push_back(c.width);
  model_ = new RecordModel(std::move(columns), this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // Tab leaves the grid for the next control; the arrow keys move between rows.
  setTabKeyNavigation(false);
  setAlternatingRowColors(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (std::size_t i = 0; i < widths_.size(); ++i)
    setColumnWidth(static_cast<int>(i), widths_[i]);
}

void RecordGrid::fitColumn(int col, const QString &widest) {
  if (col < 0 || static_cast<std::size_t>(col) >= widths_.size())
    return;
  // A cell keeps the style's margin at each side and the grid line.
  const int room = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
  const int rows = std::min(model_->rowCount(), kFitRows);
  const std::string widestText = db::utf8(widest);
  std::vector<std::string> paged; // the texts of paged rows, which the model does not hold
  std::vector<std::string_view> texts{widestText};
  texts.reserve(static_cast<std::size_t>(rows) + 1);
  const RecordTable &held = model_->table();
  if (model_->pages()) {
    paged.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
      paged.push_back(db::utf8(model_->text(r, col)));
    texts.insert(texts.end(), paged.begin(), paged.end());
  } else {
    for (int r = 0; r < rows; ++r)
      texts.push_back(held.cell(static_cast<std::size_t>(r), static_cast<std::size_t>(col))
                          .value_or(std::string_view()));
  }
  const int needed = widestAdvance(font(), texts);
  setColumnWidth(col, std::max(widths_[static_cast<std::size_t>(col)], needed + room));
}

void RecordGrid::mouseReleaseEvent(QMouseEvent *event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton)
    return;
  const QModelIndex idx = indexAt(event->position().toPoint());
  if (idx.isValid())
    emit rowChosen(idx.row(), model_->rowTexts(idx.row()));
}

void RecordGrid::mouseDoubleClickEvent(QMouseEvent *event) {
  QTableView::mouseDoubleClickEvent(event);
  const QModelIndex idx = indexAt(event->position().toPoint());
  if (idx.isValid())
    emit rowDoubleClicked(idx.row(), model_->rowTexts(idx.row()));
}

void RecordGrid::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    emit rowChosen(currentIndex().row(), model_->rowTexts(currentIndex().row()));
    event->accept();
    return;
  }
  // A form filled by the last click while the highlight moved on would let Update or Delete act
  // on a line the user no longer sees chosen.
  const int before = currentIndex().row();
  QTableView::keyPressEvent(event);
  const QModelIndex now = currentIndex();
  if (now.isValid() && now.row() != before)
    emit rowChosen(now.row(), model_->rowTexts(now.row()));
}
