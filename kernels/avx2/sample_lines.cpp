#include "kernels/avx2/avx2_kernels.h"

#include "kernels/avx2/lane_words.h"
#include "kernels/avx2/line_layout.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <cstdint>

// A line's seven fields fill eight 32-bit lanes. AVX2 permutes bytes only
// within each 128-bit half of a register, so the line is loaded as three
// registers whose halves hold two neighbouring amplitudes each (16 columns
// take one whole amplitude), plus its first 16 columns for the time. The
// three are checked against the per-column ranges, the time's columns
// before the point in the general registers; one byte shuffle of each half
// gathers every field's digits, exponent, lead and sign into a 64-bit lane,
// and two multiply-adds make them integers. The fields are rounded in lanes
// as the short conversion does: where every power of ten is a float, by the
// same float operations (for the listing's usual exponents a division by a
// power picked from one register); otherwise in doubles, the mantissa times
// the double nearest 10^power, taken when no float midpoint lies within the
// product's error and the value is a normal float. A line with a field that
// is neither goes to the portable path, which decides it as ever.
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {

using namespace kernel_shared;

namespace {

using namespace line_layout;
namespace lanes = short_decimal_detail;

constexpr std::int32_t kMinPowerIndex = lanes::kMinPower - kMinDoublePower;
constexpr std::int32_t kMaxPowerIndex = lanes::kMaxPower - kMinDoublePower;
constexpr std::int64_t kMidpointLow =
    static_cast<std::int64_t>(lanes::kFloatMidpoint - lanes::kMidpointMarginInDoubleUlps);
constexpr std::int64_t kMidpointSpan = 2 * lanes::kMidpointMarginInDoubleUlps;
constexpr std::int32_t kFloatSignBit = std::int32_t{1} << 31;

__m256i laneWord(std::int32_t word) {
  return _mm256_set1_epi32(word);
}

template <typename Table> __m256i load(const Table &table) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table.data()));
}

__m256i loadSource(const unsigned char *columns, const Source &source) {
  if (source.high == source.low + 16)
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(columns + source.low));
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(columns + source.high),
                             reinterpret_cast<const __m128i *>(columns + source.low));
}

// Nonzero bytes where a column of the source lies outside its range (a line end among them).
__m256i outsideRanges(__m256i bytes, const SourceRanges &ranges) {
  return _mm256_subs_epu8(_mm256_sub_epi8(bytes, load(ranges.low)), load(ranges.span));
}

// A line's three sources and its head.
struct LineColumns {
  __m256i sources[3];
  __m128i head;
};

LineColumns loadLine(const unsigned char *columns) {
  return {{loadSource(columns, kSources[0]), loadSource(columns, kSources[1]),
           loadSource(columns, kSources[2])},
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(columns))};
}

// Nonzero bytes where a column of the line from the time's point on lies
// outside its range or is a line end.
__m256i outsideRanges(const LineColumns &line) {
  return _mm256_or_si256(_mm256_or_si256(outsideRanges(line.sources[0], kSourceRanges[0]),
                                         outsideRanges(line.sources[1], kSourceRanges[1])),
                         outsideRanges(line.sources[2], kSourceRanges[2]));
}

// Whether the line's first column is no line end and the time's columns
// before the point are blanks, then an optional sign, then digits: in the
// general registers, beside the vector work.
bool timeLeadsUsual(const unsigned char *columns) {
  const unsigned pattern = unsigned{kLeadClasses[columns[kTimeStart]]} << 4 |
                           unsigned{kLeadClasses[columns[kTimeStart + 1]]} << 2 |
                           kLeadClasses[columns[kTimeStart + 2]];
  return columns[0] != '\n' && (kUsualTimeLeads >> pattern & 1) != 0;
}

