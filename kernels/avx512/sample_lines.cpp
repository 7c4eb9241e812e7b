#include "kernels/avx512/avx512_kernels.h"

#include "kernels/avx2/lane_words.h"
#include "kernels/avx512/halves.h"
#include "kernels/avx512/rounding_lanes.h"
#include "kernels/avx512/usual_line.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <array>
#include <cstdint>

// Two lines at a time, where two lines ended alike follow each other: their
// fourteen fields fill sixteen 32-bit lanes (0-5 the first line's
// amplitudes, 6-11 the second's, 12 and 13 the times) and are checked,
// gathered and rounded together, by the same rules and the same float
// operations as a line alone (usual_line.cpp). A pair the lanes do not take
// whole goes to the lone line's path, line by line.
ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {

using namespace kernel_shared;

namespace {

template <std::size_t kEndWidth> struct LinePair {
  static constexpr std::size_t kLine = kLineWidth + kEndWidth; // from one line to the next
  static constexpr std::size_t kWidth = 2 * kLine;
  // The pair is loaded in three 64-byte pieces; the last overlaps the second.
  static constexpr std::size_t kLastStart = kWidth - 64;
  static_assert(kLastStart > 64 && kLastStart < 128);
};

// A byte permutation of the three pieces into sixteen lanes of four bytes:
// `low` picks columns below 128 from the first two pieces, `high` the rest
// from the last; a byte in neither mask is zero.
struct PairPermute {
  std::array<unsigned char, 64> low{};
  std::array<unsigned char, 64> high{};
  std::uint64_t lowBytes = 0;
  std::uint64_t highBytes = 0;
};

constexpr int kNoColumn = -1;
constexpr std::size_t kTimeLane = 2 * kAmplitudes;

// The permutation that puts column columns[b] of a pair at byte b.
template <std::size_t kEndWidth>
constexpr PairPermute permuteOfColumns(const std::array<int, 64> &columns) {
  PairPermute permute;
  for (std::size_t byte = 0; byte < 64; ++byte) {
    const int column = columns[byte];
    if (column == kNoColumn)
      continue;
    if (column < 128) {
      permute.low[byte] = static_cast<unsigned char>(column);
      permute.lowBytes |= std::uint64_t{1} << byte;
    } else {
      permute.high[byte] =
          static_cast<unsigned char>(column - static_cast<int>(LinePair<kEndWidth>::kLastStart));
      permute.highBytes |= std::uint64_t{1} << byte;
    }
  }
  return permute;
}

// The pair's lanes, each as the columns of its four bytes: for lanes
// 0-11, `amplitude` of the amplitude's first column; for lanes 12 and 13,
// `time` of the time's first column.
template <std::size_t kEndWidth, typename Amplitude, typename Time>
constexpr PairPermute makePairPermute(Amplitude amplitude, Time time) {
  std::array<int, 64> columns;
  columns.fill(kNoColumn);
  for (std::size_t lane = 0; lane < kTimeLane + 2; ++lane) {
    const std::array<int, 4> laneColumns =
        lane < kTimeLane
            ? amplitude(static_cast<int>(LinePair<kEndWidth>::kLine * (lane / kAmplitudes) +
                                         kFirstAmplitudeStart +
                                         kAmplitudeStride * (lane % kAmplitudes)))
            : time(static_cast<int>(LinePair<kEndWidth>::kLine * (lane - kTimeLane) + kTimeStart));
    for (std::size_t i = 0; i < 4; ++i)
      columns[4 * lane + i] = laneColumns[i];
  }
  return permuteOfColumns<kEndWidth>(columns);
}

// The mantissas' four digits; the times' four after the point.
template <std::size_t kEndWidth>
constexpr PairPermute kDigitPermute = makePairPermute<kEndWidth>(
    [](int f) {
      return std::array<int, 4>{f + 2, f + 3, f + 4, f + 5};
    },
    [](int t) {
      return std::array<int, 4>{t + 4, t + 5, t + 6, t + 7};
    });
// The exponents' two digits, the lead and the exponent's sign; the times'
// three columns before the point.
template <std::size_t kEndWidth>
constexpr PairPermute kLeadPermute = makePairPermute<kEndWidth>(
    [](int f) {
      return std::array<int, 4>{f + 8, f + 9, f, f + 7};
    },
    [](int t) {
      return std::array<int, 4>{t, t + 1, t + 2, kNoColumn};
    });

// The pair's columns of one character each, gathered into one register:
// fixed ones (the points, the marks 'E', the line ends) that must be their
// character, and free ones (the first column and the blank before each
// amplitude) that must not be a line end. With the digits, leads and signs
// checked in the lanes, every column of both lines is checked. Each byte is
// checked against a range: a fixed column's is its character alone, a free
// column's every character but the line end (from the one after it round to
// the one before), a byte of no column's every character.
struct PairSingles {
  PairPermute permute;
  std::array<unsigned char, 64> low{};
  std::array<unsigned char, 64> span{};
};

template <std::size_t kEndWidth> constexpr PairSingles makePairSingles() {
  PairSingles singles;
  singles.span.fill(0xFF);
  std::array<int, 64> columns;
  columns.fill(kNoColumn);
  std::size_t byte = 0;
  const auto add = [&](std::size_t column, char expected) {
    columns[byte] = static_cast<int>(column);
    singles.low[byte] = static_cast<unsigned char>(expected == 0 ? '\n' + 1 : expected);
    singles.span[byte] = expected == 0 ? 0xFE : 0;
    ++byte;
  };
  for (const std::size_t first : {std::size_t{0}, LinePair<kEndWidth>::kLine}) {
    add(first, 0);
    add(first + kTimeStart + 3, '.');
    for (std::size_t k = 0; k < kAmplitudes; ++k) {
      const std::size_t f = first + kFirstAmplitudeStart + kAmplitudeStride * k;
      add(f - 1, 0);
      add(f + 1, '.');
      add(f + 6, 'E');
    }
    if (kEndWidth == 2)
      add(first + kLineWidth, '\r');
    add(first + LinePair<kEndWidth>::kLine - 1, '\n');
  }
  singles.permute = permuteOfColumns<kEndWidth>(columns);
  return singles;
}

template <std::size_t kEndWidth> constexpr PairSingles kPairSingles = makePairSingles<kEndWidth>();

// In the lanes' bytes: the mantissas' and times' digits; the exponents'
// digits, the leads and the exponents' signs.
constexpr std::uint64_t kDigitLaneBytes = (std::uint64_t{1} << (4 * (kTimeLane + 2))) - 1;
constexpr std::uint64_t kExponentDigitBytes = 0x0000333333333333;
constexpr std::uint64_t kLeadBytes = 0x0000444444444444;
constexpr std::uint64_t kExponentSignBytes = 0x0000888888888888;

// A constant of sixteen 32-bit lanes: `amplitude` in lanes 0-11, `time` in 12 and 13.
constexpr std::array<std::uint32_t, 16> pairLanes(std::uint32_t amplitude, std::uint32_t time) {
  std::array<std::uint32_t, 16> lanes{};
  for (std::size_t lane = 0; lane < kTimeLane + 2; ++lane)
    lanes[lane] = lane < kTimeLane ? amplitude : time;
  return lanes;
}
// Weights of the lead lanes' bytes: exponents "xx", times "ddd" before the point.
constexpr auto kLeadWeights = pairLanes(0x0000010A, 0x00010A64);
// What the lead lanes' number is worth in the mantissa: the times' whole part.
constexpr auto kWholeScale = pairLanes(0, 10000);
// The lead lanes' bytes whose '-' makes the value negative, and its exponent.
constexpr auto kMinusSignBytes = pairLanes(0x00FF0000, 0x00FFFFFF);
constexpr auto kMinusExponentBytes = pairLanes(0xFF000000, 0);
constexpr __mmask16 kAmplitudeLanes16 = 0x0FFF;
// In the lead lanes' bytes: the times' three columns, and the two after the first.
constexpr std::uint64_t kTimeLeadBytes = std::uint64_t{0x77} << (4 * kTimeLane);
constexpr std::uint64_t kTimeLeadFollowers = std::uint64_t{0x66} << (4 * kTimeLane);

// The repeated constants come from the AVX2 kernels' words, whose values
// the compiler cannot see: it builds one it knows from a general register,
// in two instructions, at each use inside the pairs' loop, where one it
// cannot know is one broadcast from memory.
__m512i laneWord(std::int32_t word) {
  return _mm512_set1_epi32(word);
}

template <typename Lanes> __m512i loadLanes(const Lanes &lanes) {
  return _mm512_loadu_si512(lanes.data());
}

__m512i permutePair(const PairPermute &permute, __m512i first, __m512i second, __m512i last) {
  const __m512i low = _mm512_maskz_permutex2var_epi8(
      permute.lowBytes, first, _mm512_loadu_si512(permute.low.data()), second);
  return _mm512_mask_permutexvar_epi8(low, permute.highBytes,
                                      _mm512_loadu_si512(permute.high.data()), last);
}

// The sixteen lanes' magnitudes by the double path, eight lanes at a time.
bool roundPairInDoubles(__m512i mantissa, __m512i power, __m512 &magnitudes) {
  __m256 low;
  __m256 high;
  if (!roundInDoubles(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(mantissa)),
                      _mm512_cvtepi32_epi64(_mm512_castsi512_si256(power)), low) ||
      !roundInDoubles(_mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(mantissa, 1)),
                      _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(power, 1)), high))
    return false;
  magnitudes = joined(low, high);
  return true;
}

