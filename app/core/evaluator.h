#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calc {

/// Evaluates a pad expression: numbers (digits with at most one point, at least one digit),
/// binary + - * /, unary minus, blanks between tokens. Whole-number arithmetic when no number
/// has a point and there is no "/", shown as plain digits; otherwise double arithmetic shown as
/// number text. nullopt for an empty or malformed text, a division by zero, or a result that
/// leaves the 64-bit (whole) or finite double (decimal) range.
std::optional<std::string> evaluate(std::string_view expression);

} // namespace calc
