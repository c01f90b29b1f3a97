#include "export.h"

#include "dialogs.h"
#include "grid.h"
#include "op.h"

#include <QFile>
#include <QLabel>

#include <string>
#include <vector>

namespace exporter {

void writeWorkbook(const RecordModel &grid, const std::string &path) {
  std::vector<std::string> ids;
  for (const GridColumn &c : grid.columns())
    ids.push_back(c.id.toStdString());
  writeWorkbook(grid.table(), ids, path);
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
  if (!op::run(window, [&] {
        try {
          exporter::writeWorkbook(*grid->records(), QFile::encodeName(path).toStdString());
        } catch (...) {
          // An earlier "File saved: " would now claim a save that did not happen.
          status->clear();
          throw;
        }
      }))
    return;
  status->setText(dialogs::kFileSaved + path);
}
