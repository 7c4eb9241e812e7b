#include "format/number_fields.h"

#include "format/exponent_digits.h"
#include "format/layout.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace zk {
namespace {

// The longest fixed-point text of a float: 39 integer digits, the point and
// up to a record's width of decimals.
constexpr int kDigitCapacity = kMaxRecordWidth + 64;

void fillAsterisks(int width, char *field) {
  std::memset(field, '*', static_cast<std::size_t>(width));
}

// Right-justifies `text` in the field, or fills it with asterisks when too wide.
void placeRight(std::string_view text, int width, char *field) {
  const auto length = static_cast<int>(text.size());
  if (length > width)
    return fillAsterisks(width, field);
  std::memset(field, ' ', static_cast<std::size_t>(width - length));
  std::memcpy(field + (width - length), text.data(), text.size());
}

// NaN, and infinities spelt in full where nine columns allow it.
void writeNonFinite(float value, int width, char *field) {
  if (std::isnan(value))
    return placeRight("NaN", width, field);
  const bool negative = std::signbit(value);
  const std::string_view word = width >= 9 ? "Infinity" : "Inf";
  char text[9];
  std::size_t length = 0;
  if (negative)
    text[length++] = '-';
  std::memcpy(text + length, word.data(), word.size());
  placeRight({text, length + word.size()}, width, field);
}

// "00" "01" … "99"
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The `count` decimal digits of `digits`, most significant first, two at a time.
void writeDigits(std::uint32_t digits, int count, char *out) {
  char *end = out + count;
  for (; count >= 2; count -= 2, digits /= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (digits % 100)], 2);
  }
  if (count == 1)
    end[-1] = static_cast<char>('0' + digits);
}

// The d correctly rounded significant digits of the exact value by the
// library's exact conversion; returns x of the mantissa form 0.d1…dd × 10^x.
int exactMantissaDigits(float value, int decimals, char *digits) {
  // d1.d2…dd e±y, so the mantissa 0.d1…dd has x = y + 1.
  char scientific[kDigitCapacity];
  const char *end = std::to_chars(scientific, scientific + kDigitCapacity, std::fabs(value),
                                  std::chars_format::scientific, decimals - 1)
                        .ptr;
  const char *mark = static_cast<const char *>(
      std::memchr(scientific, 'e', static_cast<std::size_t>(end - scientific)));
  int exponent = 0;
  std::from_chars(mark + 1 + (mark[1] == '+'), end, exponent);
  digits[0] = scientific[0];
  if (decimals > 1)
    std::memcpy(digits + 1, scientific + 2, static_cast<std::size_t>(decimals - 1));
  return exponent + 1;
}

// The mantissa digits of the exponent form (all zero for zero) and its
// exponent; the scaled fast path decides all but the values near a midpoint.
int mantissaDigits(float value, int decimals, char *digits) {
  if (value == 0.0f) {
    std::memset(digits, '0', static_cast<std::size_t>(decimals));
    return 0;
  }
  ExponentDigits fast;
  if (decimals > kMaxFastDigits || !fastExponentDigits(value, decimals, fast))
    return exactMantissaDigits(value, decimals, digits);
  writeDigits(fast.digits, decimals, digits);
  return fast.exponent;
}

} // namespace

void writeIntegerField(std::int64_t value, int width, char *field) {
  char text[24];
  const char *end = std::to_chars(text, text + sizeof text, value).ptr;
  placeRight({text, static_cast<std::size_t>(end - text)}, width, field);
}

void writeFixedField(float value, int width, int decimals, char *field) {
  if (!std::isfinite(value))
    return writeNonFinite(value, width, field);
  char text[kDigitCapacity];
  char *end =
      std::to_chars(text, text + kDigitCapacity, value, std::chars_format::fixed, decimals).ptr;
  if (decimals == 0)
    *end++ = '.';
  std::string_view digits(text, static_cast<std::size_t>(end - text));
  const bool negative = digits.front() == '-';
  const std::size_t zeroAt = negative ? 1 : 0;
  if (static_cast<int>(digits.size()) > width && digits.size() > zeroAt + 1 &&
      digits[zeroAt] == '0' && digits[zeroAt + 1] == '.') {
    // No room for the optional zero before the point: drop it.
    std::memmove(text + zeroAt, text + zeroAt + 1, digits.size() - zeroAt - 1);
    digits.remove_suffix(1);
  }
  placeRight(digits, width, field);
}

void writeExponentField(float value, int width, int decimals, char *field) {
  if (!std::isfinite(value))
    return writeNonFinite(value, width, field);
  const bool negative = std::signbit(value);
  const int required = (negative ? 1 : 0) + 1 + decimals + 4;
  if (required > width)
    return fillAsterisks(width, field);
  const int length = required < width ? required + 1 : required; // with the optional zero
  char *text = field;
  for (const char *start = field + (width - length); text < start; ++text)
    *text = ' '; // a few blanks at most, fewer than a call to memset costs

  if (negative)
    *text++ = '-';
  if (length > required)
    *text++ = '0';
  *text++ = '.';
  const int exponent = mantissaDigits(value, decimals, text);
  text += decimals;
  // A float's decimal exponent lies within -44 … +39: always two digits.
  const int magnitude = exponent < 0 ? -exponent : exponent;
  assert(magnitude <= 99);
  *text++ = 'E';
  *text++ = exponent < 0 ? '-' : '+';
  writeDigits(static_cast<std::uint32_t>(magnitude), 2, text);
}

void writeUsualExponentFields(std::span<const float> values, char *fields) {
  for (const float value : values) {
    writeExponentField(value, 10, 4, fields);
    fields += 10;
  }
}

} // namespace zk
