#include "progress.h"

#include "dialogs.h"

#include <QLocale>

namespace progress {

bool fill(QWidget *parent, const QString &label, std::int64_t total, RowSink &rows,
          const std::function<void(RowSink &)> &query) {
  const std::unique_ptr<dialogs::Progress> shown = dialogs::progress(parent, label, total);
  TickingSink sink(rows, [&](std::int64_t done) {
    // Without a total the dialog cannot show a share, so it shows the count.
    return shown->step(done, total > 0 ? QString()
                                       : label + QStringLiteral("\n") +
                                             QLocale::c().toString(static_cast<qlonglong>(done)) +
                                             QStringLiteral(" rows read"));
  });
  try {
    query(sink);
  } catch (const Cancelled &) {
    return false;
  }
  return true;
}

} // namespace progress
