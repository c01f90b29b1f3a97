#include "export.h"

#include "busy.h"
#include "dialogs.h"
#include "grid.h"
#include "numbers.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QLabel>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace exporter {
namespace {

// libxlsxwriter prints number cells with the C library's printf, which follows LC_NUMERIC, and
// Qt sets that from the user's environment: under a decimal-comma locale 12.5 would reach the
// sheet as "12,5". The guard switches this thread to the C numeric rules while the sheet is
// written.
class CNumericLocale {
public:
  CNumericLocale() {
    // Made once: glibc's newlocale leaks a little on every call while LOCPATH is set.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c == locale_t(0))
      throw std::runtime_error("cannot set the number format for the workbook");
    previous_ = uselocale(c);
  }
  ~CNumericLocale() { uselocale(previous_); }
  CNumericLocale(const CNumericLocale &) = delete;
  CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
  locale_t previous_ = locale_t(0);
};

struct WorkbookFree {
  void operator()(lxw_workbook *wb) const { lxw_workbook_free(wb); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

// The writer keeps 16 significant digits; a value that needs 17 would reach the sheet as a
// different number, so it stays text.
bool writerKeeps(double v) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
  double back = 0;
  std::from_chars(buf, res.ptr, back);
  return back == v;
}

} // namespace

std::optional<double> numberCell(std::string_view text) {
  // Number text always has a point or an exponent: ids, dates and codes leave here.
  if (text.empty() || text.find_first_of(".e") == std::string_view::npos ||
      !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
    return std::nullopt;
  const std::optional<double> v = numbers::readDecimal(text);
  if (!v || numbers::numberText(*v) != text || !writerKeeps(*v))
    return std::nullopt;
  return v;
}

void writeWorkbook(const RecordModel &grid, const std::string &path) {
  const RecordTable &rows = grid.table();
  const std::vector<GridColumn> &columns = grid.columns();
  if (rows.rowCount() + 1 > LXW_ROW_MAX)
    throw std::runtime_error("a worksheet holds at most " + std::to_string(LXW_ROW_MAX - 1) +
                             " rows under its header row; the grid has " +
                             std::to_string(rows.rowCount()));
  if (columns.size() > LXW_COL_MAX)
    throw std::runtime_error("the grid has more columns than a worksheet holds");

  CNumericLocale numeric;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE; // each row goes to a temporary file as it is finished
  Workbook wb(workbook_new_opt(path.c_str(), &options));
  if (!wb)
    throw std::runtime_error("cannot start the workbook " + path);
  lxw_worksheet *sheet = workbook_add_worksheet(wb.get(), nullptr);
  if (!sheet)
    throw std::runtime_error("cannot start the worksheet of " + path +
                             " (is the temporary folder writable?)");

  std::string text; // the writer wants terminated strings
  auto put = [&](lxw_row_t r, std::size_t c, std::string_view value) {
    if (value.empty())
      return;
    const auto col = static_cast<lxw_col_t>(c);
    lxw_error err;
    if (const std::optional<double> number = numberCell(value)) {
      err = worksheet_write_number(sheet, r, col, *number, nullptr);
    } else {
      text.assign(value);
      err = worksheet_write_string(sheet, r, col, text.c_str(), nullptr);
    }
    if (err != LXW_NO_ERROR)
      throw std::runtime_error("row " + std::to_string(r + 1) + ", column " +
                               columns[c].id.toStdString() + ": " + lxw_strerror(err));
  };

  for (std::size_t c = 0; c < columns.size(); ++c) {
    text = columns[c].id.toStdString();
    const lxw_error err =
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), text.c_str(), nullptr);
    if (err != LXW_NO_ERROR)
      throw std::runtime_error(std::string("header row: ") + lxw_strerror(err));
  }
  for (std::size_t r = 0; r < rows.rowCount(); ++r) {
    const std::size_t n = std::min(rows.cellCount(r), columns.size());
    for (std::size_t c = 0; c < n; ++c) {
      const Cell cell = rows.cell(r, c);
      if (cell)
        put(static_cast<lxw_row_t>(r + 1), c, *cell);
    }
  }

  // workbook_close frees the workbook whatever it returns.
  const lxw_error err = workbook_close(wb.release());
  if (err != LXW_NO_ERROR)
    throw std::runtime_error("cannot write " + path + ": " + lxw_strerror(err));
}

} // namespace exporter

void save_treeview_to_excel(RecordGrid *grid, QWidget *window, QLabel *status) {
  const dialogs::SaveRequest request{QStringLiteral("Save Treeview Data"),
                                     QStringLiteral("xlsx"),
                                     {QStringLiteral("Excel (*.xlsx)")}};
  const QString path = dialogs::saveFileName(window, request);
  if (path.isEmpty()) {
    dialogs::error(window, QStringLiteral("Please choose a location to save the file."));
    return;
  }
  try {
    BusyCursor busy;
    exporter::writeWorkbook(*grid->records(), QFile::encodeName(path).toStdString());
  } catch (const std::exception &e) {
    // No box: the screen stays as it was and the status line keeps its last save.
    std::fprintf(stderr, "Save Treeview Data: %s\n", e.what());
    std::fflush(stderr);
    return;
  }
  status->setText(QStringLiteral("File saved: ") + path);
}
