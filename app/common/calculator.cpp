#include "calculator.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
  const char *labels[4][4] = {
      {"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", nullptr, "+", "="}};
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
