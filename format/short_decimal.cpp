#include "format/short_decimal.h"

#include <cstdint>

namespace zk {
namespace {

// Every power of ten up to 10^10 is exact in a float (5^10 < 2^24).
constexpr float kExactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxExactPower = 10;
// A mantissa below 2^24 is exact in a float.
constexpr std::uint32_t kMaxExactMantissa = std::uint32_t{1} << 24;
constexpr int kMaxDigits = 8; // keeps the mantissa and its count small

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

struct Cursor {
  const char *at;
  const char *end;

  bool atEnd() const { return at == end; }
  char peek() const { return at == end ? '\0' : *at; }
};

bool readSign(Cursor &c) {
  const char sign = c.peek();
  if (sign == '+' || sign == '-')
    ++c.at;
  return sign == '-';
}

// Up to three exponent digits after an optional sign; false for none or more.
bool readExponent(Cursor &c, int &exponent) {
  const bool negative = readSign(c);
  int magnitude = 0;
  int digits = 0;
  for (; isDigit(c.peek()); ++c.at, ++digits)
    magnitude = magnitude * 10 + (*c.at - '0');
  exponent = negative ? -magnitude : magnitude;
  return digits > 0 && digits <= 3;
}

} // namespace

bool readShortDecimal(std::string_view field, int impliedDecimals, float &value) {
  Cursor c{field.data(), field.data() + field.size()};
  while (c.peek() == ' ')
    ++c.at;
  if (c.atEnd())
    return false; // all blank: the general path has the rule
  const bool negative = readSign(c);
  std::uint32_t mantissa = 0;
  int significant = 0;
  int digits = 0;
  int decimals = -1; // digits after the point, -1 without a point
  for (;; ++c.at) {
    const char ch = c.peek();
    if (ch == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (!isDigit(ch))
      break;
    ++digits;
    if (decimals >= 0)
      ++decimals;
    if (mantissa == 0 && ch == '0')
      continue;
    if (++significant > kMaxDigits)
      return false;
    mantissa = mantissa * 10 + static_cast<std::uint32_t>(ch - '0');
  }
  if (digits == 0)
    return false;
  int exponent = 0;
  const char mark = c.peek();
  if (mark == 'E' || mark == 'e' || mark == 'D' || mark == 'd') {
    ++c.at;
    if (!readExponent(c, exponent))
      return false;
  } else if (mark == '+' || mark == '-') {
    if (!readExponent(c, exponent))
      return false;
  }
  if (!c.atEnd() || mantissa > kMaxExactMantissa)
    return false;
  const int power = exponent - (decimals >= 0 ? decimals : impliedDecimals);
  if (power < -kMaxExactPower || power > kMaxExactPower)
    return false;
  // Both operands are exact, so the one operation rounds the exact value once.
  const auto exact = static_cast<float>(mantissa);
  const float magnitude = power >= 0 ? exact * kExactPowers[power] : exact / kExactPowers[-power];
  value = negative ? -magnitude : magnitude;
  return true;
}

} // namespace zk
