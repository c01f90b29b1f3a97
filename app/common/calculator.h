#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QLineEdit;

namespace calc {

/// Evaluates a pad expression: numbers (digits with at most one point, at least one digit),
/// binary + - * /, unary minus, blanks between tokens. Whole-number arithmetic when no number
/// has a point and there is no "/", shown as plain digits; otherwise double arithmetic shown as
/// number text. nullopt for an empty or malformed text, a division by zero, or a result that
/// leaves the 64-bit (whole) or finite double (decimal) range.
std::optional<std::string> evaluate(std::string_view expression);

} // namespace calc

/// The calculator pad: a display line and sixteen keys. Its only state is the display text.
class CalculatorPad : public QWidget {
  Q_OBJECT
public:
  enum class Size { Standard, Compact };
  CalculatorPad(Size size, QWidget *parent);

  QLineEdit *display() const { return display_; }

public slots:
  /// Appends `key` to the end of the display text, wherever the text cursor stands.
  void get_input(const QString &key);
  /// Empties the display ("CE").
  void clear_cal();
  /// Replaces a valid expression with its result ("="); anything else stays as it is.
  void perform_cal();

private:
  QLineEdit *display_;
};
