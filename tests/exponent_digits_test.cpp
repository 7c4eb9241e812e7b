/*
 * Checks the fast conversion of a float to a few significant digits and a power of ten against an
 * exact one. The fast path may decline a value, and expectExact accepts that, so the two sweeps
 * check only the answers it does give. The fixed table demands an answer for each of its values,
 * and the two refusal tests demand none.
 */
#include "format/exponent_digits.h"
#include "support/exact_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace zk {
namespace {

// The correctly rounded digits by the C library's exact conversion.
ExponentDigits exactDigits(float value, int count) {
  const ExactMantissa exact = exactMantissa(value, count);
  return {static_cast<std::uint32_t>(std::stoul(exact.digits)), exact.exponent};
}

// A failed ASSERT leaves only this function, so the calling loops go on to their next value.
void expectExact(float value, int count) {
  ExponentDigits fast;
  if (!fastExponentDigits(value, count, fast))
    return; // a midpoint too close: the caller takes the exact conversion
  const ExponentDigits exact = exactDigits(value, count);
  ASSERT_EQ(fast.digits, exact.digits) << value << " with " << count << " digits";
  ASSERT_EQ(fast.exponent, exact.exponent) << value << " with " << count << " digits";
}

TEST(ExponentDigits, RoundsCarriesAndExtremes) {
  struct Case {
    float value;
    // The value's magnitude is 0.digits times 10^exponent: 12.34 gives 1234 and 2. A carry keeps
    // four digits, so 9.9995f becomes 1000 with exponent 2, not 10000 with exponent 1.
    std::uint32_t digits;
    int exponent;
  };
  const Case cases[] = {
      {9.9995f, 1000, 2}, // 9.99950027… rounds up and carries
      {9.9994f, 9999, 1},
      {0.1f, 1000, 0},
      {12.34f, 1234, 2},
      {-12.34f, 1234, 2},
      {1.0f, 1000, 1},
      {std::numeric_limits<float>::max(), 3403, 39},
      {std::numeric_limits<float>::denorm_min(), 1401, -44},
      {std::numeric_limits<float>::min(), 1175, -37},
  };
  for (const Case &c : cases) {
    ExponentDigits result;
    ASSERT_TRUE(fastExponentDigits(c.value, 4, result)) << c.value;
    EXPECT_EQ(result.digits, c.digits) << c.value;
    EXPECT_EQ(result.exponent, c.exponent) << c.value;
  }
}

TEST(ExponentDigits, RefusesValuesWithoutDigits) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float value : {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    ExponentDigits result;
    EXPECT_FALSE(fastExponentDigits(value, 4, result)) << value;
  }
}

// 1.0625 lies exactly between 1.062 and 1.063; the fast path must leave such a choice to the
// caller's exact conversion.
TEST(ExponentDigits, RefusesExactMidpoints) {
  // Exactly representable values halfway between two four-digit results.
  for (float tie : {1.0625f, 1.4375f, 1.1875f, 2.0625f, 12.125f}) {
    ExponentDigits result;
    EXPECT_FALSE(fastExponentDigits(tie, 4, result)) << tie;
  }
}

TEST(ExponentDigits, MatchesTheExactConversionOverRandomFloats) {
  std::mt19937 random(42);
  for (int i = 0; i < 400000; ++i) {
    // Raw bits reach both signs and the subnormals, but also infinities and NaNs, which have no
    // digits to compare.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value) || value == 0.0f)
      continue;
    for (int count : {1, 4, 7})
      expectExact(value, count);
  }
}

// Near a power of ten the leading digit and exponent change, and values just below it can carry
// when rounded to four digits.
TEST(ExponentDigits, MatchesTheExactConversionAroundPowersOfTen) {
  for (int k = -45; k <= 38; ++k) {
    const auto power = static_cast<float>(std::pow(10.0, k));
    float below = power;
    float above = power;
    for (int step = 0; step < 200; ++step) {
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
      // For k = -45 the power rounds to the smallest subnormal, so below is 0 after one step and
      // stays there.
      if (below > 0.0f)
        expectExact(below, 4);
      if (std::isfinite(above))
        expectExact(above, 4);
    }
  }
}

} // namespace
} // namespace zk
