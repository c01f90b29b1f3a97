#pragma once

#include "rows.h"

#include <QString>

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QWidget;
class RecordGrid;
class RecordModel;

namespace exporter {

/// The number a grid value is written as: the double it reads as when the text is exactly that
/// double's number text (100.0, -12.5) and the writer's 16 significant digits carry it
/// unchanged; nullopt for every other text (codes, dates, "100", " 1.0"), which is written as
/// text.
std::optional<double> numberCell(std::string_view text);

/// Writes the grid's column identifiers as row 1 and its rows below, one worksheet, no styles,
/// in constant memory. Values follow numberCell(); NULL, empty and missing cells stay empty; a
/// NUL in a text is written as "_x0000_", the sheet's escape for it. The workbook is written
/// to a temporary file beside `path` and renamed to it once whole and on the disk; a symbolic
/// link `path` is followed and its destination replaced, keeping that file's permissions.
/// Throws std::runtime_error with the reason when the file cannot be written, when a text
/// exceeds a cell's 32767 characters, or when the grid has more rows than a worksheet holds;
/// `path` then keeps what it held and no temporary file is left.
/// `tick`, when given, is called with the work done out of workSteps(grid): a step per row
/// written, then as many for packing the file; when it returns false the writing stops with
/// Cancelled, and `path` keeps what it held.
void writeWorkbook(const RecordModel &grid, const std::string &path, const Tick &tick = {});
/// The steps of writeWorkbook's work for `grid`.
std::int64_t workSteps(const RecordModel &grid);

} // namespace exporter

/// The "Save to Excel" operation shared by every screen that offers it: asks for a path
/// ("Save Treeview Data", .xlsx), writes the grid and sets `status` to "File saved: " and the
/// path. A cancelled dialog shows "Please choose a location to save the file." owned by
/// `window` and leaves `status` as it was; a failed write shows "Error due to : " and the
/// reason owned by `window` and empties `status`. A long write shows its progress, and its
/// Cancel leaves the file and `status` as they were.
void save_treeview_to_excel(RecordGrid *grid, QWidget *window, QLabel *status);
