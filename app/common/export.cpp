#include "export.h"

#include "dialogs.h"
#include "grid.h"
#include "op.h"

#include <QFile>
#include <QLabel>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace exporter {

bool isFigureColumn(const QString &id) {
  static const QStringList figures{QStringLiteral("amount"),      QStringLiteral("bal"),
                                   QStringLiteral("Revenue"),     QStringLiteral("Expenses"),
                                   QStringLiteral("Profit"),      QStringLiteral("Assets"),
                                   QStringLiteral("Liabilities"), QStringLiteral("Total")};
  return figures.contains(id);
}

void writeWorkbook(const RecordModel &grid, const std::string &path, const Tick &tick) {
  std::vector<Column> columns;
  for (const GridColumn &c : grid.columns())
    columns.push_back({c.id.toStdString(), isFigureColumn(c.id)});
  if (grid.pages())
    writeWorkbook(*grid.pages(), columns, path, tick);
  else
    writeWorkbook(grid.table(), columns, path, tick);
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
  bool cancelled = false;
  if (!op::run(window, [&] {
        const std::unique_ptr<dialogs::Progress> progress = dialogs::progress(
            window, QStringLiteral("Writing ") + path,
            exporter::workSteps(static_cast<std::size_t>(grid->records()->rowCount())));
        try {
          exporter::writeWorkbook(*grid->records(), QFile::encodeName(path).toStdString(),
                                  [&progress](std::int64_t done) { return progress->step(done); });
        } catch (const Cancelled &) {
          cancelled = true; // the earlier file, and what the status says of it, stay as they were
        } catch (...) {
          // An earlier "File saved: " would now claim a save that did not happen.
          status->clear();
          throw;
        }
      }))
    return;
  if (cancelled)
    return;
  status->setText(dialogs::kFileSaved + path);
}
