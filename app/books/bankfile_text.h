#pragma once

// Small text rules the three statement readers share: exact amounts, calendar dates, UTF-8.

#include "bankfile.h"
#include "numbers.h"

#include <optional>
#include <string>
#include <string_view>

namespace bankfile::text {

/// A plain decimal as the file wrote it: an optional sign, digits, an optional point and
/// digits; no exponent, no blanks inside. nullopt for anything else and for a figure the ledger
/// cannot hold to the cent (numbers::readAmount's limits).
std::optional<numbers::Decimal> plainAmount(std::string_view s);

/// "YYYY-MM-DD" from a year, month and day that form a real calendar date; empty when they do
/// not.
std::string isoDate(int year, int month, int day);

/// The first `n` characters as a number when all are ASCII digits, else -1.
int digitsValue(std::string_view s, std::size_t from, std::size_t n);

bool isValidUtf8(std::string_view s);
/// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view s);
/// `s` as it is when it is UTF-8, else read as Latin-1: the names and texts of a statement are
/// always shown as UTF-8.
std::string asUtf8(std::string_view s);

std::string_view trimmed(std::string_view s);

/// The hex SHA-256 of `bytes`.
std::string sha256Hex(std::string_view bytes);

} // namespace bankfile::text

class QIODevice;

namespace bankfile::detail {

/// The CAMT.053 reader on a stream, so that a large file is never held whole. The file hash is
/// left to the caller.
Statement readCamt(QIODevice &in, const Tick &tick);

/// CSV read straight into a statement through the given mapping, else the one guessed on the
/// file's first lines, without holding the whole table.
Statement readCsv(const std::string &bytes, const std::optional<CsvMapping> &mapping,
                  const Tick &tick);

} // namespace bankfile::detail
