#include "numbers.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include <locale.h>

namespace numbers {

std::string numberText(double v) {
  if (v == 0)
    return "0.0";
  char buf[64];
  const double magnitude = std::fabs(v);
  // Plain digits wherever a ledger figure can fall; to_chars' own choice would write 100000 as
  // "1e+05". Both forms are the shortest that read back as the same double.
  const bool plain = magnitude >= 1e-4 && magnitude < 1e16;
  const auto res = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string out(buf, res.ptr);
  if (plain && out.find('.') == std::string::npos)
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
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

/// True when `text`, without blanks around it, is an optional sign, digits with an optional
/// point (5. and .5 count) and an optional exponent.
bool decimalForm(std::string_view text) {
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
    return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
      ++i;
    std::size_t expDigits = 0;
    while (i < n && isDigit(text[i]))
      ++i, ++expDigits;
    if (expDigits == 0)
      return false;
  }
  return i == n;
}
} // namespace

std::optional<double> readDecimal(std::string_view text) {
  text = trimmed(text);
  // Check the grammar first: from_chars alone would take "inf", "nan" and hexadecimal forms.
  if (!decimalForm(text))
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

namespace {
std::size_t significantDigits(std::string_view text) {
  std::size_t first = text.find_first_of("123456789");
  if (first == std::string_view::npos)
    return 0;
  std::size_t last = text.find_last_of("123456789");
  std::size_t count = 0;
  for (std::size_t i = first; i <= last; ++i)
    count += isDigit(text[i]) ? 1U : 0U;
  return count;
}
} // namespace

std::optional<double> readAmount(std::string_view text) {
  const std::optional<double> v = readDecimal(text);
  if (!v || std::fabs(roundAmount(*v)) > kMaxAmount)
    return std::nullopt;
  // Both the typed decimal and its double, rounded to the cent, must fit the digits a double
  // holds exactly: "1000000000000000.01" reads as the double 1e15 and would lose its cent.
  const Decimal typed = Decimal::parse(text);
  if (!typed.isExact() ||
      significantDigits(typed.roundedHalfAway(2).text()) > std::size_t(kMaxAmountDigits))
    return std::nullopt;
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::fixed, 2);
  if (significantDigits(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf))) >
      std::size_t(kMaxAmountDigits))
    return std::nullopt;
  return v;
}

AmountFault amountFault(std::string_view text) {
  if (readAmount(text))
    return AmountFault::None;
  return decimalForm(trimmed(text)) ? AmountFault::OutOfRange : AmountFault::NotNumber;
}

bool isYear(std::string_view text) {
  return text.size() == 4 && text[0] >= '1' && text[0] <= '9' && isDigit(text[1]) &&
         isDigit(text[2]) && isDigit(text[3]);
}

// --- Decimal ---------------------------------------------------------------------------------

namespace {

__extension__ typedef __int128 Units;
__extension__ typedef unsigned __int128 UUnits;

constexpr int kMaxScale = 30;
constexpr int kMaxDigits = 36;

/// 10^n for 0 <= n <= 38.
UUnits pow10(int n) {
  static const auto table = [] {
    std::array<UUnits, 39> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
      t[i] = t[i - 1] * 10;
    return t;
  }();
  return table[static_cast<std::size_t>(n)];
}

/// Below 10^36 a value can be scaled by ten and added to another without overflow.
const UUnits kLimit = pow10(kMaxDigits);

UUnits magnitude(Units u) { return u < 0 ? UUnits(0) - UUnits(u) : UUnits(u); }

/// The decimal digits of `u`, at least `minDigits` of them (leading zeros added).
std::string digitsOf(UUnits u, int minDigits) {
  char buf[48];
  char *end = buf + sizeof buf;
  char *p = end;
  while (u > UUnits(UINT64_MAX)) { // 128-bit division only for the rare very long numbers
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  auto small = static_cast<std::uint64_t>(u);
  do {
    *--p = static_cast<char>('0' + static_cast<int>(small % 10));
    small /= 10;
  } while (small != 0);
  while (end - p < minDigits)
    *--p = '0';
  return std::string(p, end);
}

} // namespace

Decimal Decimal::whole(long long v) {
  Decimal d;
  d.units_ = v;
  return d;
}

Decimal Decimal::hundredths(long long cents) {
  Decimal d;
  d.units_ = cents;
  d.scale_ = 2;
  return d;
}

Decimal Decimal::parse(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isSpace(text[i]))
    ++i;
  const std::size_t start = i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  UUnits units = 0;
  int digits = 0;    // significant digits gathered in units
  int scale = 0;     // decimal places of units
  bool lost = false; // a non-zero digit did not fit
  bool any = false;
  const auto take = [&](char c, bool fraction) {
    any = true;
    if (digits == 0 && c == '0') {
      if (fraction)
        ++scale;
      return;
    }
    if (digits >= kMaxDigits) {
      lost = lost || c != '0';
      if (!fraction)
        --scale; // a whole-number digit beyond the precision still counts its place
      return;
    }
    units = units * 10 + static_cast<unsigned>(c - '0');
    ++digits;
    if (fraction)
      ++scale;
  };
  while (i < n && isDigit(text[i]))
    take(text[i++], false);
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isDigit(text[i]))
      take(text[i++], true);
  }
  if (!any)
    return Decimal();
  std::size_t numberEnd = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-'))
      expNegative = text[j++] == '-';
    if (j < n && isDigit(text[j])) {
      long long exponent = 0;
      while (j < n && isDigit(text[j])) {
        if (exponent < 100000)
          exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      numberEnd = j;
      scale -= static_cast<int>(expNegative ? -exponent : exponent);
    }
  }
  Decimal d;
  if (units == 0)
    return d;
  // A negative scale is a whole number with trailing zeros.
  while (scale < 0 && !lost && units < kLimit / 10) {
    units *= 10;
    ++scale;
  }
  // Places beyond the limit that hold only zeros are dropped.
  while (scale > kMaxScale && units % 10 == 0) {
    units /= 10;
    --scale;
  }
  if (lost || scale < 0 || scale > kMaxScale || units >= kLimit) {
    d.inexact_ = true;
    double v = 0;
    const std::string prefix(text.substr(start, numberEnd - start));
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    v = strtod_l(prefix.c_str(), nullptr, cLocale);
    d.approx_ = v;
    return d;
  }
  d.units_ = negative ? -static_cast<Units>(units) : static_cast<Units>(units);
  d.scale_ = scale;
  return d;
}

