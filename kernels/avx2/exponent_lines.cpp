#include "kernels/avx2/avx2_kernels.h"

#include "kernels/avx2/lane_words.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <array>
#include <cstdint>

// Eight lines (forty values) at a time, eight values a step, by the
// arithmetic of the SSE2 step: each magnitude times its octave's scale in
// doubles, rounded in fixed point, the values near a midpoint left to the
// field-by-field path. AVX2 permutes bytes only within each 128-bit half of
// a register, so a step's text (fields and line ends, contiguous in the
// lines) is composed in 32-byte pieces: for each piece the digits and the
// exponents of the values it shows are first moved, as 32-bit words, into
// the halves that show them, then each half's bytes are picked from them and
// from the characters that stand alone (the leads, the point, the line end).
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {

using namespace kernel_shared;

namespace {

constexpr std::size_t kStep = 8;
constexpr std::size_t kBlockLines = 8;
constexpr std::size_t kBlockValues = kBlockLines * kUsualFieldsPerLine;
constexpr std::size_t kSteps = kBlockValues / kStep;
constexpr std::size_t kPiece = 32;
constexpr std::size_t kPiecesPerStep = 3; // 81 or 82 characters
constexpr unsigned char kZeroByte = 0x80; // a shuffle index that gives zero

// A step's digits and exponents are formed in the 32-bit lanes of values
// 0 1 4 5 2 3 6 7, as the two halves of four values each interleave: value
// v stands in lane laneOf(v). The pieces' tables pick them from there, which
// keeps the interleaving off the conversion's path.
constexpr std::size_t laneOf(std::size_t value) {
  return (value & 1) | (value & 2) << 1 | (value & 4) >> 1;
}
constexpr int kLaneOrder = _MM_SHUFFLE(3, 1, 2, 0); // the 64-bit lanes' pairs of values

// The register of the characters that stand alone, in each half: a value's
// lead at its lane, then the point and the line end.
constexpr unsigned char kPointCharacter = kStep;
constexpr unsigned char kLineEndCharacter = kStep + 1;

// One 32-byte piece of a step's text: the values whose digits and exponents
// each half takes (as 32-bit words, four at most a half), and for each byte
// where it comes from: those words, or the characters that stand alone.
struct StepPiece {
  std::array<std::uint32_t, 8> digitWords{};
  std::array<std::uint32_t, 8> exponentWords{};
  std::array<unsigned char, kPiece> digitBytes{};
  std::array<unsigned char, kPiece> exponentBytes{};
  std::array<unsigned char, kPiece> singleBytes{};
  std::size_t offset = 0; // in the block
};

// The word of `words` (one half's four) that holds lane `lane`, taken when new.
constexpr std::size_t wordOf(std::uint32_t *words, std::size_t &used, std::size_t lane) {
  for (std::size_t i = 0; i < used; ++i)
    if (words[i] == lane)
      return i;
  if (used == 4)
    throw "more than four values in a half";
  words[used] = static_cast<std::uint32_t>(lane);
  return used++;
}

// A step's text runs from its first value's field to the next step's (the
// last step to the block's end); its pieces start at its start, 32 bytes on,
// and 32 bytes before its end, so that none writes beyond it.
constexpr auto kStepPieces = [] {
  std::array<std::array<StepPiece, kPiecesPerStep>, kSteps> pieces{};
  for (std::size_t step = 0; step < kSteps; ++step) {
    const std::size_t first = step * kStep;
    const std::size_t begin = placeOf(first);
    const std::size_t end = step + 1 < kSteps ? placeOf(first + kStep) : kBlockLines * kLineSize;
    if (end - begin < 2 * kPiece || end - begin > kPiecesPerStep * kPiece)
      throw "a step's text does not take three pieces";
    const std::size_t offsets[kPiecesPerStep] = {begin, begin + kPiece, end - kPiece};
    for (std::size_t j = 0; j < kPiecesPerStep; ++j) {
      StepPiece &piece = pieces[step][j];
      piece.offset = offsets[j];
      piece.digitBytes.fill(kZeroByte);
      piece.exponentBytes.fill(kZeroByte);
      piece.singleBytes.fill(kZeroByte);
      for (std::size_t half = 0; half < 2; ++half) {
        std::size_t digitsUsed = 0;
        std::size_t exponentsUsed = 0;
        for (std::size_t b = 16 * half; b < 16 * half + 16; ++b) {
          const std::size_t at = piece.offset + b;
          const std::size_t column = at % kLineSize;
          if (column == kLineSize - 1) {
            piece.singleBytes[b] = kLineEndCharacter;
            continue;
          }
          const std::size_t lane =
              at / kLineSize * kUsualFieldsPerLine + column / kUsualFieldWidth - first;
          if (lane >= kStep)
            throw "a piece beyond its step";
          const std::size_t p = column % kUsualFieldWidth;
          if (p < 2) {
            piece.singleBytes[b] = p == 0 ? static_cast<unsigned char>(lane) : kPointCharacter;
          } else if (p < 6) {
            const std::size_t word = wordOf(&piece.digitWords[4 * half], digitsUsed, laneOf(lane));
            piece.digitBytes[b] = static_cast<unsigned char>(4 * word + p - 2);
          } else {
            const std::size_t word =
                wordOf(&piece.exponentWords[4 * half], exponentsUsed, laneOf(lane));
            piece.exponentBytes[b] = static_cast<unsigned char>(4 * word + p - 6);
          }
        }
      }
    }
  }
  return pieces;
}();

// The characters that stand alone, with the leads of positive values, and
// what turns a lead '0' into '-'.
constexpr auto kSingleCharacters = [] {
  std::array<char, kPiece> characters{};
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::size_t lane = 0; lane < kStep; ++lane)
      characters[16 * half + lane] = '0';
    characters[16 * half + kPointCharacter] = '.';
    characters[16 * half + kLineEndCharacter] = '\n';
  }
  return characters;
}();
constexpr auto kLeadFlips = [] {
  std::array<char, kPiece> flips{};
  for (std::size_t half = 0; half < 2; ++half)
    for (std::size_t lane = 0; lane < kStep; ++lane)
      flips[16 * half + lane] = '0' ^ '-';
  return flips;
}();

