// The constants and small steps every target's kernels share: the usual
// sample line's columns and the ranges they are checked against, the line
// loops, the octave arithmetic and the block loop of the exponent lines, the
// rotation's loop and arithmetic, and the runs of the record section's
// columns.
#pragma once

#include "format/number_fields.h"
#include "format/powers_of_ten.h"
#include "format/short_decimal.h"
#include "format/usual_exponent_lines.h"
#include "format/usual_sample_line.h"
#include "kernels/kernel_records.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/run_starts.h"
#include "processing/sample_storage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace zk::kernel_shared {

// ---------------------------------------------------------------------------
// The usual sample line

// Columns of the layout (1x,f8.4,6(1x,e10.4)), from 0.
inline constexpr std::size_t kTimeStart = 1;
inline constexpr std::size_t kFirstAmplitudeStart = 10;
inline constexpr std::size_t kAmplitudeStride = 11;
inline constexpr std::size_t kAmplitudes = 6;
inline constexpr std::size_t kLineWidth = kUsualSampleLineWidth;
inline constexpr int kDecimals = 4;

// Beyond the ranges, columns that allow only the two ends of theirs: their
// offset x from `low` must have (x & odd) ^ ((x >> 1) & pair) zero, which
// leaves 0 and 3 of 0 … 3 (odd = pair = 1) or 0 and 2 of 0 … 2 (odd = 1).
struct ColumnRanges {
  std::array<unsigned char, kLineWidth> low{};
  std::array<unsigned char, kLineWidth> span{};
  std::array<unsigned char, kLineWidth> odd{};
  std::array<unsigned char, kLineWidth> pair{};
};

// The producer's shape: time "sdd.dddd" (the three columns before the point
// are checked one by one), amplitudes "0.ddddE±dd" or "-.ddddE±dd"; skipped
// columns and the time's first three are free.
constexpr ColumnRanges makeColumnRanges() {
  ColumnRanges ranges;
  ranges.span.fill(0xFF);
  const auto set = [&](std::size_t column, char low, char high) {
    ranges.low[column] = static_cast<unsigned char>(low);
    ranges.span[column] = static_cast<unsigned char>(high - low);
  };
  const auto digits = [&](std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i)
      set(i, '0', '9');
  };
  set(kTimeStart + 3, '.', '.');
  digits(kTimeStart + 4, 4);
  for (std::size_t k = 0; k < kAmplitudes; ++k) {
    const std::size_t f = kFirstAmplitudeStart + kAmplitudeStride * k;
    set(f, '-', '0'); // exactly '-' or '0'
    ranges.odd[f] = ranges.pair[f] = 1;
    set(f + 1, '.', '.');
    digits(f + 2, 4);
    set(f + 6, 'E', 'E');
    set(f + 7, '+', '-'); // exactly '+' or '-'
    ranges.odd[f + 7] = 1;
    digits(f + 8, 2);
  }
  return ranges;
}

inline constexpr ColumnRanges kRanges = makeColumnRanges();

// The powers of ten that are floats, padded to sixteen with ones, for the
// kernels that pick them by lane: any lane's pick divides a zero mantissa to
// zero.
inline constexpr auto kPaddedFloatPowers = [] {
  std::array<float, 16> table{};
  table.fill(1.0f);
  for (int k = 0; k <= short_decimal_detail::kMaxExactFloatPower; ++k)
    table[static_cast<std::size_t>(k)] = short_decimal_detail::kFloatPowers[k];
  return table;
}();

// Bytes in memory order, the first the lowest, whatever the machine's byte order.
template <typename Word> Word loadLittle(const unsigned char *p) {
  if constexpr (std::endian::native == std::endian::little) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  Word word = 0;
  for (int i = sizeof(Word) - 1; i >= 0; --i)
    word = static_cast<Word>(word << 8 | p[i]);
  return word;
}

// Four digit columns, the first the most significant, as their number.
inline std::uint32_t fourDigitValue(const unsigned char *p) {
  const std::uint32_t values = loadLittle<std::uint32_t>(p) - 0x30303030u;
  const std::uint32_t pairs = values * 10 + (values >> 8); // bytes 0 and 2: two-digit numbers
  return (pairs & 0xFF) * 100 + (pairs >> 16 & 0xFF);
}

