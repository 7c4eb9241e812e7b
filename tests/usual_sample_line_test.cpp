#include "format/record_reader.h"
#include "format/usual_sample_line.h"
#include "kernels/portable/portable_kernels.h"
#include "listing/listing_reader.h"
#include "support/exact_fields.h"
#include "support/float_bits.h"
#include "support/kernel_sets.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

bool readUsualSampleLine(std::string_view line, float (&values)[kSampleLineValues]) {
  return portable::readUsualLine(line, values[0], &values[1]);
}

// The line and its line end by `set` alone: 1 with its values when taken.
std::size_t readAlone(const KernelSet &set, const std::string &line,
                      float (&values)[kSampleLineValues]) {
  std::size_t length = 0;
  return set.readUsualLines(line + "\n", 1, &values[0], &values[1], length);
}

// Whether the general record reader reads the line by the sample-line layout.
bool recordReaderReads(const std::string &line) {
  const Layout &layout = kListingLayouts.sampleLine;
  float values[kSampleLineValues];
  std::array<ReadTarget, kSampleLineValues> targets;
  for (std::size_t i = 0; i < targets.size(); ++i)
    targets[i] = &values[i];
  return readRecord(layout, line, targets).ok();
}

// True when the fast path takes the line; then its bits must be those of the
// exact conversion of each field alone, and the record reader must read it.
bool fastMatchesExact(const std::string &line) {
  float fast[kSampleLineValues];
  if (!readUsualSampleLine(line, fast))
    return false;
  EXPECT_TRUE(recordReaderReads(line)) << line;
  float exact[kSampleLineValues];
  exactSampleLineValues(line, exact);
  for (int i = 0; i < kSampleLineValues; ++i)
    EXPECT_EQ(bits(fast[i]), bits(exact[i])) << "value " << i << " of \"" << line << '"';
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
    for (int field = 1; field < kSampleLineValues; ++field) {
      std::string line = kTime + kAmplitudes;
      line.replace(sampleLineField(field).start, 10, amplitude);
      EXPECT_TRUE(fastMatchesExact(line)) << line;
    }
  // Columns beyond the layout are ignored.
  EXPECT_TRUE(fastMatchesExact(kTime + kAmplitudes + " trailing text"));
  float values[kSampleLineValues];
  ASSERT_TRUE(readUsualSampleLine(kTime + " -.0000E+00" + kAmplitudes.substr(11), values));
  EXPECT_EQ(bits(values[1]), bits(-0.0f));
}

// Lines in shapes the fast path leaves to the general reader, which reads
// them or names the field it cannot read.
struct OtherShape {
  int field; // replaced from its first column: 0 the time, 1 to 6 the amplitudes
  const char *text;
  bool readable;

  std::string line() const {
    std::string line = kTime + kAmplitudes;
    line.replace(sampleLineField(field).start, std::string_view(text).size(), text);
    return line;
  }
};

constexpr OtherShape kOtherShapes[] = {
    {0, "1234.567", true},    {0, " 1 2.0000", true},   {0, "  12.345", true},
    {0, "- 1.0000", true},    {0, "  1.2E+1", true},    {1, "1.2345E+02", true},
    {1, "0.12 4E+02", true},  {1, "0.1234+002", true},  {1, "0.12345678", true},
    {1, "  .1234E+2", true},  {1, "0.1234e-03", true},  {1, "0.1234D+05", true},
    {2, "0.1234E-45", true},  {2, "0.3403E+39", true},  {5, "0.1234E+0 ", true},
    {6, "   1.25   ", true},  {1, " .1234E+02", true},  {1, "+.1234E+02", true},
    {3, "/.1234E+02", false}, {3, "..1234E+02", false}, {3, "0.1234E,02", false},
    {4, "*.1234E+02", false}, {4, "0.1234E*02", false}, {4, "0,1234E+02", false},
    {0, "  0.00x0", false},
};

