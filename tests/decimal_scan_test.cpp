/*
 * Reads text fields as floats and 32-bit integers and checks the results against fixed tables and
 * computed midpoints. Accepted real fields pass through readReal, which scans the text and
 * converts the outcome, so one expectation covers both steps. Floats are compared as bit patterns,
 * which tells -0 from 0. Fields to be refused go straight to the scanner, because readReal counts
 * a refusal as a failure.
 */
#include "format/decimal_scan.h"
#include "format/decimal_to_float.h"
#include "support/float_bits.h"
#include "support/float_midpoints.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace zk {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kLargest = std::numeric_limits<float>::max();
constexpr float kSmallestSubnormal = 0x1p-149f;

struct RealCase {
  std::string_view field;
  // Number of trailing digits taken as decimals when the field has no point; a point in the field
  // overrides it.
  int impliedDecimals;
  float expected; // compared bit for bit
};

// Scans and converts one field; a field the scanner refuses fails the test.
float readReal(std::string_view field, int impliedDecimals) {
  const DecimalNumber number = scanRealField(field, impliedDecimals);
  // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
  EXPECT_EQ(number.status, ScanStatus::Number) << '[' << field << ']';
  return decimalToFloat(number);
}

void expectReads(std::initializer_list<RealCase> cases) {
  for (const RealCase &c : cases)
    EXPECT_EQ(bits(readReal(c.field, c.impliedDecimals)), bits(c.expected))
        << '[' << c.field << "] with " << c.impliedDecimals << " implied decimals reads "
        << readReal(c.field, c.impliedDecimals) << ", not " << c.expected;
}

// "12345E-2" with 4 implied decimals is first 1.2345, then scaled by 10^-2 to 0.012345. "1.E2" has
// a point, so nothing is shifted and it reads 100.
TEST(RealFieldReading, LastDigitsAreDecimalsOnlyWithoutAPoint) {
  expectReads({
      {"12345", 4, 1.2345f},
      {"-12345", 4, -1.2345f},
      {"5", 4, 0.0005f},
      {"00123", 4, 0.0123f},
      {"12345", 0, 12345.0f},
      {"1234567890", 2, 12345678.90f},
      {"1.5", 4, 1.5f},
      {"15.", 4, 15.0f},
      {".5", 4, 0.5f},
      {"000.0015", 2, 0.0015f},
      // The shift applies to the digits before the exponent.
      {"1E2", 4, 0.01f},
      {"12345E-2", 4, 0.012345f},
      {"1.E2", 4, 100.0f},
  });
}

TEST(RealFieldReading, ExponentStartsWithEOrDOrABareSign) {
  expectReads({
      {"1.5E3", 0, 1500.0f},
      {"1.5e3", 0, 1500.0f},
      {"1.5D3", 0, 1500.0f},
      {"1.5d3", 0, 1500.0f},
      {"1.5E+03", 0, 1500.0f},
      {"1.5E-03", 0, 0.0015f},
      {"1.5+3", 0, 1500.0f},
      {"1.5-3", 0, 0.0015f},
      {"-1.5D-3", 0, -0.0015f},
      {"1.+5", 0, 100000.0f},
      {".5E1", 0, 5.0f},
      {"+2.5e+1", 0, 25.0f},
      {"1E0000000002", 0, 100.0f},
  });
}

// Blanks are dropped, not read as zeros: "12    " with 4 implied decimals is 12 / 10^4 = 0.0012,
// where zeros would give 120000 / 10^4 = 12.
TEST(RealFieldReading, BlanksAnywhereAreIgnored) {
  expectReads({
      {"1 2.5", 0, 12.5f},
      {" 1 . 2 5 ", 0, 1.25f},
      {"  -  1.5", 0, -1.5f},
      {"1.5 E 3", 0, 1500.0f},
      {"1.5E- 3", 0, 0.0015f},
      {"1 2 3 4", 2, 12.34f},
      {"    12", 4, 0.0012f},
      {"12    ", 4, 0.0012f},
  });
}

TEST(RealFieldReading, AllBlankIsZeroAndZeroKeepsItsSign) {
  expectReads({
      {"", 4, 0.0f},
      {"        ", 4, 0.0f},
      {"0", 4, 0.0f},
      {"0.000E5", 0, 0.0f},
      {"+0", 0, 0.0f},
      {"-0", 0, -0.0f},
      {"-.0", 0, -0.0f},
      {" - 0 0 E 9", 0, -0.0f},
  });
}