__m256i laneWord(std::int32_t word) {
  return _mm256_set1_epi32(word);
}

template <typename Table> __m256i load(const Table &table) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table.data()));
}

__m256i tensAndOnes(__m256i pairs) { // each 16-bit lane below 100
  const __m256i tens = _mm256_mulhi_epu16(pairs, laneWord(kLaneWords.tensOfPairs));
  const __m256i ones = _mm256_sub_epi16(pairs, _mm256_mullo_epi16(tens, laneWord(kLaneWords.tens)));
  return _mm256_or_si256(tens, _mm256_slli_epi16(ones, 8));
}

// The fixed point of four magnitudes of the biased exponents `biased`, and
// where they lie in their octave's second decade.
__m256i fixedPointOfFour(__m128 magnitudes, __m128i biased, __m256i &nextDecade) {
  const __m256d lower = _mm256_mul_pd(_mm256_cvtps_pd(magnitudes),
                                      _mm256_i32gather_pd(kOctaveScales.data(), biased, 8));
  const __m256d next = _mm256_cmp_pd(lower, _mm256_set1_pd(10000.0), _CMP_GE_OQ);
  nextDecade = _mm256_castpd_si256(next);
  const __m256d scaled = _mm256_blendv_pd(lower, _mm256_mul_pd(lower, _mm256_set1_pd(0.1)), next);
  return _mm256_add_epi64(_mm256_and_si256(_mm256_castpd_si256(_mm256_add_pd(
                                               scaled, _mm256_set1_pd(kFixedPointOffset))),
                                           _mm256_set1_epi64x(kFixedPointMask)),
                          _mm256_set1_epi64x(std::int64_t{1} << (kFractionBits - 1)));
}