TEST(UsualSampleLine, LeavesOtherShapesToTheGeneralReader) {
  for (const OtherShape &c : kOtherShapes) {
    const std::string line = c.line();
    float values[kSampleLineValues];
    EXPECT_FALSE(readUsualSampleLine(line, values)) << line;
    EXPECT_EQ(recordReaderReads(line), c.readable) << line;
  }
  float values[kSampleLineValues];
  const FieldColumns last = sampleLineField(kSampleLineValues - 1);
  EXPECT_FALSE(
      readUsualSampleLine((kTime + kAmplitudes).substr(0, last.start + last.width - 1), values));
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

// `lines` as the reader's text, each ended by "\r\n" where `endsWithReturn`
// says so for it and by "\n" otherwise, read by `set` and by the portable
// kernels from the first line on, then from each line after the one a read
// stopped at: the same lines taken, the same lengths and bits. The limit on
// lines cycles through small odd and even ones and all, so that reads start
// and stop within and between pairs.
void expectBatchesAgree(const KernelSet &set, const std::vector<std::string> &lines,
                        const std::function<bool(std::size_t)> &endsWithReturn) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (endsWithReturn(i) ? "\r\n" : "\n");
  constexpr std::size_t kRow = kSampleLineValues - 1;
  std::vector<float> times[2] = {std::vector<float>(lines.size()),
                                 std::vector<float>(lines.size())};
  std::vector<float> rows[2] = {std::vector<float>(kRow * lines.size()),
                                std::vector<float>(kRow * lines.size())};
  const std::size_t limits[] = {lines.size(), 1, 2, 3, 5, 8, lines.size()};
  std::size_t read = 0;
  for (std::size_t offset = 0, limit = 0; offset < text.size(); ++limit) {
    const std::string_view rest = std::string_view(text).substr(offset);
    const std::size_t maxLines = limits[limit % std::size(limits)];
    std::size_t taken[2];
    std::size_t length[2];
    for (const int i : {0, 1}) {
      taken[i] = (i == 0 ? portableKernels() : set)
                     .readUsualLines(rest, maxLines, times[i].data(), rows[i].data(), length[i]);
    }
    ASSERT_EQ(taken[1], taken[0]) << "from character " << offset;
    ASSERT_EQ(length[1], length[0]) << "from character " << offset;
    for (std::size_t line = 0; line < taken[0]; ++line) {
      ASSERT_EQ(bits(times[1][line]), bits(times[0][line])) << "line " << read + line;
      for (std::size_t k = 0; k < kRow; ++k)
        ASSERT_EQ(bits(rows[1][kRow * line + k]), bits(rows[0][kRow * line + k]))
            << "line " << read + line << " amplitude " << k;
    }
    offset += length[0];
    read += taken[0];
    if (taken[0] < maxLines) { // the line it stopped at
      offset = std::min(text.size(), text.find('\n', offset) + 1);
      ++read;
    }
  }
}

