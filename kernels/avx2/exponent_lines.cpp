#include "kernels/avx2/avx2_kernels.h"

#include "kernels/avx2/lane_words.h"
#include "kernels/portable/portable_kernels.h"
#include "kernels/shared.h"
#include "kernels/target_region.h"

#include <array>
#include <bit>
#include <cstdint>

// Sixteen lines (eighty values) at a time, sixteen values a step of two halves
// of eight, by the arithmetic of the SSE2 step: each magnitude times its
// octave's scale in doubles, the scale picked from register tables, rounded in
// fixed point, the values near a midpoint left to the field-by-field path. A
// field's characters but its point and 'E' are two 32-bit words, and eight
// values' words fill two registers. AVX2 permutes bytes only within each
// 128-bit half of a register, so the text of eight values (fields and line
// ends, contiguous in the lines) is composed in three 32-byte pieces, each from
// a register of the words of four values: the words a piece shows are first
// moved into the halves that show them, then each half's bytes are picked from
// them, and the point, the 'E', the line end and the lead put in. Converting
// eight values is one long chain of dependent operations, and the processor
// overlaps only a few of them: what shortens the chain counts more than what it
// costs besides, and two chains go under one branch.
ZK_BEGIN_TARGET_AVX2
namespace zk::avx2 {

using namespace kernel_shared;

namespace {

constexpr std::size_t kStep = 8; // a half of a step, whose text the pieces below compose
constexpr std::size_t kBlockLines = 16;
constexpr std::size_t kBlockValues = kBlockLines * kUsualFieldsPerLine;
constexpr std::size_t kSteps = kBlockValues / kStep;
constexpr std::size_t kPiece = 32;
constexpr std::size_t kPiecesPerStep = 3; // 81 or 82 characters
constexpr unsigned char kZeroByte = 0x80; // a shuffle index that gives zero

// A field's characters in its two words: the lead and the first three
// digits, then the fourth digit, the exponent's sign and its two digits;
// for each column of the field, the word and its byte (-1: the point or 'E').
constexpr int kFieldWord[kUsualFieldWidth] = {0, -1, 0, 0, 0, 1, -1, 1, 1, 1};
constexpr int kFieldByte[kUsualFieldWidth] = {0, -1, 1, 2, 3, 0, -1, 1, 2, 3};

// One 32-byte piece of the text of eight values: the word each 32-bit slot
// takes from the piece's register (values 2 j to 2 j + 3 of piece j, each
// value's leading word and then its trailing one), and for each byte where
// it comes from in its half's slots and the character it is xored with: the
// point, the 'E', the line end and the lead '0' (which the leading word's
// byte turns into '-' for a negative value).
struct StepPiece {
  std::array<std::uint32_t, 8> words{};
  std::array<unsigned char, kPiece> bytes{};
  std::array<char, kPiece> characters{};
  std::size_t offset = 0; // in the block
};

// The slot of `words` (one half's four) that holds word `word`, taken when new.
constexpr std::size_t slotOf(std::uint32_t *words, std::size_t &used, std::uint32_t word) {
  for (std::size_t i = 0; i < used; ++i)
    if (words[i] == word)
      return i;
  if (used == 4)
    throw "more than four words in a half";
  words[used] = word;
  return used++;
}

// The text of eight values runs from the first one's field to the next
// eight's (the last eight's to the block's end); its pieces start at its
// start, 28 bytes on and 32 bytes before its end, so that none writes beyond
// it, and each shows only the values of its register.
constexpr auto kStepPieces = [] {
  std::array<std::array<StepPiece, kPiecesPerStep>, kSteps> pieces{};
  for (std::size_t step = 0; step < kSteps; ++step) {
    const std::size_t first = step * kStep;
    const std::size_t begin = placeOf(first);
    const std::size_t end = step + 1 < kSteps ? placeOf(first + kStep) : kBlockLines * kLineSize;
    if (end - begin < 2 * kPiece || end - begin > kPiecesPerStep * kPiece)
      throw "a step's text does not take three pieces";
    const std::size_t offsets[kPiecesPerStep] = {begin, begin + kPiece - 4, end - kPiece};
    for (std::size_t j = 0; j < kPiecesPerStep; ++j) {
      StepPiece &piece = pieces[step][j];
      piece.offset = offsets[j];
      piece.bytes.fill(kZeroByte);
      for (std::size_t half = 0; half < 2; ++half) {
        std::uint32_t words[4] = {}; // in the register
        std::size_t used = 0;
        for (std::size_t b = 16 * half; b < 16 * half + 16; ++b) {
          const std::size_t at = piece.offset + b;
          const std::size_t column = at % kLineSize;
          if (column == kLineSize - 1) {
            piece.characters[b] = '\n';
            continue;
          }
          const std::size_t value =
              at / kLineSize * kUsualFieldsPerLine + column / kUsualFieldWidth - first;
          if (value >= kStep)
            throw "a piece beyond its step";
          const std::size_t p = column % kUsualFieldWidth;
          if (kFieldWord[p] < 0) {
            piece.characters[b] = p == 1 ? '.' : 'E';
            continue;
          }
          if (p == 0)
            piece.characters[b] = '0';
          if (value < 2 * j || value >= 2 * j + 4)
            throw "a piece beyond its register's values";
          const auto word = static_cast<std::uint32_t>(2 * (value - 2 * j) +
                                                       static_cast<std::size_t>(kFieldWord[p]));
          piece.bytes[b] = static_cast<unsigned char>(4 * slotOf(words, used, word) +
                                                      static_cast<std::size_t>(kFieldByte[p]));
        }
        for (std::size_t slot = 0; slot < used; ++slot)
          piece.words[4 * half + slot] = words[slot];
      }
    }
  }
  return pieces;
}();

// The index of a scale, 4 - E less 8 kLeastEighth, and its eighth (the
// index over 8), both from one product of the biased exponent b: the index
// is -floor((b - 127) × 1233 / 4096) plus a constant, so the two are the
// quotients of kIndexNumerator - 1233 b by 4096 and by 8 × 4096, rounded
// down, the numerator positive for every b.
constexpr int kIndexShift = 12;
constexpr int kEighthShift = kIndexShift + 3;
constexpr int kIndexNumerator =
    (3 - 8 * kLeastEighth) * (1 << kIndexShift) + 127 * kLog10Of2In4096ths + (1 << kIndexShift) - 1;
static_assert(kIndexNumerator - 255 * kLog10Of2In4096ths > 0);
constexpr int scaleIndex(int biased) {
  return 4 - octaveDecimalExponent(biased) - 8 * kLeastEighth;
}
static_assert([] {
  for (int b = 1; b <= 254; ++b) {
    const int numerator = kIndexNumerator - kLog10Of2In4096ths * b;
    if (numerator >> kIndexShift != scaleIndex(b) ||
        numerator >> kEighthShift != scaleIndex(b) >> 3)
      return false;
  }
  return true;
}());
// The numerators of biased exponents 0 (zero and subnormal) and 255 (not
// finite) lie beyond those of the normal ones.
constexpr int kNumeratorAboveNormal = kIndexNumerator - kLog10Of2In4096ths * 1;
constexpr int kNumeratorBelowNormal = kIndexNumerator - kLog10Of2In4096ths * 254;
// Eighths from 8 on take the second table of eight.
constexpr int kNumeratorBelowHigherEighths = (8 << kEighthShift) - 1;

// The scales' tables as the 32-bit words of their doubles, for permutes of
// eight words: those of 10^(8 a) in a table of eight each for a below 8 and
// from 8 on, and the upper words of 10^r, whose lower words are zero.
constexpr std::uint32_t upperWord(double x) {
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}
constexpr std::uint32_t lowerWord(double x) {
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x));
}
template <std::uint32_t (*word)(double), std::size_t kFirst>
constexpr std::array<std::uint32_t, 8> wordsOf(const auto &powers) {
  std::array<std::uint32_t, 8> words{};
  for (std::size_t i = 0; i < 8; ++i)
    words[i] = word(powers[kFirst + i]);
  return words;
}
constexpr auto kEighthUpperWords = wordsOf<upperWord, 0>(kEighthPowers);
constexpr auto kEighthLowerWords = wordsOf<lowerWord, 0>(kEighthPowers);
constexpr auto kHigherEighthUpperWords = wordsOf<upperWord, 8>(kEighthPowers);
constexpr auto kHigherEighthLowerWords = wordsOf<lowerWord, 8>(kEighthPowers);
constexpr auto kUnitUpperWords = wordsOf<upperWord, 0>(kUnitPowers);
static_assert(wordsOf<lowerWord, 0>(kUnitPowers) == std::array<std::uint32_t, 8>{});