// The pair's columns by kind: the mantissas' and times' digits (as their
// values), the leads (the exponents' digits, the leads, the exponents' signs
// and the times' columns before the point), and the columns of one
// character each.
struct PairColumns {
  __m512i digitValues;
  __m512i leads;
  __m512i singles;
};

template <std::size_t kEndWidth> PairColumns pairColumns(const unsigned char *columns) {
  const __m512i first = _mm512_loadu_si512(columns);
  const __m512i second = _mm512_loadu_si512(columns + 64);
  const __m512i last = _mm512_loadu_si512(columns + LinePair<kEndWidth>::kLastStart);
  const __m512i digits = permutePair(kDigitPermute<kEndWidth>, first, second, last);
  return {_mm512_maskz_sub_epi8(kDigitLaneBytes, digits, laneWord(avx2::kLaneWords.zeroCharacters)),
          permutePair(kLeadPermute<kEndWidth>, first, second, last),
          permutePair(kPairSingles<kEndWidth>.permute, first, second, last)};
}

__mmask64 minusLeads(const PairColumns &pair) {
  return _mm512_cmpeq_epi8_mask(pair.leads, laneWord(avx2::kLaneWords.minuses));
}

// Whether every column of both lines has the usual shape.
template <std::size_t kEndWidth> bool isUsualPair(const PairColumns &pair) {
  const PairSingles &singles = kPairSingles<kEndWidth>;
  const __m512i zeros = laneWord(avx2::kLaneWords.zeroCharacters);
  const __m512i nines = laneWord(avx2::kLaneWords.nines);
  // The digits' bytes beyond the lanes are zero.
  const __mmask64 wrong =
      _mm512_cmpgt_epu8_mask(pair.digitValues, nines) |
      _mm512_cmpgt_epu8_mask(_mm512_sub_epi8(pair.singles, _mm512_loadu_si512(singles.low.data())),
                             _mm512_loadu_si512(singles.span.data()));
  const __mmask64 blanks = _mm512_cmpeq_epi8_mask(pair.leads, laneWord(avx2::kLaneWords.blanks));
  const __mmask64 minus = minusLeads(pair);
  const __mmask64 signs =
      minus | _mm512_cmpeq_epi8_mask(pair.leads, laneWord(avx2::kLaneWords.pluses));
  const __mmask64 leadZeros = _mm512_cmpeq_epi8_mask(pair.leads, zeros);
  const __mmask64 decimal = _mm512_cmple_epu8_mask(_mm512_sub_epi8(pair.leads, zeros), nines);
  // The exponents' digits and signs, the leads '0' or '-'; the times'
  // columns before the point blanks, then an optional sign, then digits, so
  // that no blank or sign follows anything but a blank.
  const __mmask64 leadsWanted =
      kExponentDigitBytes | kLeadBytes | kExponentSignBytes | kTimeLeadBytes;
  const __mmask64 leadsFound = (decimal & (kExponentDigitBytes | kTimeLeadBytes)) |
                               ((leadZeros | minus) & kLeadBytes) | (signs & kExponentSignBytes) |
                               ((blanks | signs) & kTimeLeadBytes);
  return wrong == 0 && leadsFound == leadsWanted &&
         ((blanks | signs) & ~(blanks << 1) & kTimeLeadFollowers) == 0;
}

