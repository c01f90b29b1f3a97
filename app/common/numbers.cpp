#include "numbers.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <system_error>

namespace numbers {

std::string numberText(double v) {
  if (v == 0)
    return "0.0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string out(buf, res.ptr);
  if (out.find_first_of(".eEn") == std::string::npos) // not inf/nan, no point, no exponent
    out += ".0";
  return out;
}

double roundAmount(double v) {
  if (!std::isfinite(v))
    return v;
  // to_chars with a precision rounds the exact binary value correctly, ties to even, and does
  // not depend on the process locale (Qt sets LC_ALL from the environment).
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  double rounded = 0;
  std::from_chars(buf, res.ptr, rounded);
  return rounded == 0 ? 0.0 : rounded;
}

std::string amountText(double v) { return numberText(roundAmount(v)); }

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<double> readDecimal(std::string_view text) {
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  // Check the grammar first: from_chars alone would take "inf", "nan" and hexadecimal forms.
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-'))
    ++i;
  std::size_t digits = 0;
  while (i < n && isDigit(text[i]))
    ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i]))
      ++i, ++digits;
  }
  if (digits == 0)
    return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
      ++i;
    std::size_t expDigits = 0;
    while (i < n && isDigit(text[i]))
      ++i, ++expDigits;
    if (expDigits == 0)
      return std::nullopt;
  }
  if (i != n)
    return std::nullopt;
  // from_chars takes no leading '+'.
  std::string_view body = text;
  if (body.front() == '+')
    body.remove_prefix(1);
  double v = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero (or a denormal), as the database would read it; overflow is no
    // finite number. strtod_l in the C locale tells the two apart.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string z(body);
    const double wide = strtod_l(z.c_str(), nullptr, cLocale);
    if (!std::isfinite(wide))
      return std::nullopt;
    return wide;
  }
  if (res.ec != std::errc() || res.ptr != body.data() + body.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

bool isYear(std::string_view text) {
  return text.size() == 4 && text[0] >= '1' && text[0] <= '9' && isDigit(text[1]) &&
         isDigit(text[2]) && isDigit(text[3]);
}

} // namespace numbers