// A shuffle's bytes that put each word's lower 16-bit half in both halves.
constexpr auto kLowerHalvesTwice = [] {
  std::array<unsigned char, 32> bytes{};
  for (std::size_t b = 0; b < bytes.size(); ++b)
    bytes[b] = static_cast<unsigned char>(b % 16 / 4 * 4 + b % 2);
  return bytes;
}();

__m256i laneWord(std::int32_t word) {
  return _mm256_set1_epi32(word);
}

template <typename Table> __m256i load(const Table &table) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table.data()));
}

// Each 16-bit lane x below 100 as its two digits' values, the tens first in
// memory: x × 256 less 2559 × its tens is its tens plus 256 times its ones.
__m256i tensAndOnes(__m256i pairs) {
  const __m256i tens = _mm256_mulhi_epu16(pairs, laneWord(kLaneWords.tensOfPairs));
  return _mm256_sub_epi16(_mm256_slli_epi16(pairs, 8),
                          _mm256_mullo_epi16(tens, laneWord(kLaneWords.tensIntoOnes)));
}

// Two permutes of eight words by `index`, from `below` where `higher` is
// clear and from `from` where it is set.
__m256i pickOfSixteen(const std::array<std::uint32_t, 8> &below,
                      const std::array<std::uint32_t, 8> &from, __m256i index, __m256i higher) {
  return _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(load(below), index)),
                       _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(load(from), index)),
                       _mm256_castsi256_ps(higher)));
}

