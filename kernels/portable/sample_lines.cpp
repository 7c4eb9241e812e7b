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
// beyond the line).
constexpr std::size_t kChunk = 16;
constexpr std::size_t kChunks = 5;
constexpr std::size_t kChunkStarts[kChunks] = {0, 16, 32, 48, kLineWidth - kChunk};
constexpr std::size_t kCheckedWidth = kChunk * kChunks;
using Chunk = unsigned char __attribute__((vector_size(kChunk)));
using SignedChunk = signed char __attribute__((vector_size(kChunk)));

// The column ranges in the form two byte operations test on b + (0x80 -
// low): a byte b passes when it lies in [low, low + span], that is when the
// sum is at most span - 0x80 as a signed byte (below `bound`), or when it is
// `other` (the sum `shiftedOther`). A column that allows the two ends of its
// range only takes the upper one as its range and the lower as `other`; a
// free column takes everything but a line end.
struct ChunkChecks {
  alignas(kChunk) std::array<unsigned char, kCheckedWidth> bias{};
  alignas(kChunk) std::array<signed char, kCheckedWidth> bound{};
  alignas(kChunk) std::array<signed char, kCheckedWidth> shiftedOther{};
};

constexpr ChunkChecks makeChunkChecks() {
  ChunkChecks checks;
  for (std::size_t chunk = 0; chunk < kChunks; ++chunk)
    for (std::size_t i = 0; i < kChunk; ++i) {
      const std::size_t column = kChunkStarts[chunk] + i;
      auto low = static_cast<unsigned>(kRanges.low[column]);
      auto span = static_cast<unsigned>(kRanges.span[column]);
      unsigned other = low;
      if (span == 0xFF) {
        low = '\n' + 1;
        span = 0xFE;
        other = low;
      } else if (kRanges.odd[column] != 0) {
        low += span;
        span = 0;
      }
      const std::size_t b = kChunk * chunk + i;
      checks.bias[b] = static_cast<unsigned char>(0x80 - low);
      checks.bound[b] = static_cast<signed char>(static_cast<int>(span) - 0x80 + 1);
      checks.shiftedOther[b] = static_cast<signed char>((other + 0x80 - low) & 0xFF);
    }
  return checks;
}

constexpr ChunkChecks kChunkChecks = makeChunkChecks();

template <typename Vector, typename Byte>
Vector chunkOf(const std::array<Byte, kCheckedWidth> &table, std::size_t chunk) {
  Vector vector;
  std::memcpy(&vector, table.data() + kChunk * chunk, kChunk);
  return vector;
}

// All ones in every byte when each of the line's first kLineWidth columns
// lies in its range and is no line end (which the free columns would
// otherwise let pass).
SignedChunk usualColumns(const unsigned char *columns) {
  SignedChunk usual = ~SignedChunk{};
  for (std::size_t chunk = 0; chunk < kChunks; ++chunk) {
    Chunk bytes;
    std::memcpy(&bytes, columns + kChunkStarts[chunk], kChunk);
    const auto shifted = (SignedChunk)(bytes + chunkOf<Chunk>(kChunkChecks.bias, chunk));
    usual &= (chunkOf<SignedChunk>(kChunkChecks.bound, chunk) > shifted) |
             (shifted == chunkOf<SignedChunk>(kChunkChecks.shiftedOther, chunk));
  }
  return usual;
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
using Shorts = std::uint16_t __attribute__((vector_size(16)));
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
// of the power, 0 … 99 for +00 … +99 and 100 … 199 for -00 … -99. Columns
// of another kind give some other index below 256, whose power is never
// used: the line is declined.
constexpr std::uint32_t kExponentText = 'E' | '+' << 8 | '0' << 16 | '0' << 24;
constexpr std::uint32_t kExponentWeights = 50u << 16 | 10u << 8 | 1u;
constexpr std::size_t kPowerIndices = 200;
constexpr std::size_t kExponentIndices = 256;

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
  for (std::size_t index = 0; index < kPowerIndices; ++index) {
    const int exponent = static_cast<int>(index % 100);
    const int power = (index < 100 ? exponent : -exponent) - kDecimals;
    if (power >= kLowestDecidedPower && power <= kHighestDecidedPower)
      powers[index] = kDoublePowers[power - kMinDoublePower] * kMantissaScale;
  }
  return powers;
}();

