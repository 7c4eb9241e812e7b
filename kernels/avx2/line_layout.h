// Where the AVX2 reader finds a usual line's fields: the registers it loads
// the line into, the byte shuffles that gather each field into a 64-bit lane,
// the per-column ranges of each register, the weights that make the fields'
// digits numbers and the per-lane constants of the rounding, all built at
// compile time from the line's columns.
#pragma once

#include "kernels/shared.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zk::avx2::line_layout {

using namespace kernel_shared;

inline constexpr int kNoColumn = -1;
inline constexpr int kTimeField = static_cast<int>(kAmplitudes);
inline constexpr int kNoField = kTimeField + 1;
inline constexpr unsigned char kZeroByte = 0x80; // a shuffle index that gives zero

// The columns of a field's eight bytes in its 64-bit lane: an amplitude's
// "ddddxxls" (the mantissa's four digits, the exponent's two, the lead and
// the exponent's sign), the time's four digits after the point and three
// before it.
constexpr std::array<int, 8> fieldColumns(int field) {
  if (field == kTimeField) {
    constexpr int t = kTimeStart;
    return {t + 4, t + 5, t + 6, t + 7, t, t + 1, t + 2, kNoColumn};
  }
  const int f = static_cast<int>(kFirstAmplitudeStart + kAmplitudeStride * field);
  return {f + 2, f + 3, f + 4, f + 5, f + 8, f + 9, f, f + 7};
}

// The two gathered registers, by the field of each 64-bit lane; the 32-bit
// lanes of the rounding then hold fields 0 2 4 time 1 3 5 and none.
inline constexpr std::array<int, 4> kFirstFields = {0, 2, 1, 3};
inline constexpr std::array<int, 4> kSecondFields = {4, kTimeField, 5, kNoField};
inline constexpr std::array<int, 8> kLaneFields = {0, 2, 4, kTimeField, 1, 3, 5, kNoField};

// A loaded register: the first columns of its two halves. Source k holds
// amplitudes 2k and 2k + 1; the head holds the time in its low half.
struct Source {
  std::size_t low;
  std::size_t high;
  std::array<int, 2> fields;
};

constexpr Source amplitudeSource(std::size_t k) {
  const std::size_t low = kFirstAmplitudeStart + kAmplitudeStride * 2 * k - 6;
  return {low,
          std::min(low + 16, kLineWidth - 16),
          {static_cast<int>(2 * k), static_cast<int>(2 * k + 1)}};
}
inline constexpr Source kSources[3] = {amplitudeSource(0), amplitudeSource(1), amplitudeSource(2)};
inline constexpr Source kHead = {0, 0, {kTimeField, kNoField}};
// The first two sources are 32 columns each in a row, one load each; the
// last ends with the line, its halves overlapping.
static_assert(kSources[0].low + 16 == kSources[0].high && kSources[1].low + 16 == kSources[1].high);
static_assert(kSources[2].high + 16 == kLineWidth);

// The shuffle that puts the fields of `source` into their lanes of a
// register laid out as `fields`; the other bytes become zero.
constexpr std::array<unsigned char, 32> gatherFrom(const Source &source,
                                                   const std::array<int, 4> &fields) {
  std::array<unsigned char, 32> index{};
  index.fill(kZeroByte);
  for (std::size_t lane = 0; lane < 4; ++lane) {
    const std::size_t half = lane / 2;
    if (fields[lane] == kNoField || fields[lane] != source.fields[half])
      continue;
    const std::array<int, 8> columns = fieldColumns(fields[lane]);
    const int start = static_cast<int>(half == 0 ? source.low : source.high);
    for (std::size_t i = 0; i < 8; ++i)
      if (columns[i] != kNoColumn) {
        if (columns[i] < start || columns[i] >= start + 16)
          throw "a field outside its source's half";
        index[8 * lane + i] = static_cast<unsigned char>(columns[i] - start);
      }
  }
  return index;
}

