#include "calculator.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
void press(CalculatorPad &pad, const char *keys) {
  for (const char *k = keys; *k; ++k) {
    const QString name = QStringLiteral("key_") + QChar::fromLatin1(*k);
    auto *b = pad.findChild<QPushButton *>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
}
} // namespace

TEST(CalculatorPad, KeysAppendAtTheEndAndEqualsEvaluates) {
  QWidget window;
  CalculatorPad pad(CalculatorPad::Size::Standard, &window);
  window.show();
  press(pad, "7+8=");
  EXPECT_EQ(pad.display()->text(), "15");
  press(pad, "+4=");
  EXPECT_EQ(pad.display()->text(), "19");

  pad.display()->setText("12");
  pad.display()->setCursorPosition(1);
  press(pad, "3");
  EXPECT_EQ(pad.display()->text(), "123") << "a key adds at the end wherever the cursor is";

  pad.display()->setText("1/0");
  press(pad, "=");
  EXPECT_EQ(pad.display()->text(), "1/0");

  pad.display()->setText("2*(3+1)");
  press(pad, "=");
  EXPECT_EQ(pad.display()->text(), "2*(3+1)");

  QTest::mouseClick(pad.findChild<QPushButton *>("key_CE"), Qt::LeftButton);
  EXPECT_EQ(pad.display()->text(), "");
  press(pad, "=");
  EXPECT_EQ(pad.display()->text(), "");
}

TEST(CalculatorPad, TwoPadsKeepSeparateDisplays) {
  QWidget window;
  CalculatorPad a(CalculatorPad::Size::Standard, &window);
  CalculatorPad b(CalculatorPad::Size::Compact, &window);
  window.show();
  press(a, "12");
  press(b, "3");
  EXPECT_EQ(a.display()->text(), "12");
  EXPECT_EQ(b.display()->text(), "3");
}
