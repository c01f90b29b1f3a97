#pragma once

#include <QString>

#include <string>

class QLabel;
class QWidget;
class RecordGrid;
class RecordModel;

namespace exporter {

/// Writes the grid's column identifiers as row 1 and its rows below, one worksheet, no styles,
/// in constant memory. A value whose text is exactly the number text of the double it reads as
/// becomes a number cell, every other value a text cell; NULL and missing cells stay empty.
/// Throws std::runtime_error with the writer's message when the file cannot be written.
void writeWorkbook(const RecordModel &grid, const std::string &path);

} // namespace exporter

/// The "Save to Excel" operation shared by every screen that offers it: asks for a path
/// ("Save Treeview Data", .xlsx), writes the grid and sets `status` to "File saved: " and the
/// path. A cancelled dialog shows "Please choose a location to save the file." owned by
/// `window`; a write failure goes to standard error only and leaves `status` as it was.
void save_treeview_to_excel(RecordGrid *grid, QWidget *window, QLabel *status);