// The smallest subnormal is about 1.4013E-45, so 1E-45 lies above half of it and rounds up to it.
// 3.4028235677973366E38 is just below the tie with 2^128 and must stay finite; rounding it to
// double first would land on the tie and give infinity.
TEST(RealFieldReading, EndsOfTheFloatRange) {
  expectReads({
      {"1.4012985E-45", 0, kSmallestSubnormal},
      {"1.4E-45", 0, kSmallestSubnormal},
      {"-1E-45", 0, -kSmallestSubnormal},
      {"1.1754942E-38", 0, 0x1.fffffcp-127f}, // largest subnormal
      {"1.17549435E-38", 0, 0x1p-126f},       // smallest normal
      {"3.4028235E38", 0, kLargest},
      {"-340282346638528859811704183484516925440.", 0, -kLargest},
      // Half the smallest subnormal is a tie between 0 and it: to even, 0.
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
       "094181060791015625E-46",
       0, 0.0f},
      {"7.0064924E-46", 0, kSmallestSubnormal},
      {"7.0064923E-46", 0, 0.0f},
      // Halfway between the largest float and 2^128: to even, which overflows.
      {"340282356779733661637539395458142568448", 0, kInfinity},
      {"340282356779733661637539395458142568447", 0, kLargest},
      {"3.4028235677973366E38", 0, kLargest},
  });
}

// The written exponents go past 32 bits, so reading them must not wrap round to a small value.
// Range is judged on digits and exponent together: 1E-46 is under half the smallest subnormal and
// becomes a zero that keeps its sign.
TEST(RealFieldReading, BeyondTheRangeIsInfinityOrZero) {
  expectReads({
      {"1E39", 0, kInfinity},
      {"-1E39", 0, -kInfinity},
      {"1E99999999999", 0, kInfinity},
      {"99999999999999999999999999999999999999999", 0, kInfinity},
      {"1E-46", 0, 0.0f},
      {"-1E-46", 0, -0.0f},
      {"1E-99999999999", 0, 0.0f},
      {"0.000000000000000000000000000000000000000000000001", 0, 0.0f},
      // A huge exponent on many leading zeros still lands in range.
      {"0.00000000000000000000000000000000000000000000000001E50", 0, 1.0f},
  });
}

// A tie goes to the neighbour whose last significand bit is 0. 16777217 lies between 16777216 and
// 16777218 and goes down, while 16777219 lies between 16777218 and 16777220 and goes up. A nonzero
// digit far behind the tie, as in -16777217.000000000000000001, forces the step away from zero.
TEST(RealFieldReading, TiesRoundToEvenAndAnyLaterDigitBreaksThem) {
  const float aboveOne = std::nextafter(1.0f, 2.0f);
  const float twoAboveOne = std::nextafter(aboveOne, 2.0f);
  expectReads({
      {"1.000000059604644775390625", 0, 1.0f}, // 1 + 2^-24
      {"1.000000059604644775390626", 0, aboveOne},
      {"1.000000059604644775390624", 0, 1.0f},
      {"1.000000178813934326171875", 0, twoAboveOne}, // 1 + 3 * 2^-24
      {"1000000059604644775390625", 24, 1.0f},
      {"16777217", 0, 16777216.0f},
      {"16777219", 0, 16777220.0f},
      {"-16777217.000000000000000001", 0, -16777218.0f},
      // 3 * 2^-150, between the subnormals 2^-149 and 2^-148: to the even one.
      {"2.101947696487225606385594374934874196920392912814773657635602425834686624028790902229957"
       "282543182373046875E-45",
       0, 0x1p-148f},
  });
}

// Digits past the 120 the scanner keeps still decide whether a value lies off a tie.
TEST(RealFieldReading, DigitsBeyondTheKeptOnesStillBreakTies) {
  const std::string tie = "1.000000059604644775390625"; // 1 + 2^-24
  const std::string zeros(200, '0');
  const float aboveOne = std::nextafter(1.0f, 2.0f);
  EXPECT_EQ(bits(readReal(tie + zeros, 0)), bits(1.0f));
  EXPECT_EQ(bits(readReal(tie + zeros + "1", 0)), bits(aboveOne));
  EXPECT_EQ(bits(readReal("1.000000059604644775390624" + std::string(200, '9'), 0)), bits(1.0f));
  // Leading zeros must not use up the kept digits, or the 200 here would push out the whole
  // number.
  EXPECT_EQ(bits(readReal(zeros + tie + zeros + "1", 0)), bits(aboveOne));
  // 225 implied decimals are the 24 of the tie, the 200 zeros and the final 1, so the value is
  // again just above 1 + 2^-24.
  EXPECT_EQ(bits(readReal("1000000059604644775390625" + zeros + "1", 225)), bits(aboveOne));
}

