// The calculator pad's evaluator, without the pad.
#include "evaluator.h"

#include <gtest/gtest.h>

#include <string>

TEST(CalculatorEvaluate, ValidExpressions) {
  const struct {
    const char *expr;
    const char *result;
  } cases[] = {
      {"7+8", "15"},
      {"2+3*4", "14"},
      {"8-2-1", "5"},
      {"7*3", "21"},
      {"7/2", "3.5"},
      {"6/3", "2.0"},
      {"1.5*2", "3.0"},
      {"5--3", "8"},
      {"2*-3", "-6"},
      {"-5", "-5"},
      {"--5", "5"},
      {" 1 + 2 ", "3"},
      {"5.+1", "6.0"},
      {".5+.5", "1.0"},
      {"0.1+0.2", "0.30000000000000004"},
      {"10/4*2", "5.0"},
      {"8/2/2", "2.0"},
      {"1-2", "-1"},
      {"007", "7"},
      {"9223372036854775807", "9223372036854775807"},
      {"21+4", "25"},
      // Whole numbers stay exact beyond 64 bits.
      {"9223372036854775807+1", "9223372036854775808"},
      {"-9223372036854775808-1", "-9223372036854775809"},
      {"99999999999999999999*99999999999999999", "9999999999999999899900000000000000001"},
      {"170141183460469231731687303715884105727", "170141183460469231731687303715884105727"},
      {"-170141183460469231731687303715884105727", "-170141183460469231731687303715884105727"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    const auto r = calc::evaluate(c.expr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.result);
  }
}

TEST(CalculatorEvaluate, ResultsInPlainDigitsThatCarryOn) {
  const struct {
    const char *expr;
    const char *result;
  } cases[] = {
      {"1000.0*100", "100000.0"},
      {"100000.0+1", "100001.0"},
      {"0.0001*1", "0.0001"},
      {"0.0001*1+1", "1.0001"},
      {"-2000000.0*1", "-2000000.0"},
      {"99999999.0*100000000", "9999999900000000.0"},
      {"123456789.12*1", "123456789.12"},
      // Beyond what a ledger holds, too: the pad's grammar has no exponent.
      {"100000000.0*100000000", "10000000000000000.0"},
      {"0.00001*1.0", "0.00001"},
      {"1/1000000000", "0.000000001"},
      {"100000000000000000000.0*10", "1000000000000000000000.0"},
      {"-1/3000000000", "-0.0000000003333333333333333"},
      // Beyond 128 bits a whole number is carried on as the nearest double.
      {"170141183460469231731687303715884105727+1", "170141183460469231731687303715884105728.0"},
      {"-170141183460469231731687303715884105727-1", "-170141183460469231731687303715884105728.0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    const auto r = calc::evaluate(c.expr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.result);
  }
}

TEST(CalculatorEvaluate, EveryResultReadsBackAsItself) {
  // A shown result is the start of the next sum, so "=" on it must give it again.
  const std::string largest = "17976931348623157" + std::string(292, '0') + ".0";
  const std::string smallest = "0." + std::string(323, '0') + "5";
  for (const std::string &expr :
       {std::string("1/3"), std::string("2/3*1000000000000"), std::string("1/1000000000"),
        std::string("0.1+0.2"), std::string("-7/2"),
        std::string("99999999999999999999999999999999999999*9"),
        std::string("5/100000000000000000000000000000000"), largest + "*1", "-" + largest,
        smallest + "*1", "-" + smallest + "/1"}) {
    SCOPED_TRACE(expr);
    const auto r = calc::evaluate(expr);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->find_first_of("eE"), std::string::npos) << *r;
    EXPECT_EQ(calc::evaluate(*r), r);
  }
  EXPECT_FALSE(calc::evaluate(largest + "*10").has_value()) << "beyond the largest double";
}

TEST(CalculatorEvaluate, InvalidTextsAreLeftAlone) {
  for (const char *bad : {"", "   ", "1/0", "1.0/0", "0/0", "2*(3+1)", "1+", "*2", "1..2", "1.2.3",
                          "abc", "1e3", "+5", "1 2", "5*/2", ".", "1/0.0", "1.0e5"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(calc::evaluate(bad).has_value());
  }
}

TEST(CalculatorEvaluate, LongRunsOfUnaryMinusNeedNoDeepStack) {
  // A recursive reading of the signs, one stack frame each, overflows the sanitizer build's
  // stack at 32,766 of them and the release build's at about 600,000.
  const struct {
    std::size_t minuses;
    const char *tail;
    const char *result;
  } cases[] = {
      {32766, "1", "1"},    {32767, "1", "-1"},    {32766, "1.5", "1.5"},
      {1000001, "1", "-1"}, {1000000, "2*3", "6"}, {3, "2.5", "-2.5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.minuses) + " signs, then " + c.tail);
    const auto r = calc::evaluate(std::string(c.minuses, '-') + c.tail);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, c.result);
  }
  EXPECT_FALSE(calc::evaluate(std::string(1000000, '-')).has_value()) << "signs and no number";
}
