#include "format/decimal_scan.h"
#include "format/decimal_to_float.h"
#include "format/record_reader.h"
#include "listing/listing_reader.h"
#include "listing/sample_line.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zk {
namespace {

using LineValues = std::array<float, kSampleLineValues>;

std::uint32_t bitsOf(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// The correctly rounded value of each field by the exact conversion alone
// (the record reader would take the same short conversion as the fast path);
// the record reader must accept the line too.
LineValues exactValues(const std::string &line) {
  static const Layout layout = makeListingLayouts().sampleLine;
  LineValues values{};
  std::array<ReadTarget, kSampleLineValues> targets;
  for (std::size_t i = 0; i < values.size(); ++i)
    targets[i] = &values[i];
  EXPECT_TRUE(readRecord(layout, line, targets).ok()) << line;
  values[0] = decimalToFloat(scanRealField(std::string_view(line).substr(1, 8), 4));
  for (std::size_t k = 0; k < 6; ++k)
    values[k + 1] =
        decimalToFloat(scanRealField(std::string_view(line).substr(10 + 11 * k, 10), 4));
  return values;
}

// True when the fast path takes the line; then its bits must be the exact ones.
bool fastMatchesExact(const std::string &line) {
  float fast[kSampleLineValues];
  if (!readUsualSampleLine(line, fast))
    return false;
  const LineValues exact = exactValues(line);
  for (int i = 0; i < kSampleLineValues; ++i)
    EXPECT_EQ(bitsOf(fast[i]), bitsOf(exact[static_cast<std::size_t>(i)]))
        << "value " << i << " of \"" << line << '"';
  return true;
}

const std::string kTime = "   0.0100";
const std::string kAmplitudes =
    " 0.4356E-01 0.2370E-01 -.3368E-01 -.5031E-02 0.2659E-01 -.1848E-01";

TEST(UsualSampleLine, TakesTheProducersShapesWithTheExactBits) {
  const char *const times[] = {"   0.0000", "   0.0100", "  -0.5000", "  81.9100", " 999.9999",
                               " -99.9999", "    .5000", "   -.0000", "  +1.2500", "+123.4567"};
  for (const char *time : times)
    EXPECT_TRUE(fastMatchesExact(time + kAmplitudes)) << time;
  const char *const amplitudes[] = {"0.1234E+02", "-.1234E+02", "0.0000E-99", "-.9999E+00",
                                    "0.1234E-03", "0.1234E+05", "-.0000E+00", "0.9999E+38",
                                    "0.1176E-37", "0.0001E+00"};
  for (const char *amplitude : amplitudes)
    for (std::size_t field = 0; field < 6; ++field) {
      std::string line = kTime + kAmplitudes;
      line.replace(10 + 11 * field, 10, amplitude);
      EXPECT_TRUE(fastMatchesExact(line)) << line;
    }
  // Columns beyond the layout are ignored.
  EXPECT_TRUE(fastMatchesExact(kTime + kAmplitudes + " trailing text"));
  float values[kSampleLineValues];
  ASSERT_TRUE(readUsualSampleLine(kTime + " -.0000E+00" + kAmplitudes.substr(11), values));
  EXPECT_EQ(bitsOf(values[1]), bitsOf(-0.0f));
}

// Lines in shapes the fast path leaves to the general reader, which reads
// them or names the field it cannot read.
TEST(UsualSampleLine, LeavesOtherShapesToTheGeneralReader) {
  static const Layout layout = makeListingLayouts().sampleLine;
  struct Case {
    std::size_t column; // 0-based first column replaced
    const char *text;
    bool readable;
  };
  const Case cases[] = {
      {1, "1234.567", true},     {1, " 1 2.0000", true},    {1, "  12.345", true},
      {1, "- 1.0000", true},     {1, "  1.2E+1", true},     {10, "1.2345E+02", true},
      {10, "0.12 4E+02", true},  {10, "0.1234+002", true},  {10, "0.12345678", true},
      {10, "  .1234E+2", true},  {10, "0.1234e-03", true},  {10, "0.1234D+05", true},
      {21, "0.1234E-45", true},  {21, "0.3403E+39", true},  {54, "0.1234E+0 ", true},
      {65, "   1.25   ", true},  {10, " .1234E+02", true},  {10, "+.1234E+02", true},
      {32, "/.1234E+02", false}, {32, "..1234E+02", false}, {32, "0.1234E,02", false},
      {43, "*.1234E+02", false}, {43, "0.1234E*02", false}, {43, "0,1234E+02", false},
      {1, "  0.00x0", false},
  };
  for (const Case &c : cases) {
    std::string line = kTime + kAmplitudes;
    line.replace(c.column, std::string_view(c.text).size(), c.text);
    float values[kSampleLineValues];
    EXPECT_FALSE(readUsualSampleLine(line, values)) << line;
    std::array<ReadTarget, kSampleLineValues> targets;
    for (std::size_t i = 0; i < targets.size(); ++i)
      targets[i] = &values[i];
    EXPECT_EQ(readRecord(layout, line, targets).ok(), c.readable) << line;
  }
  float values[kSampleLineValues];
  EXPECT_FALSE(readUsualSampleLine((kTime + kAmplitudes).substr(0, 74), values));
}

// Every mantissa and exponent of the producer's e10.4 shape, both signs, in
// each amplitude column: lines of six mantissas sharing a sign and exponent.
TEST(UsualSampleLine, AgreesWithTheExactConversionOnEveryFourDigitField) {
  int taken = 0;
  int lines = 0;
  char field[16];
  for (const char lead : {'0', '-'})
    for (int exponent = -99; exponent <= 99; ++exponent)
      for (int first = 0; first < 10000; first += 6) {
        std::string line = kTime;
        for (int m = first; m < first + 6; ++m) {
          std::snprintf(field, sizeof field, " %c.%04dE%c%02d", lead, m % 10000,
                        exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
          line += field;
        }
        ++lines;
        taken += fastMatchesExact(line) ? 1 : 0;
        if (HasFailure())
          return;
      }
  // Exponents -33 … +38 give normal floats for every nonzero mantissa: 72 of
  // 199, and the zero mantissa is fine at every exponent.
  EXPECT_GT(taken, lines * 72 / 199 - lines / 100);
}

} // namespace
} // namespace zk