inline constexpr auto kFirstFromSource0 = gatherFrom(kSources[0], kFirstFields);
inline constexpr auto kFirstFromSource1 = gatherFrom(kSources[1], kFirstFields);
inline constexpr auto kSecondFromSource2 = gatherFrom(kSources[2], kSecondFields);
inline constexpr auto kSecondFromHead = gatherFrom(kHead, kSecondFields);

// The per-column ranges of a source's two halves. The leads and the
// exponents' signs, whose ranges hold more than their two characters, are
// checked in the lanes. A free column's range is every character but the
// line end, from the one after it round to the one before, so that the
// range check alone finds a line end there (no other range holds one).
struct SourceRanges {
  std::array<unsigned char, 32> low{};
  std::array<unsigned char, 32> span{};
};

constexpr SourceRanges rangesOf(const Source &source) {
  SourceRanges ranges;
  for (std::size_t b = 0; b < 32; ++b) {
    const std::size_t column = (b < 16 ? source.low : source.high - 16) + b;
    const bool free = kRanges.span[column] == 0xFF;
    ranges.low[b] = free ? '\n' + 1 : kRanges.low[column];
    ranges.span[b] = free ? 0xFE : kRanges.span[column];
    if (!free && static_cast<unsigned char>('\n' - ranges.low[b]) <= ranges.span[b])
      throw "a column's range that holds the line end";
  }
  return ranges;
}
inline constexpr SourceRanges kSourceRanges[3] = {rangesOf(kSources[0]), rangesOf(kSources[1]),
                                                  rangesOf(kSources[2])};
// The sources cover every column from the time's point on; the head's
// columns before it are checked as the time's.
static_assert(kSources[0].low == kTimeStart + 3);

// Byte weights of a 64-bit lane for the first multiply-add (two-digit
// numbers), 16-bit weights for the second: an amplitude's mantissa and
// exponent, the time's digits after and before the point.
inline constexpr std::array<std::int8_t, 8> kAmplitudeByteWeights = {10, 1, 10, 1, 10, 1, 0, 0};
inline constexpr std::array<std::int8_t, 8> kTimeByteWeights = {10, 1, 10, 1, 10, 1, 1, 0};
inline constexpr std::array<std::int16_t, 4> kAmplitudePairWeights = {100, 1, 1, 0};
inline constexpr std::array<std::int16_t, 4> kTimePairWeights = {100, 1, 10, 1};

template <typename Weight, std::size_t kPerLane>
constexpr std::array<Weight, 4 * kPerLane> weightsOf(const std::array<int, 4> &fields,
                                                     const std::array<Weight, kPerLane> &amplitude,
                                                     const std::array<Weight, kPerLane> &time) {
  std::array<Weight, 4 * kPerLane> weights{};
  for (std::size_t lane = 0; lane < 4; ++lane)
    for (std::size_t i = 0; i < kPerLane; ++i)
      weights[kPerLane * lane + i] = fields[lane] == kTimeField  ? time[i]
                                     : fields[lane] < kTimeField ? amplitude[i]
                                                                 : Weight{0};
  return weights;
}

inline constexpr auto kFirstByteWeights =
    weightsOf(kFirstFields, kAmplitudeByteWeights, kTimeByteWeights);
inline constexpr auto kSecondByteWeights =
    weightsOf(kSecondFields, kAmplitudeByteWeights, kTimeByteWeights);
inline constexpr auto kFirstPairWeights =
    weightsOf(kFirstFields, kAmplitudePairWeights, kTimePairWeights);
inline constexpr auto kSecondPairWeights =
    weightsOf(kSecondFields, kAmplitudePairWeights, kTimePairWeights);