// Four magnitudes times their scales 10^(8 a) and 10^r (the product by 10^r
// exact), in their octave's first decade (nextDecade clear) or second (set,
// times a tenth), plus a half and 2^20: the rounded integer in each lane's
// upper word, the fraction in its lower. The second decade starts half a
// unit early, at 9999.5, where the first would round to 10000: the tenth
// rounds to the same 1000, and no rounding carries. That decides no value
// the first decade's midpoint test would decline: a product off by the
// scale's few units in its last place crosses 9999.5 only where it is that
// near, and the only floats whose exact products are, in every octave, are
// the ties 9999.5 × 10^k themselves, which round up either way (the next
// nearest lies 1.4e-9 of it away).
__m256i fixedPointOfFour(__m128 magnitudes, __m256d eighth, __m256d unit, __m256d &nextDecade) {
  const __m256d lower = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(magnitudes), unit), eighth);
  nextDecade = _mm256_cmp_pd(lower, _mm256_set1_pd(9999.5), _CMP_GE_OQ);
  const __m256d scaled =
      _mm256_blendv_pd(lower, _mm256_mul_pd(lower, _mm256_set1_pd(0.1)), nextDecade);
  return _mm256_castpd_si256(_mm256_add_pd(scaled, _mm256_set1_pd(kHalfAboveWordFixedPoint)));
}