// The lanes' magnitudes when every lane's signed exponent picks one of the
// divisors (or its mantissa is zero): the mantissa divided by 10^-power, as
// the float operations below and the portable path's give it, for the
// listing's usual exponents with one pick from a register.
bool divideInFloats(__m256i mantissa, __m256i divisorIndex, __m256 &magnitudes) {
  const __m256i picked = _mm256_or_si256(
      _mm256_cmpeq_epi32(_mm256_and_si256(divisorIndex, laneWord(kLaneWords.seven)), divisorIndex),
      _mm256_cmpeq_epi32(mantissa, _mm256_setzero_si256()));
  // Unlikely: so that the usual lines' path is laid out with fewer taken branches.
  if (_mm256_movemask_ps(_mm256_castsi256_ps(picked)) != 0xFF) [[unlikely]]
    return false;
  magnitudes =
      _mm256_div_ps(_mm256_cvtepi32_ps(mantissa),
                    _mm256_permutevar8x32_ps(_mm256_loadu_ps(kDivisors.data()), divisorIndex));
  return true;
}

// The lanes' magnitudes as the portable path's float operations give them,
// when every lane's power of ten is a float (or its mantissa zero): the
// mantissa (below 2^24, a float) times or divided by it, one correctly
// rounded operation on exact operands.
bool roundInFloats(__m256i mantissa, __m256i power, __m256 &magnitudes) {
  const __m256i distance = _mm256_abs_epi32(power);
  const __m256i exact =
      _mm256_or_si256(_mm256_cmpgt_epi32(laneWord(kLaneWords.exactPowerLimit), distance),
                      _mm256_cmpeq_epi32(mantissa, _mm256_setzero_si256()));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(exact)) != 0xFF)
    return false;
  // A zero mantissa beyond the table picks one of its entries (never zero).
  const __m256 powers = _mm256_blendv_ps(
      _mm256_permutevar8x32_ps(_mm256_loadu_ps(kPaddedFloatPowers.data()), distance),
      _mm256_permutevar8x32_ps(_mm256_loadu_ps(kPaddedFloatPowers.data() + 8), distance),
      _mm256_castsi256_ps(_mm256_cmpgt_epi32(distance, laneWord(kLaneWords.seven))));
  const __m256 floats = _mm256_cvtepi32_ps(mantissa);
  // The power's sign bit picks the division.
  magnitudes = _mm256_blendv_ps(_mm256_mul_ps(floats, powers), _mm256_div_ps(floats, powers),
                                _mm256_castsi256_ps(power));
  return true;
}

// Four lanes' magnitudes by the short conversion's double path: true when
// every lane is decided.
bool roundInDoubles(__m128i mantissa, __m128i power, __m128 &magnitudes) {
  const __m128i index = _mm_sub_epi32(power, _mm_set1_epi32(kMinDoublePower));
  const __m128i clamped = _mm_min_epi32(_mm_max_epi32(index, _mm_set1_epi32(kMinPowerIndex)),
                                        _mm_set1_epi32(kMaxPowerIndex));
  const __m256d wide =
      _mm256_mul_pd(_mm256_cvtepi32_pd(mantissa), _mm256_i32gather_pd(kDoublePowers, clamped, 8));
  const __m256i below = _mm256_sub_epi64(
      _mm256_and_si256(_mm256_castpd_si256(wide),
                       _mm256_set1_epi64x(static_cast<std::int64_t>(lanes::kBelowFloatPrecision))),
      _mm256_set1_epi64x(kMidpointLow));
  const __m256i near =
      _mm256_and_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(kMidpointSpan + 1), below),
                       _mm256_cmpgt_epi64(below, _mm256_set1_epi64x(-1)));
  const __m256d normal =
      _mm256_and_pd(_mm256_cmp_pd(wide, _mm256_set1_pd(lanes::kMinNormal), _CMP_GE_OQ),
                    _mm256_cmp_pd(wide, _mm256_set1_pd(lanes::kMax), _CMP_LE_OQ));
  const __m256i inRange = _mm256_cvtepi32_epi64(_mm_cmpeq_epi32(index, clamped));
  const __m256i zero = _mm256_cvtepi32_epi64(_mm_cmpeq_epi32(mantissa, _mm_setzero_si128()));
  const __m256i decided = _mm256_or_si256(
      zero, _mm256_andnot_si256(near, _mm256_and_si256(inRange, _mm256_castpd_si256(normal))));
  if (_mm256_movemask_pd(_mm256_castsi256_pd(decided)) != 0xF)
    return false;
  magnitudes = _mm256_cvtpd_ps(wide);
  return true;
}

