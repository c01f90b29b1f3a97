#pragma once

#include "rows.h"

#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLocale;
class QPagedPaintDevice;
class QWidget;
class RecordModel;

namespace SQLite {
class Database;
}

/// Paginated reports on paper and in PDF files: the statements, the ledger and the
/// reconciliation statement, with the business's details at the head and the page number at the
/// foot of every page.
namespace report {

/// How a column's cells stand on the page.
enum class Align {
  Text,    ///< left
  Figures, ///< right
  Mixed,   ///< right for a cell that reads as a number, left for any other text
};

struct Column {
  QString heading;
  double width = 1;          ///< share of the line, relative to the other columns' widths
  Align align = Align::Text; ///< where the cells stand
};

/// The business the reports are about, as the store details give it.
struct Business {
  QString name;
  QString licence;
  QString address;
};

/// One report: its title, the period line under it, its columns and its rows, printed in the
/// order and with the texts the rows hold.
struct Report {
  QString title;
  QString period;                    ///< empty for none
  std::vector<Column> columns;       ///< with every heading empty, no head row is printed
  const RecordTable *rows = nullptr; ///< must outlive the printing
};

/// Letter for the territories that use it (the United States, Canada, Mexico, the Philippines
/// and a few others of the Americas), A4 everywhere else.
QPageSize::PageSizeId pageSizeFor(const QLocale &locale);
/// Portrait, the locale's page size and margins of 15 mm, which every printer can print.
QPageLayout pageLayout(const QLocale &locale);

/// The name, licence number and address of the first store (storedetails::business); empty
/// texts when there is none. Throws SQLite::Exception.
Business business(SQLite::Database &conn);

/// "Period: 2024/01 to 2024/12" from two ledger dates (year, two-digit month, two-digit day).
QString periodText(std::string_view from, std::string_view to);
/// "As at 2024/12/28" from a ledger date.
QString asAtText(std::string_view date);

/// The grid's headings and screen widths as report columns, aligned as `aligns` says in column
/// order (a column beyond the list is Text).
std::vector<Column> columnsOf(const RecordModel &grid, std::initializer_list<Align> aligns);

/// The reports' titles in order, parted by commas: the document's name in a print queue and in
/// the PDF file's details.
QString documentTitle(const std::vector<Report> &reports);

/// The work paint() reports to its tick: two steps a row (measuring, then painting).
std::int64_t workSteps(const std::vector<Report> &reports);

/// Paints the reports one after another on `device`, each from a new page. The first page of
/// each carries the business, the title, the period and `printed`; every page the column heads
/// and "Page N of M" of the whole document. Headings are bold; sub-totals and totals bold with a
/// rule above their figures, and the last total of a report a double rule under them. Cells
/// wider than their column wrap onto more lines. `tick` is called with the steps done; when it
/// returns false paint() throws Cancelled.
void paint(QPagedPaintDevice &device, const Business &business, const std::vector<Report> &reports,
           const QDateTime &printed, const Tick &tick = {});

/// Writes the reports as a PDF file at `path` (in the local 8-bit encoding), page by page,
/// through a temporary file beside it that is flushed and renamed into place, the folder flushed
/// after. A failure throws std::runtime_error with the reason; a Cancel of `tick` throws
/// Cancelled. Either way no temporary file is left, and a file that had the name keeps what it
/// held.
void writePdf(const std::string &path, const QPageLayout &layout, const Business &business,
              const std::vector<Report> &reports, const QDateTime &printed, const Tick &tick = {});

} // namespace report

/// "Print": the reports in the print preview of `window`, from which they go to one of the
/// system's printers. A failure to read the store details or to paint shows "Error due to : "
/// and the reason owned by `window`.
void print_reports(QWidget *window, const std::vector<report::Report> &reports);

/// "PDF": asks for a file name (.pdf), writes the reports there and sets `status` to
/// "File saved: " and the path. A cancelled dialog changes nothing; a failed write shows
/// "Error due to : " and the reason owned by `window`, keeps an earlier file of that name and
/// empties `status`; a Cancel of the progress leaves the file and `status` as they were.
void save_reports_pdf(QWidget *window, QLabel *status, const std::vector<report::Report> &reports);