// Every midpoint between two adjacent floats reads as the even one of the
// pair, and a unit in its 115th digit moves it to either side.
TEST(RealFieldReading, MidpointsBetweenRandomFloatsRoundCorrectly) {
  // The fixed seed gives the same floats on every run, so a failure can be repeated.
  std::mt19937 rng(7u);
  for (int i = 0; i < 20000; ++i) {
    // The first three rounds take the bit patterns 0, 1 and 2, at the bottom of the subnormals.
    // The remainder is at most 0x7f7ffffe, so low + 1 is at most the largest finite float and
    // never infinity.
    const std::uint32_t low = i < 3 ? static_cast<std::uint32_t>(i) : rng() % 0x7f7fffffu;
    const float lowValue = std::bit_cast<float>(low);
    const float highValue = std::bit_cast<float>(low + 1);
    const ExactDecimal mid = exactMidpoint(low);
    // The lowest bit of the pattern is the lowest bit of the significand, so an even pattern marks
    // the float that wins the tie.
    const float even = (low & 1u) == 0 ? lowValue : highValue;
    ASSERT_EQ(bits(readReal(mid.digits + mid.exponent, 0)), bits(even)) << mid.digits;
    ASSERT_EQ(bits(readReal(justAbove(mid.digits) + mid.exponent, 0)), bits(highValue))
        << mid.digits << mid.exponent;
    ASSERT_EQ(bits(readReal(justBelow(mid.digits) + mid.exponent, 0)), bits(lowValue))
        << mid.digits << mid.exponent;
    // With a minus sign, just above the midpoint means larger in magnitude, so the result is
    // -highValue.
    std::string negative(1, '-');
    negative += justAbove(mid.digits) + mid.exponent;
    ASSERT_EQ(bits(readReal(negative, 0)), bits(-highValue)) << negative;
  }
}

// A field with a sign or point but no digit is refused, although a blank one reads as zero. An
// exponent needs at least one digit and takes no point. A tab does not count as a blank, and
// hexadecimal, infinity and NaN spellings are not numbers here.
TEST(RealFieldReading, RefusesShapesOutsideTheRules) {
  for (std::string_view field :
       {"+",   "-",        ".",     "+.",  " - . ", "1E",    "1E+",  "1e-",
        "1D",  "1.2.3",    "1-",    "1+",  "E5",    "D5",    "1Q5",  "1.5Q",
        "inf", "Infinity", "nan",   "1,5", "12a",   "1E5E5", "1EE5", "--1",
        "+-1", "1.5E2.5",  "1E+-2", "\t1", "0x10",  "1_000", "1e5.", "1/2"}) {
    EXPECT_EQ(scanRealField(field, 4).status, ScanStatus::Invalid) << '[' << field << ']';
  }
}

struct IntegerCase {
  std::string_view field;
  IntegerStatus status;
  // Compared only when the status is Number; the zeros in the other rows are fillers. The lowest
  // value is written as -2147483647 - 1 because 2147483648 does not fit an int.
  std::int32_t value;
};

// Leading zeros do not count towards the range, and the negative side reaches one further than the
// positive. "99999999999x" is Invalid, not OutOfRange, so a bad character must still be noticed
// after the digits have overflowed.
TEST(IntegerFieldReading, SignDigitsAndBlanks) {
  for (const IntegerCase &c : std::initializer_list<IntegerCase>{
           {"42", IntegerStatus::Number, 42},
           {"   42", IntegerStatus::Number, 42},
           {"42   ", IntegerStatus::Number, 42},
           {"+42", IntegerStatus::Number, 42},
           {"-42", IntegerStatus::Number, -42},
           {" - 4 2", IntegerStatus::Number, -42},
           {"007", IntegerStatus::Number, 7},
           {"", IntegerStatus::Number, 0},
           {"     ", IntegerStatus::Number, 0},
           {"-0", IntegerStatus::Number, 0},
           {"2147483647", IntegerStatus::Number, 2147483647},
           {"-2147483648", IntegerStatus::Number, -2147483647 - 1},
           {"000000000002147483647", IntegerStatus::Number, 2147483647},
           {"2147483648", IntegerStatus::OutOfRange, 0},
           {"-2147483649", IntegerStatus::OutOfRange, 0},
           {"99999999999999999999999", IntegerStatus::OutOfRange, 0},
           {"+", IntegerStatus::Invalid, 0},
           {"-", IntegerStatus::Invalid, 0},
           {"4.2", IntegerStatus::Invalid, 0},
           {"42-", IntegerStatus::Invalid, 0},
           {"4E2", IntegerStatus::Invalid, 0},
           {"--4", IntegerStatus::Invalid, 0},
           {"1 +2", IntegerStatus::Invalid, 0},
           {"x", IntegerStatus::Invalid, 0},
           {"99999999999x", IntegerStatus::Invalid, 0},
       }) {
    const ScannedInteger scanned = scanIntegerField(c.field);
    EXPECT_EQ(scanned.status, c.status) << '[' << c.field << ']';
    if (c.status == IntegerStatus::Number) {
      EXPECT_EQ(scanned.value, c.value) << '[' << c.field << ']';
    }
  }
}

} // namespace
} // namespace zk
