#include "evaluator.h"

#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace calc {
namespace {

__extension__ typedef __int128 Whole;

/// The smallest Whole is left out of the range, so that every whole result has a negative and
/// reads back from its digits.
constexpr Whole kWholeMin = -std::numeric_limits<Whole>::max();

struct Token {
  enum Kind { Number, Op } kind;
  char op = 0;
  std::string_view text; // for numbers
};

std::optional<std::vector<Token>> tokenize(std::string_view s, bool &decimal) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '+' || c == '-' || c == '*' || c == '/') {
      if (c == '/')
        decimal = true;
      out.push_back({Token::Op, c, {}});
      ++i;
    } else if ((c >= '0' && c <= '9') || c == '.') {
      const std::size_t start = i;
      int points = 0, digits = 0;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) {
        if (s[i] == '.')
          ++points;
        else
          ++digits;
        ++i;
      }
      if (points > 1 || digits == 0)
        return std::nullopt;
      if (points == 1)
        decimal = true;
      out.push_back({Token::Number, 0, s.substr(start, i - start)});
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Recursive descent over the tokens; T is Whole or double.
template <typename T> class Parser {
public:
  explicit Parser(const std::vector<Token> &t) : t_(t) {}

  std::optional<T> parse() {
    auto v = expr();
    if (!v || pos_ != t_.size())
      return std::nullopt;
    return v;
  }

private:
  bool peekOp(char a, char b) const {
    return pos_ < t_.size() && t_[pos_].kind == Token::Op && (t_[pos_].op == a || t_[pos_].op == b);
  }

  std::optional<T> expr() {
    auto lhs = term();
    while (lhs && peekOp('+', '-')) {
      const char op = t_[pos_++].op;
      auto rhs = term();
      if (!rhs)
        return std::nullopt;
      lhs = apply(*lhs, op, *rhs);
    }
    return lhs;
  }

  std::optional<T> term() {
    auto lhs = unary();
    while (lhs && peekOp('*', '/')) {
      const char op = t_[pos_++].op;
      auto rhs = unary();
      if (!rhs)
        return std::nullopt;
      lhs = apply(*lhs, op, *rhs);
    }
    return lhs;
  }

  // A run of signs is counted rather than recursed into, so that no length of it can exhaust
  // the stack.
  std::optional<T> unary() {
    bool negative = false;
    for (; peekOp('-', '-'); ++pos_)
      negative = !negative;
    if (pos_ >= t_.size() || t_[pos_].kind != Token::Number)
      return std::nullopt;
    const std::optional<T> v = number(t_[pos_++].text);
    // A whole number read from digits is never below zero, so its negative always exists.
    return v && negative ? std::optional<T>(-*v) : v;
  }

  static std::optional<T> number(std::string_view text) {
    if constexpr (!std::is_floating_point_v<T>) {
      T v = 0;
      for (char c : text) {
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v))
          return std::nullopt;
      }
      return v;
    } else {
      return numbers::readDecimal(text);
    }
  }

  static std::optional<T> apply(T a, char op, T b) {
    if constexpr (!std::is_floating_point_v<T>) {
      T r = 0;
      bool overflow = false;
      switch (op) {
      case '+': overflow = __builtin_add_overflow(a, b, &r); break;
      case '-': overflow = __builtin_sub_overflow(a, b, &r); break;
      case '*': overflow = __builtin_mul_overflow(a, b, &r); break;
      default: return std::nullopt; // whole-number mode never holds "/"
      }
      if (overflow || r < kWholeMin)
        return std::nullopt;
      return r;
    } else {
      double r = 0;
      switch (op) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      default:
        if (b == 0)
          return std::nullopt;
        r = a / b;
      }
      if (!std::isfinite(r))
        return std::nullopt;
      return r;
    }
  }

  const std::vector<Token> &t_;
  std::size_t pos_ = 0;
};

std::string wholeText(Whole v) {
  const bool negative = v < 0;
  __extension__ unsigned __int128 magnitude =
      negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

/// The shortest digits that read back as `v`, always without an exponent (the pad's grammar has
/// none), with at least one digit after the point: 1e-09 is "0.000000001", 1e+21 is
/// "1000000000000000000000.0".
std::string plainText(double v) {
  if (v == 0)
    return "0.0";
  // The longest: the smallest subnormal, 0.(323 zeros)5, or the largest double's 309 digits.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string out(buf, res.ptr);
  if (out.find('.') == std::string::npos)
    out += ".0";
  return out;
}

} // namespace

std::optional<std::string> evaluate(std::string_view expression) {
  bool decimal = false;
  const auto tokens = tokenize(expression, decimal);
  if (!tokens || tokens->empty())
    return std::nullopt;
  if (!decimal) {
    // Whole numbers are exact up to 39 digits; beyond, the double's digits are shown instead.
    if (const auto v = Parser<Whole>(*tokens).parse())
      return wholeText(*v);
  }
  const auto v = Parser<double>(*tokens).parse();
  if (!v)
    return std::nullopt;
  return plainText(*v);
}

} // namespace calc
