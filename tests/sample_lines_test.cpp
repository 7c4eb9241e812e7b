/*
 * Compares writeSampleLines, which writes floats five to a line in ten-character fields, byte for
 * byte with the general record writer. Each vector of floats is turned into text by fastLines and
 * generalLines, and expectSameLines reports the first line that differs. The general writer is the
 * reference, so only two small cases spell out their text. The input goes from line splitting
 * through chosen edge values to random bit patterns.
 */
#include "format/layout.h"
#include "format/record_writer.h"
#include "output/trace_file.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

// The lines of the trace files' sample layout by the general record writer.
std::string generalLines(const std::vector<float> &values) {
  Layout layout;
  EXPECT_TRUE(parseLayout("(5e10.4)", layout));
  std::string text;
  // The callback gets each line without its end; the newline added here makes the text comparable
  // with the other writer's.
  writeRecords(layout, std::span<const float>(values),
               [&](std::string_view line) { text.append(line).append("\n"); });
  return text;
}

std::string fastLines(const std::vector<float> &values) {
  // Five values take 51 characters with their newline, so 11 a value is enough; the extra 16 leave
  // room for the lone newline that no values give.
  std::vector<char> buffer(values.size() * 11 + 16);
  TextSink sink{nullptr, buffer};
  writeSampleLines(values, sink);
  return {buffer.data(), sink.used};
}

// The first line where the two writers differ, if any.
void expectSameLines(const std::vector<float> &values) {
  const std::string fast = fastLines(values);
  const std::string general = generalLines(values);
  if (fast == general)
    return;
  std::size_t at = 0;
  while (at < fast.size() && at < general.size() && fast[at] == general[at])
    ++at;
  const std::size_t lineStart =
      general.rfind('\n', at) == std::string::npos ? 0 : general.rfind('\n', at) + 1;
  // A full line is 50 characters and a newline, so a line starting at offset 102 is reported as
  // 102 / 51 + 1 = 3.
  ADD_FAILURE() << "line " << lineStart / 51 + 1 << ": \"" << fast.substr(lineStart, 50)
                << "\" instead of \"" << general.substr(lineStart, 50) << '"';
}

float nextUp(float value) {
  return std::nextafter(value, std::numeric_limits<float>::infinity());
}

TEST(SampleLines, SplitsIntoLinesOfFiveLikeTheLayout) {
  EXPECT_EQ(fastLines({}), "\n");
  // The minus sign takes the place of the leading zero, which keeps the field ten wide, and a
  // short line is not padded.
  EXPECT_EQ(fastLines({1.0f, -2.5f}), "0.1000E+01-.2500E+01\n");
  for (std::size_t count = 1; count <= 11; ++count) {
    const std::vector<float> values(count, 0.125f);
    SCOPED_TRACE(count);
    expectSameLines(values);
  }
}

// Values where a short path goes wrong first: zeros, the ends of the float
// range, subnormals, non-finite values, exact ties of the fourth digit and
// their neighbours, carries into a new decade.
TEST(SampleLines, WritesEdgeValuesLikeTheGeneralWriter) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN(),
                               9.9995f,
                               9.9994999f,
                               0.99995f,
                               99995.0f,
                               -99995.0f,
                               1.00005f,
                               1.0000500f,
                               0.12345f,
                               1e-38f,
                               1e38f,
                               3.4028235e38f};
  // 12345 and 12355 lie halfway between four-digit values, after an even and an odd digit, so
  // rounding half up and half to even part at the first. 9999.5 carries into the next decade when
  // rounded up.
  for (const float tie : {0.5f, 1.5f, 2.5f, 1000.5f, 1234.5f, 9999.5f, 12345.0f, 12355.0f}) {
    values.push_back(tie);
    values.push_back(nextUp(tie));
    values.push_back(std::nextafter(tie, 0.0f));
    values.push_back(-tie);
  }
  expectSameLines(values);
}

TEST(SampleLines, WritesRandomFloatsLikeTheGeneralWriter) {
  std::mt19937 random(20261222);
  std::vector<float> values;
  // Raw 32-bit patterns reach every exponent, so subnormals, infinities and NaNs turn up too.
  for (int i = 0; i < 200000; ++i)
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  // And the magnitudes of seismogram samples, with all their binary digits.
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  // The exponent runs from -30 to 9, which keeps the magnitudes at 512 or below.
  for (int i = 0; i < 200000; ++i)
    values.push_back(std::ldexp(mantissa(random), static_cast<int>(random() % 40) - 30));
  expectSameLines(values);
}

} // namespace
} // namespace zk
