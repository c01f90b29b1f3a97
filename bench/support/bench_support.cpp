#include "bench_support.h"

#include "ledger_generator.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#ifndef BRENVIK_SOURCE_DIR
#error "BRENVIK_SOURCE_DIR must name the source folder (for images/)"
#endif
#ifndef BRENVIK_BENCH_DATA_DEFAULT
#error "BRENVIK_BENCH_DATA_DEFAULT must name the default folder of the generated ledgers"
#endif

namespace bench {
namespace {

constexpr std::uint64_t kSeed = 1;

namespace sql {
constexpr const char *busiest =
    "SELECT ac_id FROM gl_tran GROUP BY ac_id ORDER BY count(*) DESC, ac_id LIMIT 1";
constexpr const char *dates = "SELECT min(date), max(date), count(*) FROM gl_tran";
} // namespace sql

std::filesystem::path dataRoot() {
  const char *env = std::getenv("BRENVIK_BENCH_DATA");
  return env && *env ? std::filesystem::path(env)
                     : std::filesystem::path(BRENVIK_BENCH_DATA_DEFAULT);
}

// Reads VmHWM (kB) from /proc/self/status.
double readHighWater() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      std::istringstream in(line.substr(6));
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
  }
  return 0;
}

} // namespace

const std::vector<std::int64_t> &sizes() {
  static const std::vector<std::int64_t> list = [] {
    std::vector<std::int64_t> out;
    const char *env = std::getenv("BRENVIK_BENCH_SIZES");
    std::string text = env && *env ? env : "10000,100000,1000000";
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
      out.push_back(std::stoll(item));
    return out;
  }();
  return list;
}

std::filesystem::path ledgerDir(std::int64_t lines, Variant variant) {
  namespace fs = std::filesystem;
  const fs::path dir =
      dataRoot() / ("lines-" + std::to_string(lines) + "-seed" + std::to_string(kSeed) +
                    (variant == Variant::Plain ? "-plain" : ""));
  const fs::path images = dir / "images";
  auto linkImages = [&] {
    if (!fs::exists(images))
      fs::create_directory_symlink(fs::path(BRENVIK_SOURCE_DIR) / "images", images);
  };
  if (fs::exists(dir / "brenvik.db")) {
    linkImages();
    return dir;
  }
  fs::create_directories(dir);
  const fs::path building = dir / "building.db";
  fs::remove(building);
  gen::Options o;
  o.lines = lines;
  o.seed = kSeed;
  o.dbPath = building.string();
  o.indexes = variant == Variant::Indexed;
  std::fprintf(stderr, "generating %lld lines into %s\n", static_cast<long long>(lines),
               dir.c_str());
  gen::generate(o);
  fs::rename(building, dir / "brenvik.db");
  linkImages();
  return dir;
}

InDir::InDir(const std::filesystem::path &dir) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}
InDir::~InDir() { std::filesystem::current_path(previous_); }

void resetPeak() {
  // Writing 5 to clear_refs resets the high-water mark to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMB() { return readHighWater(); }

void QuietDialogs::error(QWidget *, const QString &text) {
  ++errors;
  lastError = text;
}
void QuietDialogs::info(QWidget *, const QString &, const QString &) {}

QuietDialogs &quiet() {
  static QuietDialogs d;
  return d;
}

const LedgerFacts &facts(std::int64_t lines) {
  static std::map<std::int64_t, LedgerFacts> cache;
  auto it = cache.find(lines);
  if (it != cache.end())
    return it->second;
  LedgerFacts f;
  SQLite::Database db((ledgerDir(lines, Variant::Indexed) / "brenvik.db").string(),
                      SQLite::OPEN_READONLY);
  {
    SQLite::Statement q(db, sql::busiest);
    if (q.executeStep())
      f.busiestAccount = q.getColumn(0).getString();
  }
  {
    SQLite::Statement q(db, sql::dates);
    if (q.executeStep()) {
      const std::string first = q.getColumn(0).getString();
      f.lastDate = q.getColumn(1).getString();
      f.lines = q.getColumn(2).getInt64();
      f.firstYear = first.size() >= 4 ? first.substr(0, 4) : "2016";
    }
  }
  // An empty ledger still gets a period to ask for.
  if (f.firstYear.empty())
    f.firstYear = "2016";
  f.lastYear = f.lastDate.size() >= 4 ? f.lastDate.substr(0, 4) : "2025";
  if (f.lastDate.empty())
    f.lastDate = "20251228";
  return cache.emplace(lines, std::move(f)).first->second;
}

namespace {
void registerSizes(const std::string &name, Variant variant, const Body &body, bool includeEmpty,
                   std::int64_t maxLines) {
  std::vector<std::int64_t> list;
  if (includeEmpty)
    list.push_back(0);
  for (std::int64_t lines : sizes())
    if (lines <= maxLines)
      list.push_back(lines);
  for (std::int64_t lines : list) {
    benchmark::RegisterBenchmark((name + "/" + std::to_string(lines)).c_str(),
                                 [=](benchmark::State &state) {
                                   const auto dir = ledgerDir(lines, variant);
                                   facts(lines);
                                   InDir in(dir);
                                   quiet().errors = 0;
                                   resetPeak();
                                   body(state, lines);
                                   state.counters["peak_MB"] = peakMB();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}
} // namespace

void registerPerSize(const std::string &name, Variant variant, Body body, bool includeEmpty) {
  registerSizes(name, variant, body, includeEmpty, std::numeric_limits<std::int64_t>::max());
}

void registerApp(const std::string &op, Body body, std::int64_t oldFileMaxLines) {
  registerSizes(op + "/app", Variant::Indexed, body, false,
                std::numeric_limits<std::int64_t>::max());
  registerSizes(op + "/oldfile", Variant::Plain, body, false, oldFileMaxLines);
}

bool noErrorBoxes(benchmark::State &state) {
  if (quiet().errors == 0)
    return true;
  state.SkipWithError(("error box: " + quiet().lastError.toStdString()).c_str());
  quiet().errors = 0;
  return false;
}

} // namespace bench
