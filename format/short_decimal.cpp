#include "format/short_decimal.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace zk {
namespace {

// Every power of ten up to 10^22 is exact in a double (5^22 < 2^53).
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
// The 29 bits of a double's significand below a float's 24, and their value
// at a midpoint between two floats.
constexpr std::uint64_t kBelowFloatPrecision = (std::uint64_t{1} << 29) - 1;
constexpr std::uint64_t kFloatMidpoint = std::uint64_t{1} << 28;
constexpr double kMinNormal = std::numeric_limits<float>::min();
constexpr double kMax = std::numeric_limits<float>::max();
// Nine digits, leading zeros included, always fit the 32-bit mantissa.
constexpr int kMaxDigits = 9;

// sign × mantissa × 10^power
struct ShortDecimal {
  bool negative = false;
  std::uint32_t mantissa = 0;
  int power = 0;
};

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

// Appends the digits that follow to `mantissa`; stops at the first non-digit.
// Ten or more digits are refused by their count before the value is used.
std::uint32_t readDigits(Cursor &c, std::uint32_t mantissa) {
  for (; isDigit(c.peek()); ++c.at)
    mantissa = mantissa * 10 + static_cast<std::uint32_t>(*c.at - '0');
  return mantissa;
}

// Up to three exponent digits after an optional sign; false for none or more.
bool readExponent(Cursor &c, int &exponent) {
  const bool negative = readSign(c);
  int magnitude = 0;
  int digits = 0;
  for (; isDigit(c.peek()); ++c.at) {
    if (++digits > 3)
      return false;
    magnitude = magnitude * 10 + (*c.at - '0');
  }
  exponent = negative ? -magnitude : magnitude;
  return digits > 0;
}

// The shape the listing's producer writes in every amplitude field, at fixed
// positions: "0.dddd E±dd" or "-.dddd E±dd" (a blank or + for the 0 too).
bool scanExponentShape(std::string_view field, ShortDecimal &number) {
  const std::size_t n = field.size();
  if (n < 7 || n > 6 + kMaxDigits)
    return false;
  const char *p = field.data();
  const char lead = p[0];
  const char mark = static_cast<char>(p[n - 4] | 0x20); // E and D in either case
  const char sign = p[n - 3];
  if (p[1] != '.' || (lead != '0' && lead != '-' && lead != ' ' && lead != '+') ||
      (mark != 'e' && mark != 'd') || (sign != '+' && sign != '-') || !isDigit(p[n - 2]) ||
      !isDigit(p[n - 1]))
    return false;
  std::uint32_t mantissa = 0;
  for (std::size_t i = 2; i < n - 4; ++i) {
    if (!isDigit(p[i]))
      return false;
    mantissa = mantissa * 10 + static_cast<std::uint32_t>(p[i] - '0');
  }
  const int exponent = (p[n - 2] - '0') * 10 + (p[n - 1] - '0');
  number.negative = lead == '-';
  number.mantissa = mantissa;
  number.power = (sign == '-' ? -exponent : exponent) - static_cast<int>(n - 6);
  return true;
}

// Any short shape, character by character.
bool scanShortField(std::string_view field, int impliedDecimals, ShortDecimal &number) {
  Cursor c{field.data(), field.data() + field.size()};
  while (c.peek() == ' ')
    ++c.at;
  if (c.atEnd())
    return false; // all blank: the general path has the rule
  number.negative = readSign(c);
  const char *digitsStart = c.at;
  number.mantissa = readDigits(c, 0);
  int decimals = -1; // digits after the point, -1 without a point
  int digits = static_cast<int>(c.at - digitsStart);
  if (c.peek() == '.') {
    ++c.at;
    const char *decimalsStart = c.at;
    number.mantissa = readDigits(c, number.mantissa);
    decimals = static_cast<int>(c.at - decimalsStart);
    digits += decimals;
  }
  if (digits == 0 || digits > kMaxDigits)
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
  if (!c.atEnd())
    return false;
  number.power = exponent - (decimals >= 0 ? decimals : impliedDecimals);
  return true;
}

// The float nearest to the record's value, when one double operation and a
// checked rounding decide it.
bool roundShortDecimal(const ShortDecimal &number, float &value) {
  if (number.power < -kMaxExactPower || number.power > kMaxExactPower)
    return false;
  if (number.mantissa == 0) {
    value = number.negative ? -0.0f : 0.0f;
    return true;
  }
  // Mantissa and power are exact doubles, so the quotient or product is the
  // exact value rounded once to a double ...
  const auto exact = static_cast<double>(number.mantissa);
  const double wide =
      number.power >= 0 ? exact * kExactPowers[number.power] : exact / kExactPowers[-number.power];
  // ... and rounding that to a float rounds the exact value once, unless it
  // landed on a midpoint between two floats or outside the normal floats.
  const auto wideBits = std::bit_cast<std::uint64_t>(wide);
  if ((wideBits & kBelowFloatPrecision) == kFloatMidpoint || !(wide >= kMinNormal && wide <= kMax))
    return false;
  const auto magnitude = std::bit_cast<std::uint32_t>(static_cast<float>(wide));
  value = std::bit_cast<float>(magnitude | static_cast<std::uint32_t>(number.negative) << 31);
  return true;
}

} // namespace

bool readShortDecimal(std::string_view field, int impliedDecimals, float &value) {
  ShortDecimal number;
  const bool scanned =
      scanExponentShape(field, number) || scanShortField(field, impliedDecimals, number);
  return scanned && roundShortDecimal(number, value);
}

} // namespace zk
