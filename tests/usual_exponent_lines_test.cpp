// Every kernel set's (5e10.4) lines, the portable one's among them, against
// the lines written field by field (writeUsualExponentFields, which is checked
// against the library's exact conversion in trace_file_samples_test.cpp and by
// the fuzzers). An opt-in test takes every float through the lines and
// compares it with the exact reference.
#include "format/number_fields.h"
#include "format/usual_exponent_lines.h"
#include "kernels/dispatch.h"
#include "support/exact_fields.h"
#include "support/kernel_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace zk {
namespace {

// Each kernel set against the lines written field by field, each with a
// guard character after the lines that none may touch.
void expectSameLines(const std::vector<float> &values) {
  std::string fieldByField;
  for (std::size_t first = 0; first < values.size(); first += kUsualFieldsPerLine) {
    const std::size_t count = std::min(kUsualFieldsPerLine, values.size() - first);
    std::string line(count * kUsualFieldWidth, ' ');
    writeUsualExponentFields({values.data() + first, count}, line.data());
    fieldByField += line + "\n";
  }
  for (const KernelSet *set : everyKernelSet()) {
    std::string lines(usualExponentLinesSize(values.size()) + 1, '#');
    set->writeExponentLines(values, lines.data());
    ASSERT_EQ(lines, fieldByField + "#") << set->name;
  }
}

TEST(UsualExponentLines, EveryCountAroundTheBlocks) {
  // Past two blocks of sixteen lines and the portable kernel's blocks of four after them.
  for (std::size_t count = 0; count <= 200; ++count) {
    SCOPED_TRACE(count);
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i)
      values.push_back(static_cast<float>(i) * -0.37f + 1.5f);
    expectSameLines(values);
  }
}

// A value the vector steps decline, at every place of a block, among values
// they take: the others of its step must still come out right.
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
    for (std::size_t place = 0; place < 80; ++place) {
      SCOPED_TRACE(::testing::Message() << value << " at " << place);
      std::vector<float> values(80, -0.8125f);
      values[place] = value;
      expectSameLines(values);
    }
  }
}

// Values that round up to the next power of ten (0.9999|5… to 1 times a
// power), and the last ones that do not, across the whole exponent range and
// both signs: where a carry makes the exponent one more.
TEST(UsualExponentLines, RoundingUpToAPowerOfTen) {
  std::vector<float> values;
  for (int k = -37; k <= 38; ++k) { // the normal floats
    const float power = std::stof("1e" + std::to_string(k));
    const float tie = std::stof("9.9995e" + std::to_string(k - 1));
    for (const float value :
         {std::nextafter(tie, 0.0f), tie, std::nextafter(tie, power), std::nextafter(power, 0.0f)})
      values.insert(values.end(), {value, -value});
  }
  expectSameLines(values);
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

// All 2^32 floats against the exact reference, in lines of the converter's
// blocks, by the kernels the converter takes (ZK_VECTOR_PATH chooses
// another set), on up to eight threads: some minutes, so only when asked
// for (--gtest_also_run_disabled_tests).
TEST(UsualExponentLines, DISABLED_EveryFloatLikeTheExactConversion) {
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  constexpr std::size_t kChunk = 20000;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::atomic<std::uint64_t> differences{0};
  std::atomic<std::uint64_t> firstDifference{kAll};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::vector<float> values(kChunk);
      std::string lines(usualExponentLinesSize(kChunk), ' ');
      for (std::uint64_t start = t * kChunk; start < kAll; start += threads * kChunk) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, kAll - start));
        for (std::size_t i = 0; i < count; ++i)
          values[i] = std::bit_cast<float>(static_cast<std::uint32_t>(start + i));
        activeKernels().writeExponentLines({values.data(), count}, lines.data());
        for (std::size_t i = 0; i < count; ++i)
          if (lines.compare(i * kUsualFieldWidth + i / kUsualFieldsPerLine, kUsualFieldWidth,
                            exactE104Field(values[i])) != 0) {
            ++differences;
            std::uint64_t first = firstDifference.load();
            while (start + i < first && !firstDifference.compare_exchange_weak(first, start + i)) {
            }
          }
      }
    });
  for (std::thread &thread : pool)
    thread.join();
  EXPECT_EQ(differences.load(), 0u) << "the first at bit pattern " << firstDifference.load();
}

} // namespace
} // namespace zk
