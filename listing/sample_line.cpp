#include "listing/sample_line.h"

#include "format/short_decimal.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zk {
namespace {

// Columns of the layout (1x,f8.4,6(1x,e10.4)), from 0.
constexpr std::size_t kTimeStart = 1;
constexpr std::size_t kFirstAmplitudeStart = 10;
constexpr std::size_t kAmplitudeStride = 11;
constexpr std::size_t kLineWidth = 75;
constexpr int kDecimals = 4;

// Bytes in memory order, the first the lowest, whatever the machine's byte order.
std::uint64_t loadLittle(const char *p, int count) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, static_cast<std::size_t>(count));
    return word;
  }
  for (int i = count - 1; i >= 0; --i)
    word = word << 8 | static_cast<unsigned char>(p[i]);
  return word;
}

// Zero when each of the word's bytes is a digit, nonzero otherwise: a digit's
// high nibble is 3 and adding 6 leaves it so.
std::uint64_t nonDigits(std::uint64_t bytes) {
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  return ((bytes & kHigh) | (((bytes + 0x0606060606060606u) & kHigh) >> 4)) ^ 0x3333333333333333u;
}

// Four digit bytes, the first the most significant, as their number.
std::uint32_t fourDigitValue(std::uint64_t digits) {
  const std::uint64_t values = digits - 0x30303030u;
  const std::uint64_t pairs = values * 10 + (values >> 8); // bytes 0 and 2: two-digit numbers
  return static_cast<std::uint32_t>((pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF));
}

// e10.4 in the producer's shape "0.dddd E±dd", with a 0, blank, + or - in
// front; zero `bad` when the field has it.
ShortDecimal scanAmplitude(const char *p, std::uint64_t &bad) {
  constexpr std::uint64_t kLeads = std::uint64_t{1} << ' ' | std::uint64_t{1} << '+' |
                                   std::uint64_t{1} << '-' | std::uint64_t{1} << '0';
  constexpr std::uint64_t kMarks = std::uint64_t{0xFF} << 8 | std::uint64_t{0xFF} << 48;
  constexpr std::uint64_t kPointAndE = std::uint64_t{'.'} << 8 | std::uint64_t{'E'} << 48;
  const std::uint64_t word = loadLittle(p, 8); // lead '.' d d d d 'E' sign
  const std::uint64_t exponentDigits = loadLittle(p + 8, 2);
  const std::uint64_t lead = word & 0xFF;
  const std::uint64_t sign = word >> 56; // '+' or '-': 0x2B or 0x2D
  const std::uint64_t digits =
      (word >> 16 & 0xFFFFFFFFu) | exponentDigits << 32 | std::uint64_t{0x3030} << 48;
  bad |= nonDigits(digits) | ((word & kMarks) ^ kPointAndE) | ((sign - '+') & ~std::uint64_t{2}) |
         (lead >> 6) | (~kLeads >> (lead & 63) & 1);
  const int exponent =
      static_cast<int>(((exponentDigits & 0xFF) - '0') * 10 + ((exponentDigits >> 8) - '0'));
  ShortDecimal number;
  number.negative = lead == '-';
  number.mantissa = fourDigitValue(word >> 16 & 0xFFFFFFFFu);
  number.power = (sign == '-' ? -exponent : exponent) - kDecimals;
  return number;
}

// f8.4 in the producer's shape: up to three columns of blanks, a sign and
// digits before the point, four digits after it.
bool scanTime(const char *p, ShortDecimal &number) {
  const std::uint64_t fraction = loadLittle(p + 4, 4);
  if (p[3] != '.' || (nonDigits(fraction | std::uint64_t{0x30303030} << 32) != 0))
    return false;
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
  number.mantissa = whole * 10000 + fourDigitValue(fraction);
  number.power = -kDecimals;
  return true;
}

} // namespace

bool readUsualSampleLine(std::string_view line, float (&values)[kSampleLineValues]) {
  if (line.size() < kLineWidth)
    return false;
  const char *p = line.data();
  ShortDecimal number;
  if (!scanTime(p + kTimeStart, number) || !roundShortDecimal(number, values[0]))
    return false;
  for (int k = 0; k < kSampleLineValues - 1; ++k) {
    std::uint64_t bad = 0;
    number = scanAmplitude(
        p + kFirstAmplitudeStart + kAmplitudeStride * static_cast<std::size_t>(k), bad);
    if (bad != 0 || !roundShortDecimal(number, values[k + 1]))
      return false;
  }
  return true;
}

} // namespace zk