// The time's columns before the point: blanks, an optional sign, digits;
// with the four after it, the time's decimal. False when they are not that.
inline bool scanTime(const unsigned char *p, ShortDecimal &number) {
  int i = 0;
  while (i < 3 && p[i] == ' ')
    ++i;
  number.negative = i < 3 && p[i] == '-';
  if (i < 3 && (p[i] == '-' || p[i] == '+'))
    ++i;
  std::uint32_t whole = 0;
  for (; i < 3; ++i) {
    if (p[i] < '0' || p[i] > '9')
      return false;
    whole = whole * 10 + static_cast<std::uint32_t>(p[i] - '0');
  }
  number.mantissa = whole * 10000 + fourDigitValue(p + 4);
  number.power = -kDecimals;
  return true;
}

// The length, line end included, of the usual line at the start of `text`;
// 0 when the text holds no line of exactly the usual width there.
inline std::size_t usualLineLength(std::string_view text) {
  if (text.size() <= kLineWidth)
    return 0;
  if (text[kLineWidth] == '\n')
    return kLineWidth + 1;
  if (text[kLineWidth] == '\r' && text.size() > kLineWidth + 1 && text[kLineWidth + 1] == '\n')
    return kLineWidth + 2;
  return 0;
}

// True with the line's time and amplitudes when it has the usual shape.
using LineReadFunction = bool (*)(std::string_view, float &, float *);

// The usual lines at the start of `text`, each by `readLine`.
template <LineReadFunction readLine>
std::size_t readLinesWith(std::string_view text, std::size_t maxLines, float *times,
                          float *amplitudeRows, std::size_t &length) {
  std::size_t lines = 0;
  std::size_t taken = 0;
  for (; lines < maxLines; ++lines) {
    // Without substr's check of `taken`, which the lines taken keep within the text.
    const std::string_view rest(text.data() + taken, text.size() - taken);
    const std::size_t lineLength = usualLineLength(rest);
    if (lineLength == 0 ||
        !readLine(rest.substr(0, kLineWidth), times[lines], amplitudeRows + kAmplitudes * lines))
      break;
    taken += lineLength;
  }
  length = taken;
  return lines;
}

// The loops below are built for no target of their own, so a target's steps
// handed to them are inlined only into a kernel entry that is flattened.

// Two lines at `columns`, each of the usual width and ended by `kEndWidth`
// characters: true with both lines' values when the vector kernel takes
// the pair whole; false, nothing written, otherwise.
using PairReadFunction = bool (*)(const unsigned char *columns, float *times, float *amplitudeRows);

// Up to `pairs` pairs from `columns` by `readPair`, as long as it takes them.
template <PairReadFunction readPair, std::size_t kEndWidth>
std::size_t readPairsWith(const unsigned char *columns, std::size_t pairs, float *times,
                          float *amplitudeRows) {
  constexpr std::size_t kPairWidth = 2 * (kLineWidth + kEndWidth);
  std::size_t taken = 0;
  for (; taken < pairs; ++taken)
    if (!readPair(columns + kPairWidth * taken, times + 2 * taken,
                  amplitudeRows + 2 * kAmplitudes * taken))
      break;
  return taken;
}

// The usual lines at the start of `text`: pairs ended alike by `readLfPair`
// ("\n") or `readCrLfPair` ("\r\n") as long as they last, then the line they
// stopped at (or the last of an odd number) alone by `readLine`.
template <PairReadFunction readLfPair, PairReadFunction readCrLfPair, LineReadFunction readLine>
std::size_t readLinesInPairsWith(std::string_view text, std::size_t maxLines, float *times,
                                 float *amplitudeRows, std::size_t &length) {
  std::size_t lines = 0;
  std::size_t taken = 0;
  while (lines < maxLines) {
    const std::string_view rest = text.substr(taken);
    const std::size_t lineLength = usualLineLength(rest);
    if (lineLength == 0)
      break;
    const std::size_t pairs = std::min((maxLines - lines) / 2, rest.size() / (2 * lineLength));
    const auto *columns = reinterpret_cast<const unsigned char *>(rest.data());
    float *const pairTimes = times + lines;
    float *const pairRows = amplitudeRows + kAmplitudes * lines;
    const std::size_t paired =
        lineLength == kLineWidth + 1
            ? readPairsWith<readLfPair, 1>(columns, pairs, pairTimes, pairRows)
            : readPairsWith<readCrLfPair, 2>(columns, pairs, pairTimes, pairRows);
    lines += 2 * paired;
    taken += 2 * lineLength * paired;
    if (lines == maxLines)
      break;
    std::size_t loneLength = 0;
    if (readLinesWith<readLine>(text.substr(taken), 1, times + lines,
                                amplitudeRows + kAmplitudes * lines, loneLength) == 0)
      break;
    ++lines;
    taken += loneLength;
  }
  length = taken;
  return lines;
}

