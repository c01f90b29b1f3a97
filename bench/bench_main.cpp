// The timed operations, in process, on generated ledgers of 10,000 to 1,000,000 lines. Screens
// run on the offscreen platform with dialogs that never block.

#include "bench_support.h"
#include "pictures.h"

#include <sqlite3.h>

#include <QApplication>

namespace {

QtMessageHandler qtDefault = nullptr;

// The offscreen platform cannot raise a window; the removal screen asks it to on every
// opening, and a thousand such lines would bury the results.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.startsWith(QLatin1String("This plugin does not support raise()")))
    return;
  qtDefault(type, context, message);
}

} // namespace

int main(int argc, char **argv) {
  // As the program sets it (app/entry.cpp).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qtDefault = qInstallMessageHandler(quietHandler);
  QApplication app(argc, argv);
  pictures::initialise(argv[0]);
  dialogs::ScopedDialogs quiet(&bench::quiet());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