// Two amplitudes' mantissas times 2^16, signed, in doubles. Each lane holds
// the columns "l.ddddEs". A 16-bit lane of two digit characters a b times
// 0x0A01 holds 10a + b in its upper byte, which is 10 × tens + ones + 16
// (for the '0's): the two-digit numbers A and B in lanes 1 and 2, which times
// 100 and 1, added by a shift of the word, are 100A + B + 1616 in lane 1,
// exact in a double's significand beside 2^52, which is then taken away with
// the 1616. The lead '-' is odd, '0' even: its lowest bit is the sign.
constexpr std::uint64_t kDigitCharacters = 100 * 16 + 16;
constexpr double kMantissaOffset = 0x1p52 + kDigitCharacters * 0x1p16;

Pair signedMantissas(const unsigned char *first, const unsigned char *second) {
  const Words words = {loadLittle<std::uint64_t>(first), loadLittle<std::uint64_t>(second)};
  // (The other lanes' factor zero keeps GCC from forming the product by shifts.)
  const Shorts pairs = ((Shorts)words * Shorts{0, 0x0A01, 0x0A01, 0, 0, 0x0A01, 0x0A01, 0}) >> 8;
  const auto weighted = (Words)(pairs * Shorts{0, 100, 1, 0, 0, 100, 1, 0});
  const Words shifted = (weighted + (weighted >> 16)) & (Words{} + (0xFFFFu << kMantissaShift));
  const Pair magnitudes = (Pair)(shifted | 0x4330000000000000u) - kMantissaOffset;
  return (Pair)((Words)magnitudes | (words << 63));
}

// Whether a product is undecided, a float midpoint within its error or its
// power not one the double path takes (the upper half of its magnitude
// from that of 2^128 on, which no decided product reaches), tested on the
// halves of each 64-bit lane at once: the lower half's 29 bits below a
// float's precision t, and the upper half's magnitude u, each taken from a
// base, are below the limit exactly when t lies in [midpoint - margin,
// midpoint + margin] (the base puts that window at the least 32-bit
// integers) or u is at least that of 2^128.
constexpr auto kBelowFloatPrecision = static_cast<std::uint32_t>(lanes::kBelowFloatPrecision);
constexpr auto kMidpointLow =
    static_cast<std::uint32_t>(lanes::kFloatMidpoint - lanes::kMidpointMarginInDoubleUlps);
constexpr auto kMidpointSpan = static_cast<std::uint32_t>(2 * lanes::kMidpointMarginInDoubleUlps);
constexpr std::uint32_t kMagnitudeBits = 0x7FFFFFFFu;
constexpr std::uint32_t kLargeUpper = std::bit_cast<std::uint64_t>(0x1p128) >> 32;
constexpr std::uint32_t kLeastInteger = 0x80000000u;
constexpr Quad kDecisionMask = {kBelowFloatPrecision, kMagnitudeBits, kBelowFloatPrecision,
                                kMagnitudeBits};
constexpr Quad kDecisionBase = {kLeastInteger + kMidpointLow + kMidpointSpan, kMagnitudeBits,
                                kLeastInteger + kMidpointLow + kMidpointSpan, kMagnitudeBits};
constexpr SignedQuad kDecisionLimit = {static_cast<std::int32_t>(kLeastInteger + kMidpointSpan + 1),
                                       static_cast<std::int32_t>(kLeastInteger - kLargeUpper),
                                       static_cast<std::int32_t>(kLeastInteger + kMidpointSpan + 1),
                                       static_cast<std::int32_t>(kLeastInteger - kLargeUpper)};

