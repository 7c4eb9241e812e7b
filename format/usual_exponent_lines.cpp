#include "format/usual_exponent_lines.h"

#include "format/number_fields.h"
#include "format/powers_of_ten.h"
#include "format/usual_exponent_scaling.h"
#include "format/vector_target.h"
#include "kernels/avx2/text_kernels_avx2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk {
namespace {

using namespace exponent_lines;

// One line of `count` (1 to 5) fields and its end; returns what follows it.
char *placeLinePortably(const float *values, std::size_t count, char *text) {
  writeUsualExponentFields({values, count}, text);
  text += count * kUsualFieldWidth;
  *text++ = '\n';
  return text;
}

#if defined(__SSE2__)

// Four e10.4 fields, of values[i] at fields[i]; false (nothing written) when
// one of the values is zero, subnormal or not finite, or lies near a rounding
// midpoint of its fourth digit: those take the field-by-field path.
bool placeFourFields(const float *values, char *const (&fields)[4]) {
  const __m128 x = _mm_loadu_ps(values);
  const __m128i bits = _mm_castps_si128(x);
  const __m128i biased = _mm_srli_epi32(_mm_slli_epi32(bits, 1), 24);
  const __m128i unusual = _mm_or_si128(_mm_cmpeq_epi32(biased, _mm_setzero_si128()),
                                       _mm_cmpeq_epi32(biased, _mm_set1_epi32(255)));
  if (_mm_movemask_epi8(unusual) != 0)
    return false;

  // Each magnitude times its octave's scale, in doubles: exact enough that
  // only values near a midpoint can round otherwise than the exact value.
  const auto scaleOf = [](int biasedExponent) {
    return &kOctaveScales[static_cast<std::size_t>(biasedExponent)];
  };
  const __m128d scales01 = _mm_loadh_pd(_mm_load_sd(scaleOf(_mm_extract_epi16(biased, 0))),
                                        scaleOf(_mm_extract_epi16(biased, 2)));
  const __m128d scales23 = _mm_loadh_pd(_mm_load_sd(scaleOf(_mm_extract_epi16(biased, 4))),
                                        scaleOf(_mm_extract_epi16(biased, 6)));
  const __m128 magnitudes = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  const __m128d lower01 = _mm_mul_pd(_mm_cvtps_pd(magnitudes), scales01);
  const __m128d lower23 = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(magnitudes, magnitudes)), scales23);
  // From 10^4 on the value is in the octave's second decade: times 0.1,
  // chosen by a mask (1.0 with the bits that turn it into 0.1 flipped).
  const __m128d tenThousand = _mm_set1_pd(10000.0);
  const __m128d next01 = _mm_cmpge_pd(lower01, tenThousand);
  const __m128d next23 = _mm_cmpge_pd(lower23, tenThousand);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d toTenth = _mm_xor_pd(one, _mm_set1_pd(0.1));
  const __m128d scaled01 = _mm_mul_pd(lower01, _mm_xor_pd(one, _mm_and_pd(next01, toTenth)));
  const __m128d scaled23 = _mm_mul_pd(lower23, _mm_xor_pd(one, _mm_and_pd(next23, toTenth)));

  // Rounded to the nearest integer in fixed point: plus one half, then the
  // integer above the point and the fraction below it.
  const __m128d offset = _mm_set1_pd(kFixedPointOffset);
  const __m128i fixedMask = _mm_set1_epi64x(kFixedPointMask);
  const __m128i half = _mm_set1_epi64x(std::int64_t{1} << (kFractionBits - 1));
  const __m128i fixed01 =
      _mm_add_epi64(_mm_and_si128(_mm_castpd_si128(_mm_add_pd(scaled01, offset)), fixedMask), half);
  const __m128i fixed23 =
      _mm_add_epi64(_mm_and_si128(_mm_castpd_si128(_mm_add_pd(scaled23, offset)), fixedMask), half);
  // The low halves of the four 64-bit lanes, side by side.
  const auto lowHalves = [](__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  // A fraction (after the half) near 0 or, wrapping, near 1 lies near a midpoint.
  const __m128i fractionMask = _mm_set1_epi32(kFractionMask);
  const __m128i margin = _mm_set1_epi32(kMidpointMarginIn2ToMinus28);
  const __m128i shifted =
      _mm_and_si128(_mm_add_epi32(_mm_and_si128(lowHalves(fixed01, fixed23), fractionMask), margin),
                    fractionMask);
  const __m128i decided = _mm_cmpgt_epi32(shifted, _mm_add_epi32(margin, margin));
  if (_mm_movemask_ps(_mm_castsi128_ps(decided)) != 0xF)
    return false;
  __m128i digits = lowHalves(_mm_srli_epi64(fixed01, kFractionBits),
                             _mm_srli_epi64(fixed23, kFractionBits)); // 1000 … 10000

  // The exponent: the octave's, one more in its second decade, one more
  // where rounding carried (9.9995 → 0.1000E+02).
  const __m128i nextDecade = lowHalves(_mm_castpd_si128(next01), _mm_castpd_si128(next23));
  const __m128i carried = _mm_cmpeq_epi32(digits, _mm_set1_epi32(10000));
  digits = _mm_add_epi32(digits, _mm_and_si128(carried, _mm_set1_epi32(1000 - 10000)));
  const __m128i octave =
      _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(biased, _mm_set1_epi32(127)),
                                                  _mm_set1_epi32(kLog10Of2In4096ths)),
                                   12),
                    _mm_set1_epi32(1));
  const __m128i exponent = _mm_sub_epi32(_mm_sub_epi32(octave, nextDecade), carried);

  // Two digits a 16-bit lane: x / 100 = (x × 5243) >> 19 below 43699 and
  // x / 10 = (x × 6592) >> 16 below 100, from the high half of the product.
  const auto tensAndOnes = [](__m128i pairs) { // each 16-bit lane below 100
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6592));
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    return _mm_or_si128(tens, _mm_slli_epi16(ones, 8)); // tens first in memory
  };
  const __m128i high = _mm_srli_epi16(_mm_mulhi_epu16(digits, _mm_set1_epi16(5243)), 3);
  const __m128i low = _mm_sub_epi16(digits, _mm_mullo_epi16(high, _mm_set1_epi16(100)));
  const __m128i digitText =
      _mm_add_epi8(tensAndOnes(_mm_or_si128(high, _mm_slli_epi32(low, 16))), _mm_set1_epi8('0'));
  // "E+dd" or "E-dd": the magnitude's two digits in the upper 16 bits.
  const __m128i negative = _mm_srai_epi32(exponent, 31);
  const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(exponent, negative), negative);
  const __m128i exponentText =
      _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(0x30302B45),                       // "E+00"
                                  _mm_and_si128(negative, _mm_set1_epi32(0x0200))), // '+' → '-'
                    _mm_slli_epi32(tensAndOnes(magnitude), 16));

  // Per field: "0." or "-.", then the digits and the exponent, eight bytes.
  const __m128i first = _mm_unpacklo_epi32(digitText, exponentText);
  const __m128i second = _mm_unpackhi_epi32(digitText, exponentText);
  // (_mm_storel_epi64 stores unaligned; _mm_storeh_pd would need a double's alignment.)
  const auto store = [](char *field, __m128i bytes) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(field + 2), bytes);
  };
  store(fields[0], first);
  store(fields[1], _mm_srli_si128(first, 8));
  store(fields[2], second);
  store(fields[3], _mm_srli_si128(second, 8));
  const int signs = _mm_movemask_ps(x);
  for (int i = 0; i < 4; ++i) {
    fields[i][0] = (signs >> i & 1) != 0 ? '-' : '0';
    fields[i][1] = '.';
  }
  return true;
}

