#include "numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

TEST(NumberText, ShortestRoundTripWithAtLeastOneDecimal) {
  const struct {
    double v;
    const char *text;
  } cases[] = {
      {100, "100.0"},  {12.5, "12.5"},   {-42.75, "-42.75"},
      {0.0, "0.0"},    {-0.0, "0.0"},    {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"}, {-20.5, "-20.5"}, {150.25, "150.25"},
      {3.0, "3.0"},    {1e-7, "1e-07"},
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
      {100, "100.0"},
      {12.5, "12.5"},
      {12.345, "12.35"},
      {0, "0.0"},
      {0.125, "0.12"},
      {0.375, "0.38"},
      {-0.001, "0.0"},
      {-0.004, "0.0"},
      {2.675, "2.67"}, // 2.675 is held as 2.67499999...
      {1000, "1000.0"},
      {-80, "-80.0"},
      {-12.345, "-12.35"},
      {0.005, "0.01"}, // 0.005 is held as 0.005000000000000000104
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
  } ok[] = {{"100", 100},  {"-25.5", -25.5}, {"+3", 3},    {" 12.5 ", 12.5},
            {"1e3", 1000}, {"5.", 5},        {".5", 0.5},  {"-1E-2", -0.01},
            {"\t7\n", 7},  {"0", 0},         {"1e-400", 0}};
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
  for (const char *bad :
       {"", "25", "20255", "0202", "+202", "-202", "202a", " 2025", "2025 ", "２０２５", "20.5"})
    EXPECT_FALSE(numbers::isYear(bad)) << bad;
}

TEST(NumberText, PlainDigitsAcrossTheLedgerRangeExponentOnlyBeyondIt) {
  const struct {
    double v;
    const char *text;
  } cases[] = {
      {100000, "100000.0"},
      {-2000000, "-2000000.0"},
      {-300000, "-300000.0"},
      {12000000, "12000000.0"},
      {1e15, "1000000000000000.0"},
      {123456789.12, "123456789.12"},
      {9999999999999.99, "9999999999999.99"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e-4, "0.0001"},
      {-0.00012, "-0.00012"},
      {5e-5, "5e-05"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {-1e300, "-1e+300"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numbers::numberText(c.v), c.text);
  }
  EXPECT_EQ(numbers::amountText(100000), "100000.0");
  EXPECT_EQ(numbers::amountText(-2000000.004), "-2000000.0");
}

namespace {
/// The significant digits of a decimal text: no sign, point, exponent, leading or trailing zeros.
std::string significantDigits(std::string_view text) {
  std::string d;
  for (char c : text.substr(0, text.find_first_of("eE")))
    if (c >= '0' && c <= '9' && (c != '0' || !d.empty()))
      d += c;
  while (!d.empty() && d.back() == '0')
    d.pop_back();
  return d;
}
} // namespace

TEST(NumberText, EveryMagnitudeReadsBackAndIsShortest) {
  // Random doubles over the plain range: the text is plain with a point, reads back as the same
  // double, and carries exactly the digits of the shortest round-trip form.
  std::mt19937_64 gen(20241224);
  std::uniform_real_distribution<double> exponent(-4, 16);
  std::uniform_real_distribution<double> unit(1, 10);
  for (int i = 0; i < 20000; ++i) {
    double v = std::pow(10.0, std::floor(exponent(gen))) * unit(gen) / 10;
    if (i % 3 == 0) // amounts in cents too
      v = std::round(v * 100) / 100;
    if (i % 2 == 0)
      v = -v;
    if (std::fabs(v) < 1e-4 || std::fabs(v) >= 1e16)
      continue;
    const std::string text = numbers::numberText(v);
    SCOPED_TRACE(text);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos);
    ASSERT_NE(text.find('.'), std::string::npos);
    ASSERT_NE(text.back(), '.');
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
    char shortest[64];
    const auto res = std::to_chars(shortest, shortest + sizeof shortest, v);
    EXPECT_EQ(significantDigits(text), significantDigits(std::string_view(shortest, res.ptr)));
  }
}

TEST(AmountForm, HeldToTheCentOrRefused) {
  const struct {
    const char *typed;
    bool accepted;
  } cases[] = {
      {"100000", true},
      {"-2000000", true},
      {"1e15", true},
      {"-1000000000000000", true},
      {"123456789.12", true},
      {"1234567890123.45", true}, // 15 digits to the cent
      {"9999999999999.99", true},
      {"0.004", true},              // rounds to 0.0
      {"123456789.125", true},      // rounds to the cent
      {"12345678901234.56", false}, // 16 digits
      {"12345678901234567.89", false},
      {"9007199254740993", false},
      {"1000000000000000.01", false},
      {"1000000000000001", false},
      {"1e308", false},
      {"1.7976931348623157e308", false},
      {"-1e16", false},
      {"12a", false},
      {"inf", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(numbers::readAmount(c.typed).has_value(), c.accepted);
  }
}

using numbers::Decimal;

TEST(Decimal, ReadsTextsAsTheDatabaseDoes) {
  const struct {
    const char *text;
    const char *value;
  } cases[] = {
      {"12.50", "12.5"},
      {"-706.36", "-706.36"},
      {"100", "100.0"},
      {"1e5", "100000.0"},
      {"1.5e-3", "0.0015"},
      {" 3 ", "3.0"},
      {"+2", "2.0"},
      {"-.5", "-0.5"},
      {"5.", "5.0"},
      {"0.004", "0.004"},
      {"007", "7.0"},
      {"-0", "0.0"},
      {"12abc", "12.0"},
      {"1,5", "1.0"},
      {"1e", "1.0"},
      {"abc", "0.0"},
      {"", "0.0"},
      {".", "0.0"},
      {"0x10", "0.0"},
      {"Inf", "0.0"},
      {"0.000000000000000000000000000001", "0.000000000000000000000000000001"},
      {"123456789012345678901234567890", "123456789012345678901234567890.0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decimal::parse(c.text).text(), c.value);
    EXPECT_TRUE(Decimal::parse(c.text).isExact());
  }
}

TEST(Decimal, SumsOfTwoPlaceAmountsAreExact) {
  const struct {
    std::vector<const char *> amounts;
    const char *sum;
    double doubleSum; // what adding doubles gives: the noise that must not show
  } cases[] = {
      {{"0.1", "0.2"}, "0.3", 0.1 + 0.2},
      {{"-419.49", "-19.96", "-286.87", "19.96"}, "-706.36", -419.49 + -19.96 + -286.87 + 19.96},
      {{"12000.15", "15927.3"}, "27927.45", 12000.15 + 15927.3},
      {{"1000000000000000", "1000000000000000", "0.01"}, "2000000000000000.01", 0},
      {{"100000", "-100000"}, "0.0", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sum);
    Decimal sum;
    for (const char *a : c.amounts)
      sum += Decimal::parse(a);
    EXPECT_EQ(sum.text(), c.sum);
    EXPECT_TRUE(sum.isExact());
    if (c.doubleSum != 0) {
      EXPECT_NE(numbers::numberText(c.doubleSum), c.sum) << "the case shows no noise in doubles";
    }
  }

  // Random ledgers of amounts in cents against whole cents added as integers.
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<long long> cents(-99999999999, 99999999999);
  for (int ledger = 0; ledger < 200; ++ledger) {
    Decimal sum;
    long long exact = 0;
    for (int line = 0; line < 50; ++line) {
      const long long c = ledger % 2 ? cents(gen) : cents(gen) % 100000;
      exact += c;
      sum += Decimal::parse(numbers::amountText(static_cast<double>(c) / 100));
    }
    const long long whole = std::llabs(exact) / 100, rest = std::llabs(exact) % 100;
    std::string expected = exact < 0 ? "-" : "";
    expected += std::to_string(whole) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
    if (expected.back() == '0' && expected[expected.size() - 2] != '.')
      expected.pop_back();
    ASSERT_EQ(sum.text(), expected);
    EXPECT_EQ(sum.toDouble(), std::strtod(expected.c_str(), nullptr));
  }
}

TEST(Decimal, RoundsAsTheDatabaseAndAsTheAmountForm) {
  const struct {
    const char *value;
    int places;
    const char *halfAway;
  } cases[] = {
      {"1.005", 2, "1.01"},     {"2.675", 2, "2.68"}, {"-0.125", 2, "-0.13"}, {"0.124", 2, "0.12"},
      {"150.255", 2, "150.26"}, {"-2.5", 0, "-3.0"},  {"0.5", 0, "1.0"},      {"0.49", 0, "0.0"},
      {"-20.4", 0, "-20.0"},    {"12.3", 2, "12.3"},  {"0.004", 2, "0.0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Decimal::parse(c.value).roundedHalfAway(c.places).text(), c.halfAway);
  }
  // The amount form rounds the nearest double, halves to even: 150.255 is held as 150.2549...
  EXPECT_EQ(Decimal::parse("150.255").roundedAmount().text(), "150.25");
  EXPECT_EQ(Decimal::parse("0.125").roundedAmount().text(), "0.12");
  EXPECT_EQ(Decimal::parse("-0.004").roundedAmount().text(), "0.0");
  EXPECT_EQ(Decimal::parse("99999999999999.99").roundedAmount().text(), "99999999999999.99");
}

TEST(Decimal, WhatCannotBeCarriedExactlyFallsBackToTheDoubleSum) {
  // Hand-edited amounts beyond 36 digits or 30 places, and magnitudes no ledger holds.
  for (const char *text : {"1e308", "0.1234567890123456789012345678901234567", "1e-40",
                           "1234567890123456789012345678901234567890"}) {
    SCOPED_TRACE(text);
    const Decimal d = Decimal::parse(text);
    EXPECT_FALSE(d.isExact());
    EXPECT_EQ(d.toDouble(), std::strtod(text, nullptr));
    EXPECT_EQ((d + Decimal::parse("1")).toDouble(), std::strtod(text, nullptr) + 1);
  }
  const Decimal huge = Decimal::parse("1e308");
  EXPECT_EQ((huge + huge).text(), "inf");
  EXPECT_EQ((huge - huge).text(), "0.0");
  // A sum that outgrows 36 digits goes on as a double rather than overflowing.
  Decimal sum = Decimal::parse("999999999999999999999999999999999999");
  sum += sum;
  EXPECT_FALSE(sum.isExact());
  EXPECT_DOUBLE_EQ(sum.toDouble(), 2e36);
  EXPECT_TRUE(Decimal::fromDouble(0.1) == Decimal::parse("0.10"));
}

// A value the exact sums cannot carry is rounded as the double it is, and does not fall back on
// itself without end; a value is rounded the same however many zeros it was written with.
TEST(Decimal, RoundsValuesBeyondTheExactRangeAndByValueNotByScale) {
  const struct {
    const char *text;
    double rounded;
  } beyond[] = {{"1e36", 1e36},
                {"-1e+36", -1e36},
                {"1e-31", 0.0},
                {"1234567890123456789012345678901234567", 1234567890123456789012345678901234567.0},
                {"1e400", HUGE_VAL}};
  for (const auto &c : beyond) {
    SCOPED_TRACE(c.text);
    const Decimal d = Decimal::parse(c.text);
    ASSERT_FALSE(d.isExact());
    EXPECT_EQ(d.roundedHalfAway(2).toDouble(), c.rounded);
    EXPECT_EQ(d.roundedHalfAway(0).toDouble(), c.rounded);
    EXPECT_FALSE(d.roundedHalfAway(2).isExact());
  }
  EXPECT_EQ(Decimal::parse("100001234567890123463.250").roundedAmount().text(),
            "100001234567890123463.25");
  EXPECT_EQ(Decimal::parse("7.2500").roundedAmount().text(), "7.25");
  EXPECT_EQ(Decimal::parse("0.125").roundedAmount().text(), "0.12");
}