// The fields' two numbers in each 64-bit lane: bytes 0-3 and 4-7, each by
// its lane's weights, where blanks and signs count as zeros (the
// subtraction saturates).
__m256i fieldNumbers(__m256i fields, __m256i byteWeights, __m256i pairWeights) {
  return _mm256_madd_epi16(
      _mm256_maddubs_epi16(_mm256_subs_epu8(fields, laneWord(kLaneWords.zeroCharacters)),
                           byteWeights),
      pairWeights);
}

// The 32-bit lanes of the rounding from the gathered registers' halves of
// their 64-bit lanes: the lower (`kUpper` false) or the upper.
template <bool kUpper> __m256i laneHalves(__m256i first, __m256i second) {
  constexpr int kPick = kUpper ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), kPick));
}

// A line's fields in the rounding's lanes: the mantissas, the signed
// exponents (the time's zero), the upper bytes' '-', and those bytes with
// the exponents' signs' bit 0 flipped, for the shape's check.
struct LineLanes {
  __m256i mantissa;
  __m256i exponent;
  __m256i minus;
  __m256i flippedLeadsAndSigns;
};

LineLanes lanesOf(const LineColumns &line) {
  const __m256i first =
      _mm256_or_si256(_mm256_shuffle_epi8(line.sources[0], load(kFirstFromSource0)),
                      _mm256_shuffle_epi8(line.sources[1], load(kFirstFromSource1)));
  const __m256i second = _mm256_or_si256(
      _mm256_shuffle_epi8(line.sources[2], load(kSecondFromSource2)),
      _mm256_shuffle_epi8(_mm256_castsi128_si256(line.head), load(kSecondFromHead)));
  const __m256i firstNumbers =
      fieldNumbers(first, load(kFirstByteWeights), load(kFirstPairWeights));
  const __m256i secondNumbers =
      fieldNumbers(second, load(kSecondByteWeights), load(kSecondPairWeights));
  const __m256i lower = laneHalves<false>(firstNumbers, secondNumbers);
  const __m256i upper = laneHalves<true>(firstNumbers, secondNumbers);
  LineLanes lanes;
  // The upper number is the time's whole part (below 1000: a 16-bit lane).
  lanes.mantissa = _mm256_add_epi32(lower, _mm256_madd_epi16(upper, load(kWholeScale)));
  const __m256i upperBytes = laneHalves<true>(first, second);
  lanes.minus = _mm256_cmpeq_epi8(upperBytes, laneWord(kLaneWords.minuses));
  lanes.flippedLeadsAndSigns = _mm256_xor_si256(upperBytes, load(kLeadAndSignFlip));
  // The exponent's sign is the top byte of the upper number's bytes: its
  // '-' makes the lane negative, and the sign's 1 keeps the others.
  lanes.exponent = _mm256_sign_epi32(_mm256_and_si256(upper, load(kExponentLanes)),
                                     _mm256_or_si256(lanes.minus, laneWord(kLaneWords.one)));
  return lanes;
}

bool usualLeadsAndSigns(const LineLanes &lanes) {
  return _mm256_testz_si256(lanes.flippedLeadsAndSigns, load(kLeadAndSignBits));
}

