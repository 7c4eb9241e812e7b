#include "kernels/portable/portable_kernels.h"

#include "kernels/shared.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zk::portable {

using namespace kernel_shared;

namespace {

// The line's columns are checked sixteen at a time, in chunks that start at
// these columns (the last one overlaps its neighbour so that none reaches
// beyond the line): every column must lie in its range [low, low + span].
constexpr std::size_t kChunk = 16;
constexpr std::size_t kChunkStarts[] = {0, 16, 32, 48, kLineWidth - kChunk};
using Chunk = unsigned char __attribute__((vector_size(kChunk)));
using Shorts = std::uint16_t __attribute__((vector_size(kChunk)));

// Nonzero when one of the line's first kLineWidth columns lies outside its
// range, or is a line end (which the free columns would otherwise let pass).
std::uint64_t columnsOutOfRange(const unsigned char *columns) {
  Chunk outside{};
  const Chunk lineEnds = Chunk{} + static_cast<unsigned char>('\n');
  for (const std::size_t start : kChunkStarts) {
    Chunk bytes;
    Chunk low;
    Chunk span;
    Chunk odd;
    Chunk pair;
    std::memcpy(&bytes, columns + start, kChunk);
    std::memcpy(&low, kRanges.low.data() + start, kChunk);
    std::memcpy(&span, kRanges.span.data() + start, kChunk);
    std::memcpy(&odd, kRanges.odd.data() + start, kChunk);
    std::memcpy(&pair, kRanges.pair.data() + start, kChunk);
    const Chunk offset = bytes - low;
    // What exceeds the span (a minimum and a subtraction, where vector
    // units have both for bytes), and each byte's bit 1 in its bit 0 by a
    // shift of 16-bit lanes (the bit a byte takes from its neighbour is
    // masked off).
    const Chunk excess = offset - (offset < span ? offset : span);
    const auto halved = (Chunk)((Shorts)offset >> 1);
    outside |= excess | static_cast<Chunk>(bytes == lineEnds) | ((offset & odd) ^ (halved & pair));
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &outside, sizeof halves);
  return halves[0] | halves[1];
}

// An amplitude whose columns have been checked. Its digit columns "ddddEsxx"
// are read as one word: less '0' in the digit bytes (the mark and the sign
// cleared), times ten plus the next byte gives the two-digit numbers of the
// mantissa in bytes 0 and 2 and the exponent in byte 6, none beyond 99.
ShortDecimal amplitudeOf(const unsigned char *p) {
  const std::uint64_t digits =
      (loadLittle<std::uint64_t>(p + 2) - 0x3030000030303030u) & 0xFFFF0000FFFFFFFFu;
  const std::uint64_t pairs = digits * 10 + (digits >> 8);
  const auto exponent = static_cast<int>(pairs >> 48 & 0xFF);
  ShortDecimal number;
  number.negative = p[0] == '-';
  number.mantissa = static_cast<std::uint32_t>((pairs & 0xFF) * 100 + (pairs >> 16 & 0xFF));
  number.power = (p[7] == '-' ? -exponent : exponent) - kDecimals;
  return number;
}

// The six amplitudes in 16-byte vectors (which every target has), two to a
// vector, each in a 64-bit lane; read as the native byte order lays out
// 16-bit lanes, which the steps below take to be little-endian.
using Words = std::uint64_t __attribute__((vector_size(16)));
using Quad = std::uint32_t __attribute__((vector_size(16)));
using SignedQuad = std::int32_t __attribute__((vector_size(16)));
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using FloatQuad = float __attribute__((vector_size(16)));
constexpr std::size_t kPairs = kAmplitudes / 2;

namespace lanes = short_decimal_detail;

// The mantissa is formed 2^16 times too large (below), and the powers are
// scaled to match: exact, as no product of the two leaves the normal
// doubles.
constexpr int kMantissaShift = 16;
constexpr double kMantissaScale = 0x1p-16;

// An amplitude's columns "Esxx" (mark, sign, exponent) read as a little-end
// word less "E+00" hold s - '+' (0 or 2) and the exponent's digits in bytes
// 1 to 3; one multiplication gathers 50, 10 and 1 times them in the top
// byte, the other products staying below it or beyond the word: the index
// of the power, 0 … 99 for +00 … +99 and 100 … 199 for -00 … -99.
constexpr std::uint32_t kExponentText = 'E' | '+' << 8 | '0' << 16 | '0' << 24;
constexpr std::uint32_t kExponentWeights = 50u << 16 | 10u << 8 | 1u;
constexpr std::size_t kExponentIndices = 200;

std::size_t exponentIndex(const unsigned char *p) {
  const std::uint32_t offsets = loadLittle<std::uint32_t>(p + 6) - kExponentText;
  return (offsets * kExponentWeights) >> 24;
}

// 10^power (the double nearest to it) times the mantissa's scale for each
// index where the double path takes the power: from kLowestDecidedPower on
// no product of a nonzero four-digit mantissa is below the normal floats,
// up to kHighestDecidedPower none is above them. Elsewhere 2^1000, which
// leaves a zero mantissa zero (decided, as the short conversion decides it)
// and makes any other product far too large (undecided).
constexpr int kLowestDecidedPower = -37;
constexpr int kHighestDecidedPower = 34;
constexpr double kUndecidedPower = 0x1p1000;
static_assert(1e-37 > lanes::kMinNormal && kLowestDecidedPower >= lanes::kMinPower);
static_assert(9999 * 1e34 < lanes::kMax && kHighestDecidedPower <= lanes::kMaxPower);
constexpr auto kIndexPowers = [] {
  std::array<double, kExponentIndices> powers{};
  powers.fill(kUndecidedPower);
  for (std::size_t index = 0; index < kExponentIndices; ++index) {
    const int exponent = static_cast<int>(index % 100);
    const int power = (index < 100 ? exponent : -exponent) - kDecimals;
    if (power >= kLowestDecidedPower && power <= kHighestDecidedPower)
      powers[index] = kDoublePowers[power - kMinDoublePower] * kMantissaScale;
  }
  return powers;
}();

// Two amplitudes' mantissas times 2^16, signed, in doubles. Each lane holds
// the columns "l.ddddEs": less '0' in the digit pairs, times ten plus the
// next byte gives the two-digit numbers A and B in bytes 2 and 4; times 100
// and 1 they are the 16-bit lanes 1 and 2, whose sum, added by a shift of
// the word, is in lane 1: 2^16 times the mantissa, exact in a double's
// significand beside 2^52, which is then taken away. The lead '-' is odd,
// '0' even: its lowest bit is the sign.
Pair signedMantissas(const unsigned char *first, const unsigned char *second) {
  const Words words = {loadLittle<std::uint64_t>(first), loadLittle<std::uint64_t>(second)};
  const auto columns = (Shorts)words;
  const Shorts digits = columns - Shorts{0, 0x3030, 0x3030, 0, 0, 0x3030, 0x3030, 0};
  const Shorts pairs = (digits * 10 + (digits >> 8)) & 0xFF;
  const auto weighted = (Words)(pairs * Shorts{0, 100, 1, 0, 0, 100, 1, 0});
  const Words shifted = (weighted + (weighted >> 16)) & (Words{} + (0xFFFFu << kMantissaShift));
  const Pair magnitudes = (Pair)(shifted | 0x4330000000000000u) - 0x1p52;
  return (Pair)((Words)magnitudes | (words << 63));
}

// The upper halves of doubles from 2^128 on (no decided product is), and
// the window of a float midpoint less its margin and plus it, in the 29
// bits of a double's significand below a float's, as an offset from its
// first value: each below 2^31, so signed comparisons take them.
constexpr std::int32_t kLargeUpper = std::bit_cast<std::uint64_t>(0x1p128) >> 32;
constexpr auto kBelowFloatPrecision = static_cast<std::uint32_t>(lanes::kBelowFloatPrecision);
constexpr auto kMidpointLow =
    static_cast<std::uint32_t>(lanes::kFloatMidpoint - lanes::kMidpointMarginInDoubleUlps);
constexpr auto kMidpointSpan = static_cast<std::int32_t>(2 * lanes::kMidpointMarginInDoubleUlps);
constexpr std::uint32_t kMagnitudeBits = 0x7FFFFFFFu;

// Nonzero lanes where a product is undecided: a float midpoint lies within
// its error, or its power was not one the double path takes.
SignedQuad undecidedLanes(Pair first, Pair second) {
  const Quad lower = __builtin_shufflevector((Quad)first, (Quad)second, 0, 2, 4, 6);
  const Quad upper =
      __builtin_shufflevector((Quad)first, (Quad)second, 1, 3, 5, 7) & kMagnitudeBits;
  const auto fromMidpointLow = (SignedQuad)((lower - kMidpointLow) & kBelowFloatPrecision);
  return (fromMidpointLow <= kMidpointSpan) | ((SignedQuad)upper >= kLargeUpper);
}

// The six amplitudes by the short conversion's double path, the mantissa
// times the double nearest 10^power: true when every one is decided, which
// gives the bits the float operations would.
bool readAmplitudes(const unsigned char *fields, float *amplitudes) {
  if constexpr (std::endian::native != std::endian::little)
    return false;
  Pair products[kPairs];
  for (std::size_t j = 0; j < kPairs; ++j) {
    const unsigned char *first = fields + kAmplitudeStride * 2 * j;
    const unsigned char *second = first + kAmplitudeStride;
    products[j] = signedMantissas(first, second) *
                  Pair{kIndexPowers[exponentIndex(first)], kIndexPowers[exponentIndex(second)]};
  }
  const SignedQuad undecided =
      undecidedLanes(products[0], products[1]) | undecidedLanes(products[2], products[2]);
  std::uint64_t halves[2];
  std::memcpy(halves, &undecided, sizeof halves);
  if ((halves[0] | halves[1]) != 0)
    return false;
  const FloatQuad firstFour =
      __builtin_shufflevector(__builtin_convertvector(products[0], FloatPair),
                              __builtin_convertvector(products[1], FloatPair), 0, 1, 2, 3);
  const FloatPair lastTwo = __builtin_convertvector(products[2], FloatPair);
  std::memcpy(amplitudes, &firstFour, sizeof firstFour);
  std::memcpy(amplitudes + 4, &lastTwo, sizeof lastTwo);
  return true;
}

} // namespace

bool readUsualLine(std::string_view line, float &time, float *amplitudes) {
  if (line.size() < kLineWidth)
    return false;
  const auto *columns = reinterpret_cast<const unsigned char *>(line.data());
  const unsigned char *fields = columns + kFirstAmplitudeStart;
  // All checks first, with one branch for the line.
  ShortDecimal number;
  if (columnsOutOfRange(columns) != 0 || !scanTime(columns + kTimeStart, number) ||
      !roundShortDecimal(number, time))
    return false;
  if (readAmplitudes(fields, amplitudes))
    return true;
  for (std::size_t k = 0; k < kAmplitudes; ++k)
    if (!roundShortDecimal(amplitudeOf(fields + kAmplitudeStride * k), amplitudes[k]))
      return false;
  return true;
}

// Flattened: the line's reading inlined into the loop keeps its constants
// in registers from one line to the next.
[[gnu::flatten]] std::size_t readUsualLines(std::string_view text, std::size_t maxLines,
                                            float *times, float *amplitudeRows,
                                            std::size_t &length) {
  return readLinesWith<readUsualLine>(text, maxLines, times, amplitudeRows, length);
}

} // namespace zk::portable