// ---------------------------------------------------------------------------
// The exponent lines

inline constexpr std::size_t kLineSize = kUsualFieldsPerLine * kUsualFieldWidth + 1;

// The decimal exponent E of the smallest value with the biased float
// exponent b, 10^(E-1) ≤ 2^(b-127) < 10^E: floor((b - 127) × log10 2) + 1,
// the product as (k × 1233) >> 12, exact for every |k| < 128 (checked below
// against the wider (k × 78913) >> 18), in 16-bit lanes.
inline constexpr int kLog10Of2In4096ths = 1233;
constexpr int octaveDecimalExponent(int biased) {
  return ((biased - 127) * kLog10Of2In4096ths >> 12) + 1;
}
static_assert([] {
  for (int b = 1; b <= 254; ++b)
    if (octaveDecimalExponent(b) != ((b - 127) * 78913 >> 18) + 1)
      return false;
  return true;
}());

// 10^(4 - E) for every normal biased exponent: it scales the octave's values
// to [1000, 20000); values from 10^E on get a further tenth.
inline constexpr auto kOctaveScales = [] {
  std::array<double, 256> scales{};
  for (int b = 1; b <= 254; ++b)
    scales[static_cast<std::size_t>(b)] =
        kDoublePowers[4 - octaveDecimalExponent(b) - kMinDoublePower];
  return scales;
}();

// The fixed point of the scaled value (below 2^15) with 28 bits after the
// point, as adding 2^24 leaves it in the low bits of a double, and how close
// to a midpoint (in units of 2^-28) a value may lie before the exact
// conversion must decide: the scaled value is off by a few units in the last
// place of a double (under 2^-36) and the fixed point by half a unit more.
inline constexpr double kFixedPointOffset = 0x1p24;
inline constexpr std::int64_t kFixedPointMask = (std::int64_t{1} << 52) - 1;
inline constexpr int kFractionBits = 28;
inline constexpr std::int32_t kFractionMask = (std::int32_t{1} << kFractionBits) - 1;
inline constexpr std::int32_t kMidpointMarginIn2ToMinus28 = 256;

// The same fixed point with 32 bits after the point, as adding 2^20 leaves
// it: the integer in a lane's upper 32 bits (under the exponent's), the
// fraction in its lower 32 bits, so that each is one word of the lane. The
// half added rounds to the nearest integer, so a fraction near 0 or,
// wrapping, near 1 lies near a midpoint; the margin in units of 2^-32, and
// offset by 2^31 with the end of the span it must leave, for a signed
// comparison (SSE2 and AVX2 have no unsigned one).
inline constexpr double kHalfAboveWordFixedPoint = 0x1p20 + 0.5;
inline constexpr std::uint32_t kMidpointMarginIn2ToMinus32 = kMidpointMarginIn2ToMinus28
                                                             << (32 - kFractionBits);
static_assert(kMidpointMarginIn2ToMinus32 == std::uint32_t{1} << 12);
inline constexpr std::uint32_t kMidpointMarginWithSignFlip =
    kMidpointMarginIn2ToMinus32 + 0x80000000u;
inline constexpr std::int32_t kMidpointSpanEnd =
    INT32_MIN + static_cast<std::int32_t>(2 * kMidpointMarginIn2ToMinus32 + 1);

// The octave scales 10^(4 - E) without a gather, which takes longer than all
// the rest of a vector step: 4 - E = 8 a + r (−35 to 41 for the normal
// floats) as the double nearest 10^(8 a), picked from sixteen, times 10^r (r
// from 0 to 7, exact), picked from eight. The product is within an ulp or so
// of kOctaveScales's nearest double, so the scaled value stays off by a few
// units in its last place, far inside the midpoint margin: the digits of
// every decided value are the same.
inline constexpr int kLeastOctavePower = 4 - octaveDecimalExponent(254);
inline constexpr int kGreatestOctavePower = 4 - octaveDecimalExponent(1);
inline constexpr int kLeastEighth = kLeastOctavePower >> 3; // rounded down
static_assert((kGreatestOctavePower >> 3) - kLeastEighth < 16);
inline constexpr auto kEighthPowers = [] {
  std::array<double, 16> powers{};
  powers.fill(1.0);
  for (int a = kLeastEighth; a <= kGreatestOctavePower >> 3; ++a)
    powers[static_cast<std::size_t>(a - kLeastEighth)] = kDoublePowers[8 * a - kMinDoublePower];
  return powers;
}();
inline constexpr std::array<double, 8> kUnitPowers = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// Where value `value` of the lines starts, from the lines' first character.
constexpr std::size_t placeOf(std::size_t value) {
  return value / kUsualFieldsPerLine * kLineSize + value % kUsualFieldsPerLine * kUsualFieldWidth;
}