// Each vector kernel the processor offers against the portable one: the same
// lines taken, the same bits, line by line and read from the text together.
// Every four-digit field of the producer's shape at every exponent, both
// signs, in each column; lines mixing signs, exponents and times at random,
// some with a column changed, ended by "\n", "\r\n" or either; and the
// shapes that go to the general reader among them.
TEST(UsualSampleLine, VectorKernelsGiveThePortableBits) {
  const auto agrees = [](const KernelSet &set, const std::string &line) {
    float portable[kSampleLineValues];
    float vector[kSampleLineValues];
    const bool portableTakes = readAlone(portableKernels(), line, portable) == 1;
    const bool vectorTakes = readAlone(set, line, vector) == 1;
    EXPECT_EQ(vectorTakes, portableTakes) << line;
    if (!portableTakes || !vectorTakes)
      return portableTakes == vectorTakes;
    for (int i = 0; i < kSampleLineValues; ++i)
      if (bits(vector[i]) != bits(portable[i])) {
        ADD_FAILURE() << "value " << i << " of \"" << line << '"';
        return false;
      }
    return true;
  };
  const auto field = [](char lead, int mantissa, int exponent) {
    char text[32];
    std::snprintf(text, sizeof text, " %c.%04dE%c%02d", lead, mantissa, exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    return std::string(text);
  };
  for (const KernelSet *set : vectorKernelSets()) {
    std::vector<std::string> swept;
    for (const char lead : {'0', '-'})
      for (int exponent = -99; exponent <= 99; ++exponent)
        for (int first = 0; first < 10000; first += 6) {
          std::string line = kTime;
          for (int m = first; m < first + 6; ++m)
            line += field(lead, m % 10000, exponent);
          if (!agrees(*set, line))
            return;
          swept.push_back(std::move(line));
        }
    expectBatchesAgree(*set, swept, [](std::size_t) { return false; });
    std::mt19937 random(5);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    char time[32];
    std::vector<std::string> mixed;
    for (int i = 0; i < 200000; ++i) {
      const int whole = pick(0, 2) == 0 ? pick(0, 999) : pick(0, 99);
      std::snprintf(time, sizeof time, "%4s%d.%04d", pick(0, 1) ? "-" : "", whole, pick(0, 9999));
      std::string line = std::string(time).substr(std::string(time).size() - 9);
      for (int k = 0; k < 6; ++k)
        line += field(pick(0, 1) ? '-' : '0', pick(0, 3) == 0 ? 0 : pick(0, 9999),
                      pick(0, 1) ? pick(-12, 4) : pick(-99, 99));
      if (!agrees(*set, line))
        return;
      // Now and then a column of another kind, which the fast path declines or takes.
      if (pick(0, 40) == 0)
        line[static_cast<std::size_t>(pick(0, 74))] = " +-.0E\n\rx"[pick(0, 9)];
      mixed.push_back(std::move(line));
    }
    for (const OtherShape &shape : kOtherShapes) {
      agrees(*set, shape.line());
      mixed.insert(mixed.begin() + pick(0, static_cast<int>(mixed.size())), shape.line());
    }
    expectBatchesAgree(*set, mixed, [](std::size_t) { return false; });
    expectBatchesAgree(*set, mixed, [](std::size_t) { return true; });
    expectBatchesAgree(*set, mixed, [](std::size_t i) { return i % 7 == 3 || i % 11 == 0; });
    // A line end in a free column: the skipped first, the time's, before an amplitude.
    for (const std::size_t column : {0, 2, 9, 64}) {
      std::string line = kTime + kAmplitudes;
      line[column] = '\n';
      agrees(*set, line);
    }
  }
}

// The time's three columns before the point in every arrangement of blanks,
// signs, digits and another character: the fast path takes exactly those of
// the shape blanks, an optional sign, digits, with the exact bits.
TEST(UsualSampleLine, TakesTheTimesLeadingColumnsOfTheUsualShapeOnly) {
  const std::string alphabet = " +-0123456789x";
  const auto usualShape = [](const std::string &columns) {
    std::size_t i = 0;
    while (i < 3 && columns[i] == ' ')
      ++i;
    if (i < 3 && (columns[i] == '+' || columns[i] == '-'))
      ++i;
    while (i < 3 && columns[i] >= '0' && columns[i] <= '9')
      ++i;
    return i == 3;
  };
  for (const char a : alphabet)
    for (const char b : alphabet)
      for (const char c : alphabet) {
        const std::string columns{a, b, c};
        const std::string line = " " + columns + ".0625" + kAmplitudes;
        const bool usual = usualShape(columns);
        if (usual) {
          EXPECT_TRUE(fastMatchesExact(line)) << line;
        }
        // Alone, and as the first and the second of two lines read together.
        const std::string other = kTime + kAmplitudes + "\n";
        for (const KernelSet *set : everyKernelSet()) {
          float values[kSampleLineValues];
          EXPECT_EQ(readAlone(*set, line, values), usual ? 1u : 0u) << line;
          float times[2];
          float rows[2 * (kSampleLineValues - 1)];
          std::size_t length = 0;
          EXPECT_EQ(set->readUsualLines(line + "\n" + other, 2, times, rows, length),
                    usual ? 2u : 0u)
              << line;
          EXPECT_EQ(set->readUsualLines(other + line + "\n", 2, times, rows, length),
                    usual ? 2u : 1u)
              << line;
          if (usual) {
            EXPECT_EQ(bits(times[1]), bits(values[0])) << line;
          }
        }
      }
}

// Straight from the reader's text, by every kernel set: only lines of exactly the
// usual width, ended by "\n" or "\r\n", are taken, up to the first that is
// not (or that the text does not hold whole) and never more than asked for;
// a line end in a free column never makes a shorter line pass.
TEST(UsualSampleLine, TakesOnlyWholeUsualLinesFromTheReadersText) {
  const std::string usual = kTime + kAmplitudes;
  const auto withLineEndAt = [&](std::size_t column) {
    std::string text = usual + "\n";
    text[column] = '\n';
    return text;
  };
  struct Case {
    std::string text;
    std::size_t maxLines;
    std::size_t lines; // taken
    std::size_t length;
  };
  const Case cases[] = {
      {usual + "\n" + usual + "\n", 5, 2, 152},
      {usual + "\n" + usual + "\n", 1, 1, 76}, // no more than asked for
      {usual + "\n" + usual + "\n", 0, 0, 0},
      {usual + "\r\n" + usual + "\n", 5, 2, 153},
      {usual + "\n" + usual, 5, 1, 76},        // the second's line end not yet in the text
      {usual + "\n" + usual + "\r", 5, 1, 76}, // nor here
      {usual + "\n" + usual + " \n" + usual + "\n", 5, 1, 76}, // longer: the rest is left
      {usual + "\r\n" + usual + "x\n" + usual + "\r\n", 5, 1, 77},
      {usual + "\r\n" + usual + "\n" + usual + "\n", 5, 3, 229}, // ended otherwise
      {usual + "\r\n", 5, 1, 77},
      {usual + "\n", 5, 1, 76},
      {usual, 5, 0, 0},
      {usual + "\rx", 5, 0, 0},                // a lone "\r" is no line end
      {usual.substr(0, 74) + "\r\n", 5, 0, 0}, // shorter
      {withLineEndAt(0), 5, 0, 0},             // the skipped first column
      {withLineEndAt(9), 5, 0, 0},             // the blank before an amplitude
      {withLineEndAt(2), 5, 0, 0},             // within the time's free columns
      {"", 5, 0, 0},
  };
  float whole[kSampleLineValues];
  ASSERT_TRUE(readUsualSampleLine(usual, whole));
  for (const KernelSet *set : everyKernelSet()) {
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.text) + " by the " + set->name + " kernels");
      float times[3];
      constexpr std::size_t kRow = kSampleLineValues - 1; // the amplitudes of a line
      float amplitudes[3 * kRow];
      std::size_t length = 99;
      EXPECT_EQ(set->readUsualLines(c.text, c.maxLines, times, amplitudes, length), c.lines);
      EXPECT_EQ(length, c.length);
      for (std::size_t line = 0; line < c.lines; ++line) {
        EXPECT_EQ(bits(times[line]), bits(whole[0]));
        for (int i = 1; i < kSampleLineValues; ++i)
          EXPECT_EQ(bits(amplitudes[kRow * line + i - 1]), bits(whole[i])) << line << ' ' << i;
      }
    }
  }
}

} // namespace
} // namespace zk
