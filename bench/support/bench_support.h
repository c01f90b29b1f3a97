#pragma once

#include "dialogs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class QWidget;
class ledgerClass;

namespace bench {

/// A generated ledger file: as bookinit makes it, with the gl_tran indexes and the totals; with
/// the indexes but not the totals (a file from before the totals); or with neither (a file from
/// before the indexes, which is what the queries as first written ran on).
enum class Variant { Indexed, NoTotals, Plain };

/// The ledger sizes to run, from BRENVIK_BENCH_SIZES ("10000,100000,1000000" by default).
const std::vector<std::int64_t> &sizes();

/// The folder holding brenvik.db (and images/) of a generated ledger of `lines` lines, made
/// with the fixed seed the first time it is asked for. Folders live under BRENVIK_BENCH_DATA
/// (default: bench-data in the build folder).
std::filesystem::path ledgerDir(std::int64_t lines, Variant variant);

/// A fresh copy of the ledger of `lines` lines in `variant`, in a folder of its own named after
/// `use` (with images/), for a benchmark that changes the file. Copies over an earlier one.
std::filesystem::path scratchCopy(std::int64_t lines, Variant variant, const std::string &use);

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
/// The same with a fixed number of iterations per repetition, for operations that take the
/// second or more that their untimed preparation (a fresh copy of the file) takes too.
void registerPerSizeOnce(const std::string &name, Variant variant, Body body,
                         bool includeEmpty = false);

/// Registers the program's data functions three times: "<op>/app" on the files as bookinit makes
/// them, "<op>/nototals" on files made before the totals and "<op>/oldfile" on files made before
/// the indexes, which must stay correct and only be slower. Old files above `oldFileMaxLines`
/// are left out where a run would take minutes.
void registerApp(const std::string &op, Body body,
                 std::int64_t oldFileMaxLines = std::numeric_limits<std::int64_t>::max());

/// Fails the benchmark when an error box appeared since the last call.
bool noErrorBoxes(benchmark::State &state);

/// Picks the account `code` in the ledger screen's picker as a click would, then lets get_data
/// fill the ledger. Throws std::runtime_error when the picker lacks it.
void chooseLedgerAccount(QWidget *w, ledgerClass &screen, const std::string &code);

} // namespace bench