constexpr std::size_t kBlockLines = 4;
constexpr std::size_t kBlockValues = kBlockLines * kUsualFieldsPerLine; // five steps of four

// Four whole lines: values in steps of four, each value at its place in its line.
void placeFourLines(const float *values, char *text) {
  const auto at = [text](std::size_t value) { return text + placeOf(value); };
  // Unrolled, so that every place is a constant offset.
#pragma GCC unroll 5
  for (std::size_t step = 0; step < kBlockValues; step += 4) {
    char *const fields[4] = {at(step), at(step + 1), at(step + 2), at(step + 3)};
    if (!placeFourFields(values + step, fields))
      placeFieldsOneByOne(values, step, 4, text);
  }
  endLines(kBlockLines, text);
}

#endif

#if defined(__x86_64__)

// Sixteen lines (eighty values) at a time with AVX-512 and byte permutes:
// sixteen values a step, converted as placeFourFields does, then their text
// (fields and line ends, contiguous in the lines) composed from the digits,
// exponents and leads by byte permutations and stored in three pieces.
ZK_BEGIN_VECTOR_PATHS

constexpr std::size_t kWideStep = 16;
constexpr std::size_t kWideBlockLines = 16;
constexpr std::size_t kWideBlockValues = kWideBlockLines * kUsualFieldsPerLine;
constexpr std::size_t kWideSteps = kWideBlockValues / kWideStep;
constexpr std::size_t kPiecesPerStep = 3; // 163 or 164 characters

