#include "numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumberText, ShortestRoundTripWithAtLeastOneDecimal) {
  const struct {
    double v;
    const char *text;
  } cases[] = {
      {100, "100.0"},   {12.5, "12.5"},   {-42.75, "-42.75"}, {0.0, "0.0"},
      {-0.0, "0.0"},    {0.1 + 0.2, "0.30000000000000004"},   {1e21, "1e+21"},
      {-20.5, "-20.5"}, {150.25, "150.25"}, {3.0, "3.0"},     {1e-7, "1e-07"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numbers::numberText(c.v), c.text);
  }
}

TEST(AmountForm, RoundsTheExactValueHalvesToEvenNeverMinusZero) {
  const struct {
    double v;
    const char *text;
  } cases[] = {
      {100, "100.0"},   {12.5, "12.5"},    {12.345, "12.35"}, {0, "0.0"},
      {0.125, "0.12"},  {0.375, "0.38"},   {-0.001, "0.0"},   {-0.004, "0.0"},
      {2.675, "2.67"},  // 2.675 is held as 2.67499999...
      {1000, "1000.0"}, {-80, "-80.0"},    {-12.345, "-12.35"}, {0.005, "0.01"}, // 0.005 is held as 0.005000000000000000104
      {1e15 + 0.125, "1000000000000000.1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numbers::amountText(c.v), c.text);
    EXPECT_FALSE(std::signbit(numbers::roundAmount(c.v)) && numbers::roundAmount(c.v) == 0);
  }
}

TEST(ReadDecimal, AcceptsSignedDecimalsWithExponentAndBlanks) {
  const struct {
    const char *text;
    double v;
  } ok[] = {{"100", 100},   {"-25.5", -25.5}, {"+3", 3},     {" 12.5 ", 12.5}, {"1e3", 1000},
            {"5.", 5},      {".5", 0.5},      {"-1E-2", -0.01}, {"\t7\n", 7},   {"0", 0},
            {"1e-400", 0}};
  for (const auto &c : ok) {
    SCOPED_TRACE(c.text);
    const auto v = numbers::readDecimal(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.v);
  }
  for (const char *bad : {"", " ", "12a", "a12", "1.2.3", ".", "-", "+-1", "1e", "1e+", "inf",
                          "nan", "-inf", "0x10", "1e400", "1,5", "1 2", "--1", "1_000"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(numbers::readDecimal(bad).has_value());
  }
}

TEST(Year, ExactlyFourDigitsNotStartingWithZero) {
  for (const char *good : {"2025", "1000", "9999", "1900"})
    EXPECT_TRUE(numbers::isYear(good)) << good;
  for (const char *bad : {"", "25", "20255", "0202", "+202", "-202", "202a", " 2025", "2025 ",
                          "２０２５", "20.5"})
    EXPECT_FALSE(numbers::isYear(bad)) << bad;
}
