#pragma once

#include <cstdint>
#include <string>

namespace gen {

struct Options {
  /// Transaction lines to write; an odd count is rounded up to whole
  /// pairs.
  std::int64_t lines = 10000;
  std::uint64_t seed = 1;
  int firstYear = 2016;
  int years = 10;
  /// The database file to create (it must not exist).
  std::string dbPath = "brenvik.db";
  /// The same ledger as a plain-text journal for ledger and hledger; empty for none.
  std::string journalPath;
  /// Leave gl_tran without its indexes, as a file from before they existed.
  bool indexes = true;
  /// Leave the file without the totals of gl_tran, as a file from before they existed.
  bool totals = true;
  /// The initial password of the seeded users.
  std::string password = "123";
};

struct Summary {
  std::int64_t lines = 0;
  std::int64_t postings = 0;
  std::int64_t bankLines = 0;
  std::int64_t ticked = 0;
  /// Dates whose lines sum to a whole-number amount other than zero.
  int unbalancedDates = 0;
  /// Dates whose lines are off by less than 0.50, which the check counts as balanced.
  int nearlyBalancedDates = 0;
};

/// Writes a seeded ledger through bookinit's schema code, and the journal when asked.
/// The same options always give the same rows and the same journal text.
/// Throws std::exception on any failure (an existing database file included).
Summary generate(const Options &options);

} // namespace gen