// One 64-byte piece of a step's text: for each byte, where it comes from.
// Text bytes index the digits (0-63: four a value) and exponents (64-127);
// the others, leads, points and line ends, index the register of the
// characters that stand alone: a value's lead at its lane, then the point
// and the line end.
constexpr unsigned char kPointCharacter = 16;
constexpr unsigned char kLineEndCharacter = 17;
struct WidePiece {
  std::array<unsigned char, 64> index{};
  std::uint64_t text = 0;
  std::uint64_t single = 0;
  std::uint64_t stored = 0;
  std::size_t offset = 0; // in the block
};

constexpr auto kWidePieces = [] {
  std::array<std::array<WidePiece, kPiecesPerStep>, kWideSteps> pieces{};
  for (std::size_t step = 0; step < kWideSteps; ++step) {
    const std::size_t first = step * kWideStep;
    const std::size_t begin = placeOf(first);
    const std::size_t end =
        step + 1 < kWideSteps ? placeOf(first + kWideStep) : kWideBlockLines * kLineSize;
    for (std::size_t j = 0; j < kPiecesPerStep; ++j) {
      WidePiece &piece = pieces[step][j];
      piece.offset = begin + 64 * j;
      for (std::size_t b = 0; b < 64 && piece.offset + b < end; ++b) {
        const std::uint64_t bit = std::uint64_t{1} << b;
        piece.stored |= bit;
        const std::size_t at = piece.offset + b;
        const std::size_t column = at % kLineSize;
        if (column == kLineSize - 1) {
          piece.single |= bit;
          piece.index[b] = kLineEndCharacter;
          continue;
        }
        const std::size_t lane =
            at / kLineSize * kUsualFieldsPerLine + column / kUsualFieldWidth - first;
        const std::size_t p = column % kUsualFieldWidth;
        if (p < 2) {
          piece.single |= bit;
          piece.index[b] = p == 0 ? static_cast<unsigned char>(lane) : kPointCharacter;
        } else {
          piece.text |= bit;
          piece.index[b] =
              static_cast<unsigned char>(p < 6 ? 4 * lane + p - 2 : 64 + 4 * lane + p - 6);
        }
      }
    }
  }
  return pieces;
}();

// The characters that stand alone: the leads of positive values ('-'
// replaces those of negative ones), the point and the line end.
constexpr auto kSingleCharacters = [] {
  std::array<char, 64> characters{};
  for (std::size_t lane = 0; lane < kWideStep; ++lane)
    characters[lane] = '0';
  characters[kPointCharacter] = '.';
  characters[kLineEndCharacter] = '\n';
  return characters;
}();

ZK_TARGET_AVX512 __m512i tensAndOnesWide(__m512i pairs) { // each 16-bit lane below 100
  const __m512i tens = _mm512_mulhi_epu16(pairs, _mm512_set1_epi16(6592));
  const __m512i ones = _mm512_sub_epi16(pairs, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10)));
  return _mm512_or_si512(tens, _mm512_slli_epi16(ones, 8));
}

// The octave scales 10^(4 - E) without a gather, which takes longer than all
// the rest of a step: 4 - E = 8 a + r (−35 to 41 for the normal floats) as
// the double nearest 10^(8 a), picked from sixteen, times 10^r (r from 0 to
// 7, exact), picked from eight. The product is within an ulp or so of
// kOctaveScales's nearest double, so the scaled value stays off by a few
// units in its last place, far inside the midpoint margin: the digits of
// every decided value are the same.
constexpr int kLeastOctavePower = 4 - octaveDecimalExponent(254);
constexpr int kGreatestOctavePower = 4 - octaveDecimalExponent(1);
constexpr int kLeastEighth = kLeastOctavePower >> 3; // rounded down
static_assert((kGreatestOctavePower >> 3) - kLeastEighth < 16);
constexpr auto kEighthPowers = [] {
  std::array<double, 16> powers{};
  powers.fill(1.0);
  for (int a = kLeastEighth; a <= kGreatestOctavePower >> 3; ++a)
    powers[static_cast<std::size_t>(a - kLeastEighth)] = kDoublePowers[8 * a - kMinDoublePower];
  return powers;
}();
constexpr std::array<double, 8> kUnitPowers = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

