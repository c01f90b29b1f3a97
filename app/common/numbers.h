#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace numbers {

/// The number text of `v`: the shortest decimal that reads back as the same double, with at
/// least one digit after the point (100.0, 12.5, -42.75). Negative zero gives "0.0". Very large
/// or small magnitudes keep the exponent form ("1e+22").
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

/// True when `text` is exactly four ASCII digits whose first is not 0.
bool isYear(std::string_view text);

} // namespace numbers
