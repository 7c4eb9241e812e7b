#include "format/decimal_scan.h"
#include "format/decimal_to_float.h"
#include "format/powers_of_ten.h"
#include "format/short_decimal.h"
#include "support/float_bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace zk {
namespace {

// The exact path: the general scan, then the correctly rounded conversion.
float exactRead(std::string_view field, int decimals) {
  return decimalToFloat(scanRealField(field, decimals));
}

TEST(ShortDecimal, ReadsTheListingsShapesLikeTheGeneralPath) {
  struct Case {
    const char *field;
    int decimals;
    float expected;
  };
  const Case cases[] = {
      {"0.1234E+02", 4, 12.34f},      {"-.1234E+02", 4, -12.34f}, {"0.0000E+00", 4, 0.0f},
      {"  0.0100", 4, 0.01f},         {"    123", 4, 0.0123f},    {"  45.00", 2, 45.0f},
      {"1234E-02", 4, 1.234e-3f},     {"0.5D+01", 4, 5.0f},       {"0.5-01", 4, 0.05f},
      {"-.9999E-06", 4, -0.9999e-6f},
  };
  for (const Case &c : cases) {
    float value = 0.0f;
    ASSERT_TRUE(readShortDecimal(c.field, c.decimals, value)) << c.field;
    EXPECT_EQ(bits(value), bits(c.expected)) << c.field;
    EXPECT_EQ(bits(value), bits(exactRead(c.field, c.decimals))) << c.field;
  }
  float negativeZero = 1.0f;
  ASSERT_TRUE(readShortDecimal("-.0000E+00", 4, negativeZero));
  EXPECT_EQ(bits(negativeZero), bits(-0.0f));
}

TEST(ShortDecimal, LeavesEverythingElseToTheGeneralPath) {
  for (const char *field :
       {"",        "    ",    "1 2",     "0.12 E+01",  "1.2.3",        "1E",      "1E+",
        "+",       "-.",      ".",       "1234567890", "0.1234567891", "1E+1234", "1E+22222222222",
        "0.1E+40", "0.1E-46", "0.1E-40", "0.9E+39",    "12x4",         "1.0 ",    "Inf",
        "\t1"}) {
    float value = 0.0f;
    EXPECT_FALSE(readShortDecimal(field, 4, value)) << '"' << field << '"';
  }
}

// Nine-digit decimals whose product with the nearest double to their power
// lands exactly on a float midpoint although the exact value lies beside it,
// so that rounding the product would be wrong: the conversion must leave
// them to the general path (found by a search over midpoints between random
// floats).
TEST(ShortDecimal, LeavesProductsOnAMidpointToTheGeneralPath) {
  const ShortDecimal cases[] = {
      {false, 686974134, -24}, {false, 465689995, -41}, {false, 772016847, -39},
      {false, 411906365, -36}, {false, 281541240, -33}, {false, 140770620, -33},
      {false, 522597783, -43}, {false, 703099651, 25},  {false, 343487067, -24},
      {false, 413588030, 26},  {true, 896981543, 20},   {true, 537664439, 25},
      {true, 900931968, -32},  {true, 661740848, 27},
  };
  for (const ShortDecimal &c : cases) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%uE%d", c.negative ? "-" : "", c.mantissa, c.power);
    const double product = static_cast<double>(c.mantissa) * powerOfTen(c.power);
    const float rounded = static_cast<float>(c.negative ? -product : product);
    ASSERT_NE(bits(rounded), bits(exactRead(text, 0))) << text << ": not a hard case";
    float value = 0.0f;
    EXPECT_FALSE(roundShortDecimal(c, value)) << text;
  }
}

// Every field the fast path accepts must give the general path's bits.
TEST(ShortDecimal, AgreesWithTheGeneralPathOnRandomFields) {
  std::mt19937_64 random(20261221);
  char field[32];
  int accepted = 0;
  for (int i = 0; i < 300000; ++i) {
    const auto mantissa = static_cast<unsigned>(random() % 100000000);
    const int exponent = static_cast<int>(random() % 81) - 40;
    const int shape = static_cast<int>(random() % 3);
    const char *sign = random() % 2 ? "-" : "";
    if (shape == 0)
      std::snprintf(field, sizeof field, "%s0.%08uE%+03d", sign, mantissa, exponent);
    else if (shape == 1)
      std::snprintf(field, sizeof field, "%s%u", sign, mantissa % 100000);
    else
      std::snprintf(field, sizeof field, "%s%u.%03uD%d", sign, mantissa % 1000, mantissa % 997,
                    exponent);
    float value = 0.0f;
    if (!readShortDecimal(field, 4, value))
      continue;
    ++accepted;
    ASSERT_EQ(bits(value), bits(exactRead(field, 4))) << field;
  }
  EXPECT_GT(accepted, 100000); // the sweep exercises the fast path, not only its refusals
}

} // namespace
} // namespace zk
