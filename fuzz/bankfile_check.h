#pragma once

// What every statement a reader returns must hold, whatever bytes it was given.

#include "bankfile.h"

#include <cstdlib>
#include <string>

namespace fuzzcheck {

[[noreturn]] inline void broken(const char *what) {
  __builtin_printf("property broken: %s\n", what);
  std::abort();
}

inline bool isoDate(const std::string &d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-')
    return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (d[i] < '0' || d[i] > '9')
      return false;
  const int month = (d[5] - '0') * 10 + (d[6] - '0'), day = (d[8] - '0') * 10 + (d[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

/// Dates in "YYYY-MM-DD", exact amounts that read back from their text, no empty statement.
inline void checkStatement(const bankfile::Statement &st) {
  if (st.lines.empty())
    broken("an empty statement was returned instead of a ReadError");
  for (const bankfile::StatementLine &l : st.lines) {
    if (!isoDate(l.date))
      broken("a line's date is not YYYY-MM-DD");
    if (!l.amount.isExact())
      broken("a line's amount is not exact");
    if (!(numbers::Decimal::parse(l.amount.text()) == l.amount))
      broken("a line's amount does not read back from its text");
  }
  if (!st.closingDate.empty() && !isoDate(st.closingDate))
    broken("the closing date is not YYYY-MM-DD");
  if (st.closingBalance && !st.closingBalance->isExact())
    broken("the closing balance is not exact");
  if (st.fileHash.size() != 64)
    broken("the file hash is not a SHA-256 in hex");
}

} // namespace fuzzcheck