Decimal Decimal::fromDouble(double v) {
  if (!std::isfinite(v)) {
    Decimal d;
    d.inexact_ = true;
    d.approx_ = v;
    return d;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return parse(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

Decimal &Decimal::operator+=(const Decimal &other) {
  if (inexact_ || other.inexact_) {
    const double sum = toDouble() + other.toDouble();
    *this = Decimal();
    inexact_ = true;
    approx_ = sum;
    return *this;
  }
  Units a = units_, b = other.units_;
  int scale = scale_;
  bool fits = true;
  if (other.scale_ > scale) {
    const int k = other.scale_ - scale;
    fits = magnitude(a) < kLimit / pow10(k);
    if (fits)
      a *= static_cast<Units>(pow10(k));
    scale = other.scale_;
  } else if (other.scale_ < scale) {
    const int k = scale - other.scale_;
    fits = magnitude(b) < kLimit / pow10(k);
    if (fits)
      b *= static_cast<Units>(pow10(k));
  }
  if (fits) {
    const Units sum = a + b; // both below 10^36: no overflow
    if (magnitude(sum) < kLimit) {
      units_ = sum;
      scale_ = scale;
      return *this;
    }
  }
  const double sum = toDouble() + other.toDouble();
  *this = Decimal();
  inexact_ = true;
  approx_ = sum;
  return *this;
}

Decimal Decimal::operator-() const {
  Decimal d = *this;
  d.units_ = -units_;
  d.approx_ = -approx_;
  return d;
}

int Decimal::significantScale() const {
  int scale = scale_;
  for (UUnits m = magnitude(units_); scale > 0 && m % 10 == 0 && m != 0; m /= 10)
    --scale;
  return units_ == 0 ? 0 : scale;
}

int Decimal::sign() const {
  if (inexact_)
    return approx_ > 0 ? 1 : approx_ < 0 ? -1 : 0;
  return units_ > 0 ? 1 : units_ < 0 ? -1 : 0;
}

double Decimal::toDouble() const {
  if (inexact_)
    return approx_;
  if (units_ == 0)
    return 0.0;
  // The decimal digits read once, correctly rounded.
  const std::string s = digitsOf(magnitude(units_), 1) + "e-" + std::to_string(scale_);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return units_ < 0 ? -v : v;
}

std::string Decimal::text() const {
  if (inexact_)
    return numberText(approx_);
  if (units_ == 0)
    return "0.0";
  UUnits m = magnitude(units_);
  int scale = scale_;
  while (scale > 1 && m % 10 == 0) {
    m /= 10;
    --scale;
  }
  std::string digits = digitsOf(m, scale + 1);
  const std::size_t whole = digits.size() - static_cast<std::size_t>(scale);
  std::string out = units_ < 0 ? "-" : "";
  out.append(digits, 0, whole);
  out += '.';
  if (scale == 0)
    out += '0';
  else
    out.append(digits, whole, std::string::npos);
  return out;
}

Decimal Decimal::roundedHalfAway(int places) const {
  if (inexact_) {
    // The double's own digits may be beyond the exact range as well (1e36, 1e-31): it is
    // rounded as a double then, and stays inexact.
    const Decimal exact = fromDouble(approx_);
    if (exact.isExact())
      return exact.roundedHalfAway(places);
    Decimal d = *this;
    if (std::isfinite(approx_) && std::fabs(approx_) < 1e300) {
      const double unit = std::pow(10.0, places);
      d.approx_ = std::round(approx_ * unit) / unit;
    }
    return d;
  }
  if (scale_ <= places)
    return *this;
  const UUnits divisor = pow10(scale_ - places);
  const UUnits m = magnitude(units_);
  UUnits q = m / divisor;
  if ((m % divisor) * 2 >= divisor)
    ++q;
  Decimal d;
  d.units_ = units_ < 0 ? -static_cast<Units>(q) : static_cast<Units>(q);
  d.scale_ = places;
  return d;
}

Decimal Decimal::roundedAmount() const {
  // Decided by the value, not by how it was written: 1.000 rounds as 1.00 does.
  if (!inexact_ && significantScale() <= 2)
    return *this;
  return fromDouble(roundAmount(toDouble()));
}

} // namespace numbers