// Per 32-bit lane of the rounding: what the upper number (bytes 4-7 of the
// field) is worth in the mantissa (the time's whole part), which of its
// bytes make the value negative when '-', and which are the exponent.
template <typename Value> constexpr std::array<Value, 8> perLane(Value amplitude, Value time) {
  std::array<Value, 8> values{};
  for (std::size_t lane = 0; lane < 8; ++lane)
    values[lane] = kLaneFields[lane] == kTimeField  ? time
                   : kLaneFields[lane] < kTimeField ? amplitude
                                                    : Value{0};
  return values;
}
inline constexpr auto kWholeScale = perLane<std::uint32_t>(0, 10000);
inline constexpr auto kMinusSignBytes = perLane<std::uint32_t>(0x00FF0000, 0x00FFFFFF);
inline constexpr auto kExponentLanes = perLane<std::uint32_t>(0xFFFFFFFF, 0);
// An amplitude's lead is '0' or '-', its exponent's sign '+' or '-'. The
// column ranges leave '-' to '0' for the lead, of which '.' and '/' have
// bit 1 set, and '+' to '-' for the sign, of which ',' has bit 0 clear: the
// bits that must be clear once the sign's bit 0 is flipped.
inline constexpr auto kLeadAndSignFlip = perLane<std::uint32_t>(0x01000000, 0);
inline constexpr auto kLeadAndSignBits = perLane<std::uint32_t>(0x01020000, 0);
static_assert(kRanges.low[kFirstAmplitudeStart] == '-' && kRanges.span[kFirstAmplitudeStart] == 3);
static_assert(kRanges.low[kFirstAmplitudeStart + 7] == '+' &&
              kRanges.span[kFirstAmplitudeStart + 7] == 2);
static_assert(((('-' | '0') & 0x02) == 0) && ('.' & '/' & 0x02) != 0);
static_assert(('+' & '-' & 0x01) != 0 && (',' & 0x01) == 0);
// From the rounding's lanes to the amplitudes in order, then the time.
inline constexpr auto kStoreOrder = [] {
  std::array<std::int32_t, 8> order{};
  for (std::size_t lane = 0; lane < 8; ++lane)
    order[static_cast<std::size_t>(kLaneFields[lane])] = static_cast<std::int32_t>(lane);
  return order;
}();

// The divisors 10^3 … 10^10 of the mantissas, picked by 1 − e for the
// signed exponents e from −6 to +1, the listing's usual ones, where the
// power of ten, e − 4, is a negative one that is a float.
inline constexpr int kFirstDivisorPower = 3;
inline constexpr auto kDivisors = [] {
  std::array<float, 8> divisors{};
  for (std::size_t i = 0; i < divisors.size(); ++i)
    divisors[i] = short_decimal_detail::kFloatPowers[kFirstDivisorPower + i];
  return divisors;
}();
static_assert(kFirstDivisorPower + 7 == short_decimal_detail::kMaxExactFloatPower);

// The time's three columns before the point, by kind: each column a class
// of two bits (blank, sign, digit, other), the first column's the highest,
// and the patterns of blanks, then an optional sign, then digits.
enum LeadClass : unsigned { kBlank, kSign, kDigit, kOther };
inline constexpr auto kLeadClasses = [] {
  std::array<unsigned char, 256> classes{};
  classes.fill(kOther);
  classes[' '] = kBlank;
  classes['+'] = classes['-'] = kSign;
  for (char digit = '0'; digit <= '9'; ++digit)
    classes[static_cast<unsigned char>(digit)] = kDigit;
  return classes;
}();
inline constexpr std::uint64_t kUsualTimeLeads = [] {
  std::uint64_t patterns = 0;
  for (unsigned pattern = 0; pattern < 64; ++pattern) {
    const unsigned columns[3] = {pattern >> 4, pattern >> 2 & 3, pattern & 3};
    std::size_t i = 0;
    while (i < 3 && columns[i] == kBlank)
      ++i;
    if (i < 3 && columns[i] == kSign)
      ++i;
    while (i < 3 && columns[i] == kDigit)
      ++i;
    if (i == 3)
      patterns |= std::uint64_t{1} << pattern;
  }
  return patterns;
}();

} // namespace zk::avx2::line_layout
