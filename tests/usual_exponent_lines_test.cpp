// The vector step of the (5e10.4) lines against the field-by-field path; the
// latter is checked against the library's exact conversion in
// sample_lines_test.cpp and by the fuzzers.
#include "format/usual_exponent_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zk {
namespace {

// Both paths' lines, with a guard character after them that neither may touch.
void expectSameLines(const std::vector<float> &values) {
  const std::size_t size = usualExponentLinesSize(values.size());
  std::string vector(size + 1, '#');
  std::string portable(size + 1, '#');
  writeUsualExponentLines(values, vector.data());
  writeUsualExponentLinesPortably(values, portable.data());
  ASSERT_EQ(portable.back(), '#');
  ASSERT_EQ(vector, portable);
}

TEST(UsualExponentLines, EveryCountAroundTheBlocksOfFourLines) {
  for (std::size_t count = 0; count <= 61; ++count) {
    SCOPED_TRACE(count);
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i)
      values.push_back(static_cast<float>(i) * -0.37f + 1.5f);
    expectSameLines(values);
  }
}

// A value the vector step declines, at every place of a block, among values
// it takes: the other three of its step of four must still come out right.
TEST(UsualExponentLines, DeclinedValuesAtEveryPlaceOfABlock) {
  const float declined[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1.0625f,    // exactly on a midpoint of the fourth digit
                            99995.0f,   // rounds up and carries
                            9.9994999f, // just below the carry
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min()};
  for (const float value : declined) {
    for (std::size_t place = 0; place < 20; ++place) {
      SCOPED_TRACE(::testing::Message() << value << " at " << place);
      std::vector<float> values(20, -0.8125f);
      values[place] = value;
      expectSameLines(values);
    }
  }
}

// Floats spread over the whole range of bit patterns, both signs, every
// exponent, in whole blocks.
TEST(UsualExponentLines, SameAsFieldByFieldAcrossAllBitPatterns) {
  constexpr std::uint64_t kStride = 1021; // prime: every low-bit pattern occurs
  std::vector<float> values;
  for (std::uint64_t bits = 0; bits <= UINT32_MAX; bits += kStride) {
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    if (values.size() == 20000) {
      expectSameLines(values);
      values.clear();
    }
  }
  expectSameLines(values);
}

} // namespace
} // namespace zk
