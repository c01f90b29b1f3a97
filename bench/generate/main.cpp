// brenvik_generate: writes a large seeded ledger for the benchmarks.
//
//   brenvik_generate --lines N [--seed S] [--first-year Y] [--years K] [--db FILE]
//                    [--journal FILE] [--without-indexes] [--without-totals] [--force]
//
// Prints one summary line: lines, postings, bank lines, ticked lines, unbalanced dates.

#include "ledger_generator.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

void usage() {
  std::fputs("usage: brenvik_generate --lines N [--seed S] [--first-year Y] [--years K]\n"
             "                        [--db FILE] [--journal FILE] [--without-indexes]\n"
             "                        [--without-totals] [--force]\n",
             stderr);
}

template <typename T> bool number(std::string_view text, T &out) {
  const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

} // namespace

int main(int argc, char **argv) {
  gen::Options o;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? argv[i + 1] : "";
    bool ok = true;
    if (arg == "--lines" && hasValue)
      ok = number(value, o.lines), ++i;
    else if (arg == "--seed" && hasValue)
      ok = number(value, o.seed), ++i;
    else if (arg == "--first-year" && hasValue)
      ok = number(value, o.firstYear), ++i;
    else if (arg == "--years" && hasValue)
      ok = number(value, o.years), ++i;
    else if (arg == "--db" && hasValue)
      o.dbPath = value, ++i;
    else if (arg == "--journal" && hasValue)
      o.journalPath = value, ++i;
    else if (arg == "--without-indexes")
      o.indexes = false;
    else if (arg == "--without-totals")
      o.totals = false;
    else if (arg == "--force")
      force = true;
    else
      ok = false;
    if (!ok) {
      usage();
      return 2;
    }
  }
  try {
    if (force) {
      std::filesystem::remove(o.dbPath);
      std::filesystem::remove(o.dbPath + "-journal");
    }
    const auto start = std::chrono::steady_clock::now();
    const gen::Summary s = gen::generate(o);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("lines %lld postings %lld bank_lines %lld ticked %lld unbalanced_dates %d"
                " nearly_balanced_dates %d seconds %.2f\n",
                static_cast<long long>(s.lines), static_cast<long long>(s.postings),
                static_cast<long long>(s.bankLines), static_cast<long long>(s.ticked),
                s.unbalancedDates, s.nearlyBalancedDates, took.count());
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "brenvik_generate: %s\n", e.what());
    return 1;
  }
}
