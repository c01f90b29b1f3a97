#pragma once

#include "rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exporter {

/// The number a grid value is written as: the double it reads as when the text is exactly that
/// double's number text (100.0, -12.5) and 16 significant digits carry it unchanged, as a
/// spreadsheet shows no more; nullopt for every other text (codes, dates, "100", " 1.0"), which is
/// written as text.
std::optional<double> numberCell(std::string_view text);

/// A column of the workbook: its identifier, and whether it holds figures (amounts, balances),
/// whose number texts are written as numbers. Every other column is written as the texts shown.
struct Column {
  std::string id;
  bool figures = false;
};

/// The most rows a worksheet holds under its identifiers row.
inline constexpr std::size_t kSheetRows = 1048575;

/// Writes the column identifiers of `columns` as row 1 and the rows below, no styles, in
/// constant memory; cells beyond the identifiers are left out. Each worksheet holds `sheetRows`
/// rows under its identifiers; the rows beyond go on further sheets ("Sheet2" on), each headed
/// alike. The values of a
/// figures column follow numberCell(), a number cell holding the digits of its number text
/// (-99.6, where a 16-digit print would give -99.59999999999999); all other values are text. NULL,
/// empty and missing cells stay empty; a NUL in a text is written as "_x0000_", the sheet's escape
/// for it. The workbook is written to a temporary file beside `path` and renamed to it once whole
/// and on the disk; a symbolic link `path` is followed and its destination replaced, keeping that
/// file's permissions. Throws std::runtime_error with the reason when the file cannot be written,
/// or when a text exceeds a cell's 32767 characters; `path` then keeps what it held and no
/// temporary file is left. `tick`, when given, is called with the work done out of workSteps(rows):
/// two steps per row, as the rows are packed while they are written; when it returns false the
/// writing stops with Cancelled, and `path` keeps what it held.
void writeWorkbook(const RecordTable &rows, const std::vector<Column> &columns,
                   const std::string &path, const Tick &tick = {},
                   std::size_t sheetRows = kSheetRows);
/// The same for rows read a page at a time as they are written; the grid holds none of them. A
/// sheet's extent is taken as its identifiers' columns down to its last row.
void writeWorkbook(const PagedRows &rows, const std::vector<Column> &columns,
                   const std::string &path, const Tick &tick = {},
                   std::size_t sheetRows = kSheetRows);
/// The steps of writeWorkbook's work for `rows`.
std::int64_t workSteps(const RecordTable &rows);
/// The steps of writeWorkbook's work for `rows` rows.
std::int64_t workSteps(std::size_t rows);

} // namespace exporter
