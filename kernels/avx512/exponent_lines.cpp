#include "kernels/avx512/avx512_kernels.h"

#include "kernels/avx2/lane_words.h"
#include "kernels/avx512/halves.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <array>
#include <cstdint>

// Sixteen lines (eighty values) at a time with AVX-512 and byte permutes:
// sixteen values a step, converted as placeFourFields does, then their text
// (fields and line ends, contiguous in the lines) composed from the digits,
// exponents and leads by byte permutations and stored in three pieces.
ZK_BEGIN_TARGET_AVX512
namespace zk::avx512 {

using namespace kernel_shared;

namespace {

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

// The repeated constants come from the AVX2 kernels' words, whose values
// the compiler cannot see: it builds one it knows from a general register,
// in two instructions, at each use inside the block loop, where one it
// cannot know is one broadcast from memory; and a multiplication by a 10 or
// 100 it knows becomes three or five shifts and additions, for one
// instruction.
__m512i laneWord(std::int32_t word) {
  return _mm512_set1_epi32(word);
}

__m512i tensAndOnesWide(__m512i pairs) { // each 16-bit lane below 100
  const __m512i tens = _mm512_mulhi_epu16(pairs, laneWord(avx2::kLaneWords.tensOfPairs));
  const __m512i ones =
      _mm512_sub_epi16(pairs, _mm512_mullo_epi16(tens, laneWord(avx2::kLaneWords.tens)));
  return _mm512_or_si512(tens, _mm512_slli_epi16(ones, 8));
}

// The octave scales from the shared tables of 10^(8 a) and 10^r, each
// picked by one permute of a register pair or a register.
__m512d octaveScales(__m256i octave) {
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
__m512i fixedPointHalf(__m256 magnitudes, __m256i octave, __mmask8 &decided, __mmask8 &nextDecade) {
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

// The text of the block's values `step` × 16 … in the block at `block`;
// false (nothing written) where placeFourFields would decline one of them.
bool placeSixteenFields(const float *blockValues, std::size_t step, char *block) {
  const __m512 x = _mm512_loadu_ps(blockValues + step * kWideStep);
  const __m512i bits = _mm512_castps_si512(x);
  const __m512i biased = _mm512_srli_epi32(_mm512_slli_epi32(bits, 1), 24);
  if ((_mm512_cmpeq_epi32_mask(biased, _mm512_setzero_si512()) |
       _mm512_cmpeq_epi32_mask(biased, laneWord(avx2::kLaneWords.biasedInfinity))) != 0)
    return false;
  const __m512 magnitudes =
      _mm512_castsi512_ps(_mm512_and_si512(bits, laneWord(avx2::kLaneWords.magnitudeBits)));
  const __m512i one = laneWord(avx2::kLaneWords.one);
  const __m512i octave = _mm512_add_epi32(
      _mm512_srai_epi32(
          _mm512_mullo_epi32(_mm512_sub_epi32(biased, laneWord(avx2::kLaneWords.exponentBias)),
                             laneWord(avx2::kLaneWords.log10Of2In4096ths)),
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
  const __mmask16 carried =
      _mm512_cmpeq_epi32_mask(digits, laneWord(avx2::kLaneWords.carriedDigits));
  digits =
      _mm512_mask_add_epi32(digits, carried, digits, laneWord(avx2::kLaneWords.carriedCorrection));
  // The octave's, one more in its second decade, one more where rounding carried.
  const __m512i inDecade = _mm512_mask_add_epi32(octave, nextDecade, octave, one);
  const __m512i exponent = _mm512_mask_add_epi32(inDecade, carried, inDecade, one);

  const __m512i high =
      _mm512_srli_epi16(_mm512_mulhi_epu16(digits, laneWord(avx2::kLaneWords.hundredsOfDigits)), 3);
  const __m512i low =
      _mm512_sub_epi16(digits, _mm512_mullo_epi16(high, laneWord(avx2::kLaneWords.hundreds)));
  const __m512i digitText =
      _mm512_add_epi8(tensAndOnesWide(_mm512_or_si512(high, _mm512_slli_epi32(low, 16))),
                      laneWord(avx2::kLaneWords.zeroCharacters));
  const __m512i negative = _mm512_srai_epi32(exponent, 31);
  const __m512i magnitude = _mm512_sub_epi32(_mm512_xor_si512(exponent, negative), negative);
  const __m512i exponentText = _mm512_add_epi32(
      _mm512_add_epi32(
          laneWord(avx2::kLaneWords.exponentText),                              // "E+00"
          _mm512_and_si512(negative, laneWord(avx2::kLaneWords.minusForPlus))), // '+' → '-'
      _mm512_slli_epi32(tensAndOnesWide(magnitude), 16));
  const __m512i singles = _mm512_mask_blend_epi8(
      _mm512_cmplt_epi32_mask(bits, _mm512_setzero_si512()),
      _mm512_loadu_si512(kSingleCharacters.data()), laneWord(avx2::kLaneWords.minuses));

  for (const WidePiece &piece : kWidePieces[step]) {
    const __m512i index = _mm512_loadu_si512(piece.index.data());
    __m512i bytes = _mm512_maskz_permutex2var_epi8(piece.text, digitText, index, exponentText);
    bytes = _mm512_mask_permutexvar_epi8(bytes, piece.single, index, singles);
    _mm512_mask_storeu_epi8(block + piece.offset, piece.stored, bytes);
  }
  return true;
}

} // namespace

// The lines after the last whole block of sixteen by the portable kernel.
// Flattened: the steps inlined into the block loop keep their constants
// and tables at hand from one step to the next.
[[gnu::flatten]] void writeExponentLines(std::span<const float> values, char *text) {
  writeBlocksWith<kWideBlockLines, kWideStep, placeSixteenFields, portable::writeExponentLines>(
      values, text);
}

} // namespace zk::avx512
ZK_END_TARGET
