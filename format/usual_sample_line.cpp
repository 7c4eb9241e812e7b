#include "format/usual_sample_line.h"

#include "format/short_decimal.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zk {
namespace {

// Columns of the layout (1x,f8.4,6(1x,e10.4)), from 0.
constexpr std::size_t kTimeStart = 1;
constexpr std::size_t kFirstAmplitudeStart = 10;
constexpr std::size_t kAmplitudeStride = 11;
constexpr std::size_t kAmplitudes = 6;
constexpr std::size_t kLineWidth = kUsualSampleLineWidth;
constexpr int kDecimals = 4;

// The line's columns are checked sixteen at a time, in chunks that start at
// these columns (the last one overlaps its neighbour so that none reaches
// beyond the line): every column must lie in its range [low, low + span].
constexpr std::size_t kChunk = 16;
constexpr std::size_t kChunkStarts[] = {0, 16, 32, 48, kLineWidth - kChunk};
using Chunk = unsigned char __attribute__((vector_size(kChunk)));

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

constexpr ColumnRanges kRanges = makeColumnRanges();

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
    outside |= static_cast<Chunk>(offset > span) | static_cast<Chunk>(bytes == lineEnds) |
               ((offset & odd) ^ ((offset >> 1) & pair));
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &outside, sizeof halves);
  return halves[0] | halves[1];
}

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
std::uint32_t fourDigitValue(const unsigned char *p) {
  const std::uint32_t values = loadLittle<std::uint32_t>(p) - 0x30303030u;
  const std::uint32_t pairs = values * 10 + (values >> 8); // bytes 0 and 2: two-digit numbers
  return (pairs & 0xFF) * 100 + (pairs >> 16 & 0xFF);
}

// The time's columns before the point: blanks, an optional sign, digits.
bool scanTime(const unsigned char *p, ShortDecimal &number) {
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

} // namespace

bool readUsualSampleLine(std::string_view line, float &time, float *amplitudes) {
  if (line.size() < kLineWidth)
    return false;
  const auto *columns = reinterpret_cast<const unsigned char *>(line.data());
  const unsigned char *fields = columns + kFirstAmplitudeStart;
  // All checks first, with one branch for the line.
  ShortDecimal number;
  if (columnsOutOfRange(columns) != 0 || !scanTime(columns + kTimeStart, number) ||
      !roundShortDecimal(number, time))
    return false;
  for (std::size_t k = 0; k < kAmplitudes; ++k)
    if (!roundShortDecimal(amplitudeOf(fields + kAmplitudeStride * k), amplitudes[k]))
      return false;
  return true;
}

bool readUsualSampleLineOf(std::string_view text, float &time, float *amplitudes,
                           std::size_t &length) {
  if (text.size() <= kLineWidth)
    return false;
  if (text[kLineWidth] == '\n')
    length = kLineWidth + 1;
  else if (text[kLineWidth] == '\r' && text.size() > kLineWidth + 1 && text[kLineWidth + 1] == '\n')
    length = kLineWidth + 2;
  else
    return false;
  return readUsualSampleLine(text.substr(0, kLineWidth), time, amplitudes);
}

} // namespace zk