// The lower or upper 32-bit words of the 64-bit lanes of values 0 1 4 5 and
// 2 3 6 7, in the values' order.
__m256i lowerWords(__m256i first, __m256i second) {
  return _mm256_castps_si256(_mm256_shuffle_ps(
      _mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
}
__m256i upperWords(__m256i first, __m256i second) {
  return _mm256_castps_si256(_mm256_shuffle_ps(
      _mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(3, 1, 3, 1)));
}

// A piece of text from the step's leading and trailing words.
__m256i pieceText(__m256i words, const StepPiece &piece) {
  return _mm256_xor_si256(
      _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(words, load(piece.words)), load(piece.bytes)),
      load(piece.characters));
}

// The two words of each field of eight values, and the lanes of those the
// SSE2 step would decline.
struct StepWords {
  __m256i leading, trailing, declined;
};

StepWords convertEight(const float *values) {
  const __m256i bits = _mm256_castps_si256(_mm256_loadu_ps(values));
  const __m256i magnitudes = _mm256_and_si256(bits, laneWord(kLaneWords.magnitudeBits));
  // The biased exponent in each upper 16-bit half, times 1233 by a
  // multiply-add that takes nothing of the lower half.
  const __m256i numerator =
      _mm256_sub_epi32(_mm256_set1_epi32(kIndexNumerator),
                       _mm256_madd_epi16(_mm256_srli_epi32(magnitudes, 7),
                                         laneWord(kLaneWords.log10Of2In4096ths << 16)));
  const __m256i unusual =
      _mm256_or_si256(_mm256_cmpgt_epi32(numerator, _mm256_set1_epi32(kNumeratorAboveNormal)),
                      _mm256_cmpgt_epi32(_mm256_set1_epi32(kNumeratorBelowNormal), numerator));
  const __m256i index = _mm256_srli_epi32(numerator, kIndexShift);
  const __m256i eighth = _mm256_srli_epi32(numerator, kEighthShift);
  const __m256i higher =
      _mm256_cmpgt_epi32(numerator, _mm256_set1_epi32(kNumeratorBelowHigherEighths));
  // The scales' words in the values' order, as doubles of values 0 1 4 5 and 2 3 6 7.
  const __m256i eighthLow =
      pickOfSixteen(kEighthLowerWords, kHigherEighthLowerWords, eighth, higher);
  const __m256i eighthHigh =
      pickOfSixteen(kEighthUpperWords, kHigherEighthUpperWords, eighth, higher);
  const __m256i unitHigh = _mm256_permutevar8x32_epi32(load(kUnitUpperWords), index);
  const __m256i zero = _mm256_setzero_si256();
  // The magnitudes in that order, off the scales' longer path.
  const __m256 paired =
      _mm256_castsi256_ps(_mm256_permute4x64_epi64(magnitudes, _MM_SHUFFLE(3, 1, 2, 0)));
  __m256d nextLow;
  __m256d nextHigh;
  const __m256i fixedLow =
      fixedPointOfFour(_mm256_castps256_ps128(paired),
                       _mm256_castsi256_pd(_mm256_unpacklo_epi32(eighthLow, eighthHigh)),
                       _mm256_castsi256_pd(_mm256_unpacklo_epi32(zero, unitHigh)), nextLow);
  const __m256i fixedHigh =
      fixedPointOfFour(_mm256_extractf128_ps(paired, 1),
                       _mm256_castsi256_pd(_mm256_unpackhi_epi32(eighthLow, eighthHigh)),
                       _mm256_castsi256_pd(_mm256_unpackhi_epi32(zero, unitHigh)), nextHigh);
  const __m256i undecided = _mm256_cmpgt_epi32(
      laneWord(kLaneWords.midpointSpanEnd),
      _mm256_add_epi32(lowerWords(fixedLow, fixedHigh), laneWord(kLaneWords.midpointMargin)));
  const __m256i declined = _mm256_or_si256(unusual, undecided);
  // The digits 1000 … 9999 in both 16-bit halves of each word (its upper
  // half holds the double's exponent).
  const __m256i digits =
      _mm256_shuffle_epi8(upperWords(fixedLow, fixedHigh), load(kLowerHalvesTwice));

  // The exponent: the octave's, one more in its second decade.
  const __m256i exponent =
      _mm256_sub_epi32(_mm256_sub_epi32(_mm256_set1_epi32(4 - 8 * kLeastEighth), index),
                       lowerWords(_mm256_castpd_si256(nextLow), _mm256_castpd_si256(nextHigh)));

  // The hundreds in the lower half, the rest in the upper: the digits in
  // the upper half, plus the hundreds times 1 and -100.
  const __m256i hundreds =
      _mm256_srli_epi16(_mm256_mulhi_epu16(digits, laneWord(kLaneWords.hundredsOfDigits)), 3);
  const __m256i digitValues = tensAndOnes(
      _mm256_add_epi16(_mm256_andnot_si256(laneWord(kLaneWords.lowHalf), digits),
                       _mm256_mullo_epi16(hundreds, laneWord(kLaneWords.hundredsApart))));
  const __m256i negative = _mm256_cmpgt_epi32(zero, exponent);
  const __m256i exponentText = _mm256_add_epi32(
      _mm256_add_epi32(laneWord(kLaneWords.exponentSign),                              // "0+00"
                       _mm256_and_si256(negative, laneWord(kLaneWords.minusForPlus))), // '+' → '-'
      _mm256_slli_epi32(tensAndOnes(_mm256_abs_epi32(exponent)), 16));
  // The two words of each field, the lead's byte turning '0' into '-' for
  // a negative value, the characters of the digits added last.
  const __m256i leads = _mm256_add_epi32(
      _mm256_and_si256(_mm256_cmpgt_epi32(zero, bits), laneWord(kLaneWords.leadFlip)),
      laneWord(kLaneWords.zeroCharacters << 8));
  const __m256i leading = _mm256_add_epi32(_mm256_slli_epi32(digitValues, 8), leads);
  const __m256i trailing = _mm256_add_epi32(_mm256_srli_epi32(digitValues, 24), exponentText);

  return {leading, trailing, declined};
}

// The text of eight values' words, those of the block's values `step` × 8 …,
// in the block at `block`: the words interleaved, values 0 1 and 4 5 in one
// register and 2 3 and 6 7 in the other, and their halves put together into
// the pieces' registers, values 0 to 3, 2 to 5 and 4 to 7.
void storeStep(const StepWords &words, std::size_t step, char *block) {
  const __m256i low = _mm256_unpacklo_epi32(words.leading, words.trailing);  // values 0 1, 4 5
  const __m256i high = _mm256_unpackhi_epi32(words.leading, words.trailing); // values 2 3, 6 7
  const __m256i byPiece[kPiecesPerStep] = {_mm256_permute2x128_si256(low, high, 0x20),
                                           _mm256_permute2x128_si256(low, high, 0x12),
                                           _mm256_permute2x128_si256(low, high, 0x31)};
  for (std::size_t j = 0; j < kPiecesPerStep; ++j)
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(block + kStepPieces[step][j].offset),
                        pieceText(byPiece[j], kStepPieces[step][j]));
}

// The text of the block's values `pair` × 16 … in the block at `block`;
// false (nothing written) where the SSE2 step would decline one of them.
bool placeSixteenFields(const float *blockValues, std::size_t pair, char *block) {
  const StepWords a = convertEight(blockValues + 2 * kStep * pair);
  const StepWords b = convertEight(blockValues + 2 * kStep * pair + kStep);
  const __m256i declined = _mm256_or_si256(a.declined, b.declined);
  if (!_mm256_testz_si256(declined, declined))
    return false;
  storeStep(a, 2 * pair, block);
  storeStep(b, 2 * pair + 1, block);
  return true;
}

} // namespace

// The lines after the last whole block of sixteen by the portable kernel.
// Flattened: the steps inlined into the block loop keep their constants
// and tables at hand from one step to the next.
[[gnu::flatten]] void writeExponentLines(std::span<const float> values, char *text) {
  writeBlocksWith<kBlockLines, 2 * kStep, placeSixteenFields, portable::writeExponentLines>(values,
                                                                                            text);
}

} // namespace zk::avx2
ZK_END_TARGET