SignedQuad undecidedLanes(Pair products) {
  const auto fromBase = (SignedQuad)(kDecisionBase - ((Quad)products & kDecisionMask));
  return fromBase < kDecisionLimit;
}

// The six amplitudes' products by the short conversion's double path, the
// mantissa times the double nearest 10^power, and nonzero lanes where one
// is undecided; where none is, they give the bits the float operations
// would.
SignedQuad amplitudeProducts(const unsigned char *fields, Pair *products) {
  SignedQuad undecided{};
  for (std::size_t j = 0; j < kPairs; ++j) {
    const unsigned char *first = fields + kAmplitudeStride * 2 * j;
    const unsigned char *second = first + kAmplitudeStride;
    products[j] = signedMantissas(first, second) *
                  Pair{kIndexPowers[exponentIndex(first)], kIndexPowers[exponentIndex(second)]};
    undecided |= undecidedLanes(products[j]);
  }
  return undecided;
}

bool allOnes(Words words) {
  return (words[0] & words[1]) == ~std::uint64_t{0};
}

// The amplitudes one by one by the short conversion.
bool roundAmplitudes(const unsigned char *fields, float *amplitudes) {
  for (std::size_t k = 0; k < kAmplitudes; ++k)
    if (!roundShortDecimal(amplitudeOf(fields + kAmplitudeStride * k), amplitudes[k]))
      return false;
  return true;
}

// A line's values as the lanes leave them.
struct LineValues {
  float time;
  Pair products[kPairs];
};

// True with the values of the line at `columns` when its columns are usual
// and every product is decided: all checks first, with one branch for them.
bool decideLine(const unsigned char *columns, LineValues &values) {
  if constexpr (std::endian::native != std::endian::little)
    return false;
  ShortDecimal number;
  if (!scanTime(columns + kTimeStart, number))
    return false;
  const auto usual = (Words)usualColumns(columns);
  const auto undecided = (Words)amplitudeProducts(columns + kFirstAmplitudeStart, values.products);
  return allOnes(usual & ~undecided) && roundShortDecimal(number, values.time);
}

// The first four amplitudes converted as one vector of four doubles (two
// halves on 16-byte targets): before storing a pair of floats GCC 12 clears
// the register's upper half, before storing four it does not.
void storeLine(const LineValues &values, float &time, float *amplitudes) {
  time = values.time;
  const FloatQuad firstFour = __builtin_convertvector(
      __builtin_shufflevector(values.products[0], values.products[1], 0, 1, 2, 3), FloatQuad);
  const FloatPair lastTwo = __builtin_convertvector(values.products[2], FloatPair);
  std::memcpy(amplitudes, &firstFour, sizeof firstFour);
  std::memcpy(amplitudes + 4, &lastTwo, sizeof lastTwo);
}

} // namespace

bool readUsualLine(std::string_view line, float &time, float *amplitudes) {
  if (line.size() < kLineWidth)
    return false;
  const auto *columns = reinterpret_cast<const unsigned char *>(line.data());
  LineValues values;
  if (decideLine(columns, values)) {
    storeLine(values, time, amplitudes);
    return true;
  }
  ShortDecimal number;
  return allOnes((Words)usualColumns(columns)) && scanTime(columns + kTimeStart, number) &&
         roundShortDecimal(number, time) &&
         roundAmplitudes(columns + kFirstAmplitudeStart, amplitudes);
}

// Flattened: the line's reading inlined into the loop keeps its constants
// in registers from one line to the next.
[[gnu::flatten]] std::size_t readUsualLines(std::string_view text, std::size_t maxLines,
                                            float *times, float *amplitudeRows,
                                            std::size_t &length) {
  return readLinesWith<readUsualLine>(text, maxLines, times, amplitudeRows, length);
}

} // namespace zk::portable