// Both lines' values from a pair of the usual shape, when the lanes decide
// them; false, nothing written, otherwise.
bool convertPair(const PairColumns &pair, float *times, float *amplitudeRows) {
  // Two-digit numbers, then the four digits' number; the lead lanes'
  // exponent or whole part by their weights, where blanks and signs count as
  // zeros (the subtraction saturates).
  const __m512i fourDigits =
      _mm512_madd_epi16(_mm512_maddubs_epi16(pair.digitValues, _mm512_set1_epi32(0x010A010A)),
                        _mm512_set1_epi32(0x00010064));
  const __m512i leadNumbers = _mm512_madd_epi16(
      _mm512_maddubs_epi16(_mm512_subs_epu8(pair.leads, laneWord(avx2::kLaneWords.zeroCharacters)),
                           loadLanes(kLeadWeights)),
      _mm512_set1_epi32(0x00010001));
  const __m512i mantissa =
      _mm512_add_epi32(fourDigits, _mm512_madd_epi16(leadNumbers, loadLanes(kWholeScale)));
  const __m512i minusBytes = _mm512_movm_epi8(minusLeads(pair));
  const __mmask16 negative = _mm512_test_epi32_mask(minusBytes, loadLanes(kMinusSignBytes));
  const __mmask16 negativeExponent =
      _mm512_test_epi32_mask(minusBytes, loadLanes(kMinusExponentBytes));
  const __m512i exponent = _mm512_maskz_mov_epi32(kAmplitudeLanes16, leadNumbers);
  const __m512i power = _mm512_sub_epi32(
      _mm512_mask_sub_epi32(exponent, negativeExponent, _mm512_setzero_si512(), exponent),
      laneWord(avx2::kLaneWords.decimals));
  __m512 magnitudes;
  if (!roundInFloats(mantissa, power, magnitudes) &&
      !roundPairInDoubles(mantissa, power, magnitudes))
    return false;
  const __m512 values = _mm512_castsi512_ps(
      _mm512_or_si512(_mm512_castps_si512(magnitudes),
                      _mm512_maskz_set1_epi32(negative, static_cast<int>(kFloatSignBit))));
  _mm512_mask_storeu_ps(amplitudeRows, kAmplitudeLanes16, values);
  _mm_storeu_si64(times, _mm_castps_si128(_mm512_extractf32x4_ps(values, 3)));
  return true;
}

// True with both lines' values when the pair at `columns` (LinePair's width)
// is two usual lines the lanes decide; false, nothing written, otherwise.
template <std::size_t kEndWidth>
bool readPairAvx512(const unsigned char *columns, float *times, float *amplitudeRows) {
  const PairColumns pair = pairColumns<kEndWidth>(columns);
  return isUsualPair<kEndWidth>(pair) && convertPair(pair, times, amplitudeRows);
}

} // namespace

// Pairs as long as they last, then the line they stopped at (or the last of
// an odd number) alone. Flattened: the pairs' reading inlined into the loops
// keeps its constants in registers from one pair to the next.
[[gnu::flatten]] std::size_t readUsualLines(std::string_view text, std::size_t maxLines,
                                            float *times, float *amplitudeRows,
                                            std::size_t &length) {
  return readLinesInPairsWith<readPairAvx512<1>, readPairAvx512<2>, readUsualLine>(
      text, maxLines, times, amplitudeRows, length);
}

} // namespace zk::avx512
ZK_END_TARGET
