#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace numbers {

/// The number text of `v`: the shortest decimal that reads back as the same double, with at
/// least one digit after the point (100.0, 12.5, -42.75, 100000.0), in plain notation for every
/// magnitude from 1e-4 up to below 1e16. Beyond that range (which no accepted amount reaches) it
/// is the exponent form, as "1e+16" and "5e-05". Negative zero gives "0.0".
std::string numberText(double v);

/// `v` rounded to the nearest hundredth of its exact binary value, exact halves to the even
/// hundredth (0.125 -> 0.12, 12.345 -> 12.35). The result is never negative zero.
double roundAmount(double v);

/// The amount form written to gl_tran: numberText(roundAmount(v)).
std::string amountText(double v);

/// Reads a decimal number: optional sign, digits with an optional point (5. and .5 count),
/// an optional exponent, white space around it ignored. nullopt when the text is anything else
/// or the value is not finite.
std::optional<double> readDecimal(std::string_view text);

/// The largest magnitude an amount may have: its cents still fit a 64-bit integer a hundred
/// times over, so that no sum of accepted amounts can overflow the exact sums.
inline constexpr double kMaxAmount = 1e15;
/// The most significant digits an amount may carry, so that it is held to the cent exactly.
inline constexpr int kMaxAmountDigits = 15;

/// The amount typed in `text` when it is one that the ledger holds to the cent exactly: a
/// decimal number (readDecimal) of magnitude at most kMaxAmount that, rounded to the cent, has at
/// most kMaxAmountDigits significant digits, both as typed and as the double it reads as. The
/// value is the double read, unrounded. nullopt for anything else.
std::optional<double> readAmount(std::string_view text);

/// Why readAmount() refuses a text: NotNumber when it is no decimal number at all, OutOfRange
/// when it is one beyond kMaxAmount or kMaxAmountDigits (1e400 and 12345678901234.56 included).
enum class AmountFault { None, NotNumber, OutOfRange };
AmountFault amountFault(std::string_view text);

/// True when `text` is exactly four ASCII digits whose first is not 0.
bool isYear(std::string_view text);

/// An exact decimal number: the sums of ledger amounts, which are decimal texts, without binary
/// noise (0.1 + 0.2 is 0.3). The value is a 128-bit count of units of 10^-scale. A value that
/// cannot be carried exactly (more than 36 significant digits or 30 decimal places, which only a
/// hand-edited amount can bring) makes the number inexact: from then on it is the nearest double
/// of the sum, as the database's own sum would give it. A zero-filled Decimal is 0.
class Decimal {
public:
  constexpr Decimal() = default;
  /// The value of a whole number.
  static Decimal whole(long long v);
  /// The value of a whole number of hundredths: hundredths(-4275) is -42.75.
  static Decimal hundredths(long long cents);
  /// The value of `text` as the database reads a text as a number: blanks before it skipped,
  /// then the longest prefix that is a decimal number with an optional exponent; a text with no
  /// such prefix is 0 ("12abc" is 12, "abc" and "" are 0).
  static Decimal parse(std::string_view text);
  /// The value that numberText(v) writes; infinities and NaN make an inexact number.
  static Decimal fromDouble(double v);

  Decimal &operator+=(const Decimal &other);
  Decimal &operator-=(const Decimal &other) { return *this += -other; }
  Decimal operator-() const;
  friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
  friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
  /// Equal values compare equal whatever their scales (1.5 == 1.50).
  friend bool operator==(const Decimal &a, const Decimal &b) { return (a - b).sign() == 0; }

  /// -1, 0 or 1.
  int sign() const;
  bool isExact() const { return !inexact_; }
  /// The nearest double.
  double toDouble() const;
  /// The number text of the value: its exact decimal digits in plain notation, trailing zeros
  /// dropped but one digit kept after the point ("0.3", "-706.36", "100000.0"); "0.0" for zero.
  /// An inexact number gives numberText(toDouble()).
  std::string text() const;
  /// Rounded to `places` decimals, halves away from zero, as the database's round() rounds. An
  /// inexact number is rounded as the double it holds and stays inexact.
  Decimal roundedHalfAway(int places) const;
  /// Rounded as an amount is on entry (roundAmount): unchanged when its value has two places or
  /// fewer (trailing zeros do not count), else the nearest hundredth of its double, halves to
  /// even.
  Decimal roundedAmount() const;

private:
  /// The decimal places of the value with trailing zeros dropped (1.50 has one).
  int significantScale() const;

  __extension__ typedef __int128 Units;
  Units units_ = 0;
  int scale_ = 0;
  bool inexact_ = false;
  double approx_ = 0; ///< the value while inexact_
};

} // namespace numbers
