#pragma once

#include "evaluator.h"

#include <QWidget>

class QLineEdit;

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