// The line's values, signed, the amplitudes in order and then the time;
// false when the lanes decide neither in floats nor in doubles.
bool valuesOf(const LineLanes &lanes, __m256 &values) {
  static_assert(kDecimals - kFirstDivisorPower == 1);
  __m256 magnitudes;
  if (!divideInFloats(lanes.mantissa, _mm256_sub_epi32(laneWord(kLaneWords.one), lanes.exponent),
                      magnitudes)) {
    const __m256i power = _mm256_sub_epi32(lanes.exponent, laneWord(kLaneWords.decimals));
    if (!roundInFloats(lanes.mantissa, power, magnitudes)) {
      __m128 low;
      __m128 high;
      if (!roundInDoubles(_mm256_castsi256_si128(lanes.mantissa), _mm256_castsi256_si128(power),
                          low) ||
          !roundInDoubles(_mm256_extracti128_si256(lanes.mantissa, 1),
                          _mm256_extracti128_si256(power, 1), high))
        return false;
      magnitudes = _mm256_set_m128(high, low);
    }
  }
  const __m256i signs =
      _mm256_slli_epi32(_mm256_min_epu32(_mm256_and_si256(lanes.minus, load(kMinusSignBytes)),
                                         laneWord(kLaneWords.one)),
                        31);
  static_assert(kFloatSignBit == std::int32_t{1} << 31);
  values = _mm256_permutevar8x32_ps(_mm256_or_ps(magnitudes, _mm256_castsi256_ps(signs)),
                                    load(kStoreOrder));
  return true;
}

void storeValues(__m256 values, float &time, float *amplitudes) {
  const __m128 upperValues = _mm256_extractf128_ps(values, 1);
  _mm_storeu_ps(amplitudes, _mm256_castps256_ps128(values));
  _mm_storel_pi(reinterpret_cast<__m64 *>(amplitudes + 4), upperValues);
  time = _mm_cvtss_f32(_mm_movehl_ps(upperValues, upperValues));
}

bool readLine(std::string_view text, float &time, float *amplitudes) {
  if (text.size() < kLineWidth)
    return false;
  const LineColumns line = loadLine(reinterpret_cast<const unsigned char *>(text.data()));
  const __m256i outside = outsideRanges(line);
  if (!_mm256_testz_si256(outside, outside) ||
      !timeLeadsUsual(reinterpret_cast<const unsigned char *>(text.data())))
    return false;
  const LineLanes lanes = lanesOf(line);
  if (!usualLeadsAndSigns(lanes))
    return false;
  __m256 values;
  if (!valuesOf(lanes, values))
    return portable::readUsualLine(text, time, amplitudes);
  storeValues(values, time, amplitudes);
  return true;
}

// The values of the line at `columns` whose line end is checked elsewhere,
// when its lanes take and decide it; its head's columns before the point
// are left to the caller.
bool valuesOfLine(const unsigned char *columns, __m256 &values) {
  const LineColumns line = loadLine(columns);
  const __m256i outside = outsideRanges(line);
  if (!_mm256_testz_si256(outside, outside))
    return false;
  const LineLanes lanes = lanesOf(line);
  if (!usualLeadsAndSigns(lanes)) [[unlikely]]
    return false;
  return valuesOf(lanes, values);
}

// Two lines ended alike by the same rules as a line alone, one after the
// other, their heads checked together in the two halves of one register; a
// pair that either line's lanes do not take and decide goes to the lone
// line's path, line by line.
template <std::size_t kEndWidth>
bool readPair(const unsigned char *columns, float *times, float *amplitudeRows) {
  constexpr std::size_t kLine = kLineWidth + kEndWidth;
  const unsigned char *const next = columns + kLine;
  if (columns[kLine - 1] != '\n' || next[kLine - 1] != '\n' ||
      (kEndWidth == 2 && (columns[kLineWidth] != '\r' || next[kLineWidth] != '\r')))
    return false;
  __m256 firstValues;
  __m256 secondValues;
  if (!timeLeadsUsual(columns) || !timeLeadsUsual(next) || !valuesOfLine(columns, firstValues) ||
      !valuesOfLine(next, secondValues))
    return false;
  storeValues(firstValues, times[0], amplitudeRows);
  storeValues(secondValues, times[1], amplitudeRows + kAmplitudes);
  return true;
}

} // namespace

// Flattened: the lines' reading inlined into the loops keeps its constants
// in registers from one pair to the next.
[[gnu::flatten]] std::size_t readUsualLines(std::string_view text, std::size_t maxLines,
                                            float *times, float *amplitudeRows,
                                            std::size_t &length) {
  return readLinesInPairsWith<readPair<1>, readPair<2>, readLine>(text, maxLines, times,
                                                                  amplitudeRows, length);
}

} // namespace zk::avx2
ZK_END_TARGET
