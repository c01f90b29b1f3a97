#pragma once

#include "dialogs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace bench {

/// A generated ledger file: with the two gl_tran indexes, or without them (a file from before
/// they existed, which is what the queries as first written ran on).
enum class Variant { Indexed, Plain };

/// The ledger sizes to run, from BRENVIK_BENCH_SIZES ("10000,100000,1000000" by default).
const std::vector<std::int64_t> &sizes();

/// The folder holding brenvik.db (and images/) of a generated ledger of `lines` lines, made
/// with the fixed seed the first time it is asked for. Folders live under BRENVIK_BENCH_DATA
/// (default: bench-data in the build folder).
std::filesystem::path ledgerDir(std::int64_t lines, Variant variant);

/// Makes `dir` the working directory until the guard dies: the programs open brenvik.db and
/// images/ relative to it.
class InDir {
public:
  explicit InDir(const std::filesystem::path &dir);
  ~InDir();
  InDir(const InDir &) = delete;
  InDir &operator=(const InDir &) = delete;

private:
  std::filesystem::path previous_;
};

/// Peak resident memory of the process since the last resetPeak(), in MB (Linux VmHWM).
void resetPeak();
double peakMB();

/// Dialogs that never block: confirmations answer yes, the save dialog returns `savePath`,
/// error boxes are counted with their last text so that a benchmark can fail on them.
class QuietDialogs : public dialogs::Dialogs {
public:
  void error(QWidget *, const QString &text) override;
  void info(QWidget *, const QString &title, const QString &text) override;
  bool confirm(QWidget *, const QString &) override { return true; }
  QString saveFileName(QWidget *, const dialogs::SaveRequest &) override { return savePath; }

  QString savePath;
  int errors = 0;
  QString lastError;
};

/// The one QuietDialogs installed for the whole run.
QuietDialogs &quiet();

/// Facts about a generated ledger that the benchmarks pick their arguments from, read once.
struct LedgerFacts {
  std::string busiestAccount; ///< the code with the most lines
  std::string firstYear;      ///< the year of the earliest date
  std::string lastYear;       ///< the year of the latest date
  std::string lastDate;       ///< the latest date
  std::int64_t lines = 0;
};
const LedgerFacts &facts(std::int64_t lines);

/// Registers `fn` as "<name>/<lines>" for every size, timed in wall-clock milliseconds, with
/// the ledger's folder as working directory, and a peak_MB counter for the timed runs.
using Body = std::function<void(benchmark::State &, std::int64_t lines)>;
void registerPerSize(const std::string &name, Variant variant, Body body,
                     bool includeEmpty = false);

/// Registers the program's data functions twice: "<op>/app" on the files with the indexes and
/// "<op>/oldfile" on files made before them, which must stay correct and only be slower. Old
/// files above `oldFileMaxLines` are left out where a run would take minutes.
void registerApp(const std::string &op, Body body,
                 std::int64_t oldFileMaxLines = std::numeric_limits<std::int64_t>::max());

/// Fails the benchmark when an error box appeared since the last call.
bool noErrorBoxes(benchmark::State &state);

} // namespace bench
