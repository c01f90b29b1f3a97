#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calc {

/// Evaluates a pad expression: numbers (digits with at most one point, at least one digit),
/// binary + - * /, unary minus, blanks between tokens. Whole-number arithmetic, exact to 38
/// digits, when no number has a point and there is no "/", shown as plain digits; otherwise, or
/// when a whole number goes beyond that, double arithmetic shown as its shortest plain digits
/// with a point and never an exponent. Every result evaluates to itself. nullopt for an empty or
/// malformed text, a division by zero, or a result beyond the finite doubles.
std::optional<std::string> evaluate(std::string_view expression);

} // namespace calc