ZK_TARGET_AVX512 __m512d octaveScales(__m256i octave) {
  const __m512i power = _mm512_cvtepi32_epi64(_mm256_sub_epi32(_mm256_set1_epi32(4), octave));
  const __m512i eighth =
      _mm512_sub_epi64(_mm512_srai_epi64(power, 3), _mm512_set1_epi64(kLeastEighth));
  const __m512d high = _mm512_permutex2var_pd(_mm512_loadu_pd(kEighthPowers.data()), eighth,
                                              _mm512_loadu_pd(kEighthPowers.data() + 8));
  const __m512d low = _mm512_permutexvar_pd(_mm512_and_si512(power, _mm512_set1_epi64(7)),
                                            _mm512_loadu_pd(kUnitPowers.data()));
  return _mm512_mul_pd(high, low);
}

// The fixed point of half of the lanes (as placeFourFields), of the octaves
// `octave`; sets `decided` and `nextDecade` for them.
ZK_TARGET_AVX512 __m512i fixedPointHalf(__m256 magnitudes, __m256i octave, __mmask8 &decided,
                                        __mmask8 &nextDecade) {
  const __m512d lower = _mm512_mul_pd(_mm512_cvtps_pd(magnitudes), octaveScales(octave));
  nextDecade = _mm512_cmp_pd_mask(lower, _mm512_set1_pd(10000.0), _CMP_GE_OQ);
  const __m512d scaled = _mm512_mask_mul_pd(lower, nextDecade, lower, _mm512_set1_pd(0.1));
  const __m512i fixed = _mm512_add_epi64(
      _mm512_and_si512(
          _mm512_castpd_si512(_mm512_add_pd(scaled, _mm512_set1_pd(kFixedPointOffset))),
          _mm512_set1_epi64(kFixedPointMask)),
      _mm512_set1_epi64(std::int64_t{1} << (kFractionBits - 1)));
  const __m512i fractionMask = _mm512_set1_epi64(kFractionMask);
  const __m512i margin = _mm512_set1_epi64(kMidpointMarginIn2ToMinus28);
  const __m512i shifted = _mm512_and_si512(
      _mm512_add_epi64(_mm512_and_si512(fixed, fractionMask), margin), fractionMask);
  decided = _mm512_cmpgt_epi64_mask(shifted, _mm512_add_epi64(margin, margin));
  return fixed;
}

// Sixteen values' text at `text`, the block's text from `step`; false
// (nothing written) where placeFourFields would decline one of them.
ZK_TARGET_AVX512 bool placeSixteenFields(const float *values, std::size_t step, char *block) {
  const __m512 x = _mm512_loadu_ps(values);
  const __m512i bits = _mm512_castps_si512(x);
  const __m512i biased = _mm512_srli_epi32(_mm512_slli_epi32(bits, 1), 24);
  if ((_mm512_cmpeq_epi32_mask(biased, _mm512_setzero_si512()) |
       _mm512_cmpeq_epi32_mask(biased, _mm512_set1_epi32(255))) != 0)
    return false;
  const __m512 magnitudes =
      _mm512_castsi512_ps(_mm512_and_si512(bits, _mm512_set1_epi32(0x7FFFFFFF)));
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i octave = _mm512_add_epi32(
      _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(biased, _mm512_set1_epi32(127)),
                                           _mm512_set1_epi32(kLog10Of2In4096ths)),
                        12),
      one);
  __mmask8 decidedLow;
  __mmask8 decidedHigh;
  __mmask8 nextLow;
  __mmask8 nextHigh;
  const __m512i fixedLow =
      fixedPointHalf(lowHalf(magnitudes), _mm512_castsi512_si256(octave), decidedLow, nextLow);
  const __m512i fixedHigh = fixedPointHalf(
      highHalf(magnitudes), _mm512_extracti64x4_epi64(octave, 1), decidedHigh, nextHigh);
  if ((decidedLow & decidedHigh) != 0xFF)
    return false;
  __m512i digits = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm512_cvtepi64_epi32(_mm512_srli_epi64(fixedLow, kFractionBits))),
      _mm512_cvtepi64_epi32(_mm512_srli_epi64(fixedHigh, kFractionBits)), 1); // 1000 … 10000
  const auto nextDecade = static_cast<__mmask16>(nextLow | nextHigh << 8);
  const __mmask16 carried = _mm512_cmpeq_epi32_mask(digits, _mm512_set1_epi32(10000));
  digits = _mm512_mask_sub_epi32(digits, carried, digits, _mm512_set1_epi32(10000 - 1000));
  // The octave's, one more in its second decade, one more where rounding carried.
  const __m512i inDecade = _mm512_mask_add_epi32(octave, nextDecade, octave, one);
  const __m512i exponent = _mm512_mask_add_epi32(inDecade, carried, inDecade, one);

  const __m512i high = _mm512_srli_epi16(_mm512_mulhi_epu16(digits, _mm512_set1_epi16(5243)), 3);
  const __m512i low = _mm512_sub_epi16(digits, _mm512_mullo_epi16(high, _mm512_set1_epi16(100)));
  const __m512i digitText = _mm512_add_epi8(
      tensAndOnesWide(_mm512_or_si512(high, _mm512_slli_epi32(low, 16))), _mm512_set1_epi8('0'));
  const __m512i negative = _mm512_srai_epi32(exponent, 31);
  const __m512i magnitude = _mm512_sub_epi32(_mm512_xor_si512(exponent, negative), negative);
  const __m512i exponentText = _mm512_add_epi32(
      _mm512_add_epi32(_mm512_set1_epi32(0x30302B45),                          // "E+00"
                       _mm512_and_si512(negative, _mm512_set1_epi32(0x0200))), // '+' → '-'
      _mm512_slli_epi32(tensAndOnesWide(magnitude), 16));
  const __m512i singles =
      _mm512_mask_blend_epi8(_mm512_cmplt_epi32_mask(bits, _mm512_setzero_si512()),
                             _mm512_loadu_si512(kSingleCharacters.data()), _mm512_set1_epi8('-'));

  for (const WidePiece &piece : kWidePieces[step]) {
    const __m512i index = _mm512_loadu_si512(piece.index.data());
    __m512i bytes = _mm512_maskz_permutex2var_epi8(piece.text, digitText, index, exponentText);
    bytes = _mm512_mask_permutexvar_epi8(bytes, piece.single, index, singles);
    _mm512_mask_storeu_epi8(block + piece.offset, piece.stored, bytes);
  }
  return true;
}