// The fields of values first … first + count - 1 of `values`, one by one at
// their places in the lines at `text`, and the end of each line they end: a
// vector step's values it declined, in the place of all the step wrote.
inline void placeFieldsOneByOne(const float *values, std::size_t first, std::size_t count,
                                char *text) {
  for (std::size_t value = first; value < first + count; ++value) {
    writeUsualExponentFields({values + value, 1}, text + placeOf(value));
    if ((value + 1) % kUsualFieldsPerLine == 0)
      text[placeOf(value) + kUsualFieldWidth] = '\n';
  }
}

// The line ends of the first `lines` lines at `text`.
inline void endLines(std::size_t lines, char *text) {
  for (std::size_t line = 1; line <= lines; ++line)
    text[line * kLineSize - 1] = '\n';
}

// Values `step` × kStep … of a block's values at `values`, placed in the
// block's lines at `block`; false, nothing written, where the step declines.
using StepPlaceFunction = bool (*)(const float *values, std::size_t step, char *block);

// Whole blocks of `kBlockLines` lines, each `kStep` values a step by
// `placeStep` with the line ends among them (the values of a step it declines
// one by one), and the lines after the last whole block by `writeRest`.
template <std::size_t kBlockLines, std::size_t kStep, StepPlaceFunction placeStep,
          void (*writeRest)(std::span<const float>, char *)>
void writeBlocksWith(std::span<const float> values, char *text) {
  constexpr std::size_t kBlockValues = kBlockLines * kUsualFieldsPerLine;
  static_assert(kBlockValues % kStep == 0);
  std::size_t first = 0;
  for (; first + kBlockValues <= values.size(); first += kBlockValues) {
    const float *const block = values.data() + first;
    for (std::size_t step = 0; step < kBlockValues / kStep; ++step)
      if (!placeStep(block, step, text))
        placeFieldsOneByOne(block, step * kStep, kStep, text);
    text += kBlockLines * kLineSize;
  }
  writeRest(values.subspan(first), text);
}

// ---------------------------------------------------------------------------
// The rotation

// The rows of whole groups of `kGroupRows` from row 1, each combined and
// rotated by `group` (given the group's first value), then the rows after
// them by the portable kernel.
template <std::int32_t kGroupRows, typename Group>
void combineAndRotateInGroups(SampleMatrix &matrix, std::int32_t rows, CosineSine cs, Group group) {
  std::int32_t row = 1;
  for (; row + kGroupRows - 1 <= rows; row += kGroupRows)
    group(&matrix.at(row, 1));
  portable::combineAndRotateFrom(matrix, row, rows, cs);
}

// east = h2 cos + h1 sin and north = h1 cos − h2 sin of the horizontal sums
// h1 and h2, in doubles as the portable kernel forms them, in any target's
// lanes of doubles (by reference: no register type crosses a call of this
// generic function by value).
template <typename Doubles>
void rotateInDoubles(const Doubles &h1, const Doubles &h2, const Doubles &cosine,
                     const Doubles &sine, Doubles &east, Doubles &north) {
  east = h2 * cosine + h1 * sine;
  north = h1 * cosine - h2 * sine;
}

// ---------------------------------------------------------------------------
// The record section's columns

// decimateToColumns by `extremesOf(first sample, count, index of the first)`,
// which gives one run's extremes.
template <typename RunExtremes>
std::size_t decimateWith(std::span<const float> samples, std::span<ColumnExtremes> columns,
                         RunExtremes extremesOf) {
  const std::size_t count = std::min(samples.size(), columns.size());
  RunStarts runs(samples.size(), count);
  for (ColumnExtremes &column : columns.first(count)) {
    const auto length = static_cast<std::int32_t>(runs.next());
    const auto start = static_cast<std::int32_t>(runs.start());
    column = extremesOf(samples.data() + start, length, start);
  }
  return count;
}

} // namespace zk::kernel_shared
