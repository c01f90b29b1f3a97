// The timed operations, in process, on generated ledgers of 10,000 to 1,000,000 lines. Screens
// run on the offscreen platform with dialogs that never block.

#include "bench_support.h"
#include "pictures.h"

#include <QApplication>

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
