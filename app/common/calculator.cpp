#include "calculator.h"

#include "numbers.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

namespace calc {
namespace {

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

// Recursive descent over the tokens; T is std::int64_t or double.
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
    if constexpr (std::is_integral_v<T>) {
      std::int64_t v = 0;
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
    if constexpr (std::is_integral_v<T>) {
      T r = 0;
      bool overflow = false;
      switch (op) {
      case '+': overflow = __builtin_add_overflow(a, b, &r); break;
      case '-': overflow = __builtin_sub_overflow(a, b, &r); break;
      case '*': overflow = __builtin_mul_overflow(a, b, &r); break;
      default: return std::nullopt; // whole-number mode never holds "/"
      }
      if (overflow)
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

} // namespace

std::optional<std::string> evaluate(std::string_view expression) {
  bool decimal = false;
  const auto tokens = tokenize(expression, decimal);
  if (!tokens || tokens->empty())
    return std::nullopt;
  if (!decimal) {
    const auto v = Parser<std::int64_t>(*tokens).parse();
    if (!v)
      return std::nullopt;
    return std::to_string(*v);
  }
  const auto v = Parser<double>(*tokens).parse();
  if (!v)
    return std::nullopt;
  return numbers::numberText(*v);
}

} // namespace calc

CalculatorPad::CalculatorPad(Size size, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("calculator"));
  const int keyW = size == Size::Standard ? 54 : 48;
  const int keyH = size == Size::Standard ? 54 : 40;
  const int displayH = size == Size::Standard ? 46 : 34;

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);
  display_ = new QLineEdit(this);
  display_->setObjectName(QStringLiteral("var_cal_input"));
  display_->setAccessibleName(QStringLiteral("Calculator display"));
  display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont f = display_->font();
  f.setBold(true);
  f.setPointSize(size == Size::Standard ? 18 : 14);
  display_->setFont(f);
  display_->setFixedHeight(displayH);
  display_->setFixedWidth(keyW * 4 + 6);
  outer->addWidget(display_);

  auto *grid = new QGridLayout;
  grid->setSpacing(2);
  outer->addLayout(grid);
  const char *labels[4][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"},
                              {"0", nullptr, "+", "="}};
  auto makeKey = [&](const QString &text, int w, int h) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("key_") + text);
    b->setFixedSize(w, h);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus); // the keys work on the display; Tab skips them
    QFont kf = b->font();
    kf.setBold(true);
    kf.setPointSize(12);
    b->setFont(kf);
    // The keys are sized here: the buttons' usual padding would crowd the half-height keys.
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    return b;
  };
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!labels[r][c]) {
        auto *cell = new QWidget(this);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *dot = makeKey(QStringLiteral("."), keyW, keyH / 2);
        auto *ce = makeKey(QStringLiteral("CE"), keyW, keyH - keyH / 2);
        ce->setObjectName(QStringLiteral("key_CE"));
        v->addWidget(dot);
        v->addWidget(ce);
        grid->addWidget(cell, r, c);
        connect(dot, &QPushButton::clicked, this, [this] { get_input(QStringLiteral(".")); });
        connect(ce, &QPushButton::clicked, this, &CalculatorPad::clear_cal);
        continue;
      }
      const QString text = QString::fromLatin1(labels[r][c]);
      auto *b = makeKey(text, keyW, keyH);
      if (text == QLatin1String("="))
        connect(b, &QPushButton::clicked, this, &CalculatorPad::perform_cal);
      else
        connect(b, &QPushButton::clicked, this, [this, text] { get_input(text); });
      grid->addWidget(b, r, c);
    }
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CalculatorPad::get_input(const QString &key) { display_->setText(display_->text() + key); }

void CalculatorPad::clear_cal() { display_->clear(); }

void CalculatorPad::perform_cal() {
  const auto result = calc::evaluate(display_->text().toStdString());
  if (result)
    display_->setText(QString::fromStdString(*result));
}
