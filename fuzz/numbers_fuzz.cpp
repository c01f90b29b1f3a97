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

/// Number text reads back to the same double, and has a decimal point or an exponent.
void checkNumberText(double v) {
  if (!std::isfinite(v))
    return;
  const std::string text = numbers::numberText(v);
  if (text.find_first_of(".e") == std::string::npos)
    broken("number text without a point");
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
  if (text.find('e') == std::string::npos) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 > 2)
      broken("amount text with more than two decimals");
  }
  if (std::isfinite(rounded) && readBack(text) != rounded)
    broken("amount text does not read back to the rounded amount");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);

  if (const std::optional<double> v = numbers::readDecimal(text)) {
    if (!std::isfinite(*v))
      broken("readDecimal accepted a value that is not finite");
    checkNumberText(*v);
    checkAmount(*v);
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
