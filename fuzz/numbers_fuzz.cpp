// The readers of typed numbers and the writers of number text, on arbitrary bytes.
#include "numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const char *what) {
  __builtin_printf("property broken: %s\n", what);
  std::abort();
}

double readBack(const std::string &text) {
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size())
    broken("number text does not read back completely");
  return v;
}

/// Number text reads back to the same double. From 1e-4 up to below 1e16 it is plain digits
/// with one point and a digit on each side of it (100000 is "100000.0"); beyond, an exponent form.
void checkNumberText(double v) {
  if (!std::isfinite(v))
    return;
  const std::string text = numbers::numberText(v);
  const double magnitude = std::fabs(v);
  if (v == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    const std::size_t point = text.find('.');
    const std::size_t digitsFrom = text[0] == '-' ? 1 : 0;
    if (point == std::string::npos || point == digitsFrom || point + 1 == text.size() ||
        text.find_first_not_of("0123456789", digitsFrom) != point ||
        text.find_first_not_of("0123456789", point + 1) != std::string::npos)
      broken("number text in the ledger range is not plain digits with a point");
  } else if (text.find('e') == std::string::npos) {
    broken("number text beyond the ledger range without an exponent");
  }
  const double back = readBack(text);
  if (back != v)
    broken("number text does not read back to the same double");
  if (std::signbit(back) && back == 0)
    broken("negative zero shown");
}

/// A valid amount rounds to a value whose amount text has at most two decimals and reads back
/// to the rounded value.
void checkAmount(double v) {
  const double rounded = numbers::roundAmount(v);
  if (std::signbit(rounded) && rounded == 0)
    broken("amount rounds to negative zero");
  if (std::isfinite(v) && std::fabs(rounded - v) > 0.005 * (1 + 1e-9) + std::fabs(v) * 1e-15)
    broken("rounding moved the amount by more than half a cent");
  const std::string text = numbers::amountText(v);
  if (std::fabs(rounded) < 1e16) {
    const std::size_t point = text.find('.');
    if (text.find('e') != std::string::npos || point == std::string::npos ||
        text.size() - point - 1 > 2)
      broken("amount text not in plain digits with at most two decimals");
  }
  if (std::isfinite(rounded) && readBack(text) != rounded)
    broken("amount text does not read back to the rounded amount");
  if (numbers::readAmount(text)) {
    // An accepted amount is held exactly: its text is its exact decimal, and it cancels out.
    const numbers::Decimal d = numbers::Decimal::parse(text);
    if (!d.isExact() || d.text() != text)
      broken("an accepted amount is not held exactly");
    if ((d + d - d - d).sign() != 0)
      broken("an accepted amount does not cancel out");
  }
}

/// A decimal read exactly is the same number as the double read, writes a text that reads back
/// to the same decimal, and rounds to no more places than asked.
void checkDecimal(std::string_view text, double v) {
  const numbers::Decimal d = numbers::Decimal::parse(text);
  if (!d.isExact())
    return;
  if (d.toDouble() != v)
    broken("the exact decimal is not the number the text reads as");
  const std::string shown = d.text();
  if (shown.find_first_of("eE") != std::string::npos)
    broken("exact decimal text with an exponent");
  if (!(numbers::Decimal::parse(shown) == d))
    broken("exact decimal text does not read back to the same decimal");
  const std::string cents = d.roundedHalfAway(2).text();
  if (cents.size() - cents.find('.') - 1 > 2)
    broken("rounded to the cent with more than two decimals");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);

  if (const std::optional<double> v = numbers::readDecimal(text)) {
    if (!std::isfinite(*v))
      broken("readDecimal accepted a value that is not finite");
    checkNumberText(*v);
    checkAmount(*v);
    checkDecimal(text, *v);
  }
  if (numbers::isYear(text)) {
    if (size != 4 || text[0] < '1' || text[0] > '9')
      broken("isYear accepted a text that is not four digits");
    for (char c : text)
      if (c < '0' || c > '9')
        broken("isYear accepted a text that is not four digits");
  }
  // Every bit pattern of a double, too.
  if (size >= sizeof(double)) {
    double v;
    std::memcpy(&v, data, sizeof v);
    checkNumberText(v);
    if (std::isfinite(v))
      checkAmount(v);
  }
  return 0;
}