ZK_TARGET_AVX512 void placeSixteenLines(const float *values, char *text) {
  for (std::size_t step = 0; step < kWideSteps; ++step)
    if (!placeSixteenFields(values + step * kWideStep, step, text))
      placeFieldsOneByOne(values, step * kWideStep, kWideStep, text);
  endLines(kWideBlockLines, text);
}

ZK_END_VECTOR_PATHS

#endif

} // namespace

void writeUsualExponentLinesPortably(std::span<const float> values, char *text) {
  for (std::size_t first = 0; first < values.size(); first += kUsualFieldsPerLine)
    text = placeLinePortably(values.data() + first,
                             std::min(kUsualFieldsPerLine, values.size() - first), text);
}

bool exponentLinesPathAvailable(ExponentLinesPath path) {
  switch (path) {
  case ExponentLinesPath::Portable:
    return true;
  case ExponentLinesPath::Sse2:
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
  case ExponentLinesPath::Avx512:
    return avx512PathsRun();
  case ExponentLinesPath::Avx2:
    return avx2PathsRun();
  }
  return false;
}

void writeUsualExponentLinesBy(ExponentLinesPath path, std::span<const float> values, char *text) {
  std::size_t first = 0;
#if defined(__x86_64__)
  if (path == ExponentLinesPath::Avx512)
    for (; first + kWideBlockValues <= values.size(); first += kWideBlockValues) {
      placeSixteenLines(values.data() + first, text);
      text += kWideBlockLines * kLineSize;
    }
  if (path == ExponentLinesPath::Avx2) {
    first = writeUsualExponentBlocksAvx2(values, text);
    text += usualExponentLinesSize(first);
  }
#endif
#if defined(__SSE2__)
  if (path != ExponentLinesPath::Portable)
    for (; first + kBlockValues <= values.size(); first += kBlockValues) {
      placeFourLines(values.data() + first, text);
      text += kBlockLines * kLineSize;
    }
#endif
  writeUsualExponentLinesPortably(values.subspan(first), text);
}

namespace {

// The widest path the processor offers, chosen once.
ExponentLinesPath widestPath() {
  for (const ExponentLinesPath path :
       {ExponentLinesPath::Avx512, ExponentLinesPath::Avx2, ExponentLinesPath::Sse2})
    if (exponentLinesPathAvailable(path))
      return path;
  return ExponentLinesPath::Portable;
}

const ExponentLinesPath kWidestPath = widestPath();

} // namespace

void writeUsualExponentLines(std::span<const float> values, char *text) {
  writeUsualExponentLinesBy(kWidestPath, values, text);
}

} // namespace zk
