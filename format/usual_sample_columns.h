// The usual sample line's columns, as every path that reads it sees them:
// where its fields lie, the range each column must lie in, and how the usual
// lines at the start of the reader's text are taken one by one.
#pragma once

#include "format/usual_sample_line.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zk::usual_line {

// Columns of the layout (1x,f8.4,6(1x,e10.4)), from 0.
inline constexpr std::size_t kTimeStart = 1;
inline constexpr std::size_t kFirstAmplitudeStart = 10;
inline constexpr std::size_t kAmplitudeStride = 11;
inline constexpr std::size_t kAmplitudes = 6;
inline constexpr std::size_t kLineWidth = kUsualSampleLineWidth;
inline constexpr int kDecimals = 4;

// Every column must lie in its range [low, low + span]. Beyond that, columns
// that allow only the two ends of theirs: their offset x from `low` must have
// (x & odd) ^ ((x >> 1) & pair) zero, which leaves 0 and 3 of 0 … 3
// (odd = pair = 1) or 0 and 2 of 0 … 2 (odd = 1).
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

inline constexpr ColumnRanges kRanges = makeColumnRanges();

// The length, line end included, of the usual line at the start of `text`;
// 0 when the text holds no line of exactly the usual width there.
inline std::size_t usualLineLength(std::string_view text) {
  if (text.size() <= kLineWidth)
    return 0;
  if (text[kLineWidth] == '\n')
    return kLineWidth + 1;
  if (text[kLineWidth] == '\r' && text.size() > kLineWidth + 1 && text[kLineWidth + 1] == '\n')
    return kLineWidth + 2;
  return 0;
}

using LineReadFunction = bool (*)(std::string_view, float &, float *);

// The usual lines at the start of `text`, each by `readLine`, as
// readUsualSampleLinesOf takes them.
template <LineReadFunction readLine>
std::size_t readLinesWith(std::string_view text, std::size_t maxLines, float *times,
                          float *amplitudeRows, std::size_t &length) {
  std::size_t lines = 0;
  std::size_t taken = 0;
  for (; lines < maxLines; ++lines) {
    const std::string_view rest = text.substr(taken);
    const std::size_t lineLength = usualLineLength(rest);
    if (lineLength == 0 ||
        !readLine(rest.substr(0, kLineWidth), times[lines], amplitudeRows + kAmplitudes * lines))
      break;
    taken += lineLength;
  }
  length = taken;
  return lines;
}

} // namespace zk::usual_line
