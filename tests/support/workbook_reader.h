#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

/// A cell as the reader saw it: "" for empty, "s:" + text for a text cell, "n:" + number text
/// for a number cell. Trailing empty cells are dropped.
using SheetRow = std::vector<std::string>;

/// One worksheet of a workbook as an independent reader (openpyxl) reads it back.
struct Sheet {
  QStringList names; ///< every sheet of the workbook
  std::vector<SheetRow> rows;
  int styled = 0;
  int formulas = 0;
  int widths = 0;
};

/// Sheet `sheet` (from 0) of the workbook at `path`. Throws std::runtime_error when the reader
/// fails.
Sheet readBack(const QString &path, int sheet = 0);
