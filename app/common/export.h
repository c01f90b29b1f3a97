#pragma once

#include "workbook.h"

#include <string>

class QLabel;
class QString;
class QWidget;
class RecordGrid;
class RecordModel;

namespace exporter {

/// True for the identifier of a grid column that holds figures: the amounts and balances of the
/// ledger and journal grids (amount, bal) and the figure columns of the statements (Revenue,
/// Expenses, Profit, Assets, Liabilities, Total). Only these are written as numbers.
bool isFigureColumn(const QString &id);

/// writeWorkbook() of the grid's rows under its column identifiers, the figure columns
/// (isFigureColumn) written as numbers and every other column as the texts shown.
void writeWorkbook(const RecordModel &grid, const std::string &path, const Tick &tick = {});

} // namespace exporter

/// The "Save to Excel" operation shared by every screen that offers it: asks for a path
/// ("Save Treeview Data", .xlsx), writes the grid and sets `status` to "File saved: " and the
/// path. A cancelled dialog shows "Please choose a location to save the file." owned by
/// `window` and leaves `status` as it was; a failed write shows "Error due to : " and the
/// reason owned by `window` and empties `status`. A long write shows its progress, and its
/// Cancel leaves the file and `status` as they were.
void save_treeview_to_excel(RecordGrid *grid, QWidget *window, QLabel *status);