// The low 32-bit words of the 64-bit lanes of values 0 1 2 3 and 4 5 6 7,
// in the lanes' order (kLaneOrder).
__m256i lowWords(__m256i first, __m256i second) {
  return _mm256_castps_si256(_mm256_shuffle_ps(
      _mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The text of the block's values `step` × 8 … in the block at `block`, by
// the step's pieces; false (nothing written) where the SSE2 step would
// decline one of them.
bool placeEightFields(const float *blockValues, std::size_t step, char *block) {
  const __m256i bits = _mm256_castps_si256(_mm256_loadu_ps(blockValues + step * kStep));
  const __m256i biased = _mm256_srli_epi32(_mm256_slli_epi32(bits, 1), 24);
  const __m256i unusual =
      _mm256_or_si256(_mm256_cmpeq_epi32(biased, _mm256_setzero_si256()),
                      _mm256_cmpeq_epi32(biased, laneWord(kLaneWords.biasedInfinity)));
  if (!_mm256_testz_si256(unusual, unusual))
    return false;
  const __m256i magnitudes = _mm256_and_si256(bits, laneWord(kLaneWords.magnitudeBits));
  __m256i nextLow;
  __m256i nextHigh;
  const __m256i fixedLow = fixedPointOfFour(_mm256_castps256_ps128(_mm256_castsi256_ps(magnitudes)),
                                            _mm256_castsi256_si128(biased), nextLow);
  const __m256i fixedHigh =
      fixedPointOfFour(_mm256_extractf128_ps(_mm256_castsi256_ps(magnitudes), 1),
                       _mm256_extracti128_si256(biased, 1), nextHigh);
  // A fraction (after the half) near 0 or, wrapping, near 1 lies near a midpoint.
  const __m256i fractionMask = laneWord(kLaneWords.fractionMask);
  const __m256i margin = laneWord(kLaneWords.midpointMargin);
  const __m256i shifted = _mm256_and_si256(
      _mm256_add_epi32(_mm256_and_si256(lowWords(fixedLow, fixedHigh), fractionMask), margin),
      fractionMask);
  const __m256i decided = _mm256_cmpgt_epi32(shifted, laneWord(kLaneWords.twiceMidpointMargin));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(decided)) != 0xFF)
    return false;
  __m256i digits = lowWords(_mm256_srli_epi64(fixedLow, kFractionBits),
                            _mm256_srli_epi64(fixedHigh, kFractionBits)); // 1000 … 10000

  // The exponent: the octave's, one more in its second decade, one more
  // where rounding carried (9.9995 → 0.1000E+02).
  const __m256i carried = _mm256_cmpeq_epi32(digits, laneWord(kLaneWords.carriedDigits));
  digits =
      _mm256_add_epi32(digits, _mm256_and_si256(carried, laneWord(kLaneWords.carriedCorrection)));
  const __m256i octave = _mm256_add_epi32(
      _mm256_srai_epi32(
          _mm256_madd_epi16(_mm256_sub_epi32(_mm256_permute4x64_epi64(biased, kLaneOrder),
                                             laneWord(kLaneWords.exponentBias)),
                            laneWord(kLaneWords.log10Of2In4096ths)),
          12),
      laneWord(kLaneWords.one));
  const __m256i exponent =
      _mm256_sub_epi32(_mm256_sub_epi32(octave, lowWords(nextLow, nextHigh)), carried);

  const __m256i high =
      _mm256_srli_epi16(_mm256_mulhi_epu16(digits, laneWord(kLaneWords.hundredsOfDigits)), 3);
  const __m256i low =
      _mm256_sub_epi16(digits, _mm256_mullo_epi16(high, laneWord(kLaneWords.hundreds)));
  const __m256i digitText =
      _mm256_add_epi8(tensAndOnes(_mm256_or_si256(high, _mm256_slli_epi32(low, 16))),
                      laneWord(kLaneWords.zeroCharacters));
  const __m256i negative = _mm256_srai_epi32(exponent, 31);
  const __m256i exponentText = _mm256_add_epi32(
      _mm256_add_epi32(laneWord(kLaneWords.exponentText),                              // "E+00"
                       _mm256_and_si256(negative, laneWord(kLaneWords.minusForPlus))), // '+' → '-'
      _mm256_slli_epi32(tensAndOnes(_mm256_abs_epi32(exponent)), 16));
  // Each value's sign as a byte, all eight in each half.
  const __m256i signWords = _mm256_srai_epi32(bits, 31);
  const __m256i signShorts = _mm256_packs_epi32(signWords, signWords);
  const __m256i signBytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(signShorts, signShorts),
                                                        _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
  const __m256i singles =
      _mm256_xor_si256(load(kSingleCharacters), _mm256_and_si256(signBytes, load(kLeadFlips)));

  for (const StepPiece &piece : kStepPieces[step]) {
    const __m256i digitBytes = _mm256_shuffle_epi8(
        _mm256_permutevar8x32_epi32(digitText, load(piece.digitWords)), load(piece.digitBytes));
    const __m256i exponentBytes =
        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(exponentText, load(piece.exponentWords)),
                            load(piece.exponentBytes));
    const __m256i singleBytes = _mm256_shuffle_epi8(singles, load(piece.singleBytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(block + piece.offset),
                        _mm256_or_si256(_mm256_or_si256(digitBytes, exponentBytes), singleBytes));
  }
  return true;
}

} // namespace

// The lines after the last whole block of eight by the portable kernel.
// Flattened: the steps inlined into the block loop keep their constants
// and tables at hand from one step to the next.
[[gnu::flatten]] void writeExponentLines(std::span<const float> values, char *text) {
  writeBlocksWith<kBlockLines, kStep, placeEightFields, portable::writeExponentLines>(values, text);
}

} // namespace zk::avx2
ZK_END_TARGET
