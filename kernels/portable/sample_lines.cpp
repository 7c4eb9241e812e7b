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
  for (std::size_t k = 0; k < kAmplitudes; ++k)
    if (!roundShortDecimal(amplitudeOf(fields + kAmplitudeStride * k), amplitudes[k]))
      return false;
  return true;
}

std::size_t readUsualLines(std::string_view text, std::size_t maxLines, float *times,
                           float *amplitudeRows, std::size_t &length) {
  return readLinesWith<readUsualLine>(text, maxLines, times, amplitudeRows, length);
}

} // namespace zk::portable
