#include "format/short_decimal.h"

#include <cstdint>

namespace zk {
namespace {

// Nine digits, leading zeros included, always fit the 32-bit mantissa.
constexpr int kMaxDigits = 9;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The field's characters in order, blanks included.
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

// Up to three exponent digits after an optional sign; false for none or more
// (the general path takes longer exponents).
bool readShortExponent(Cursor &c, int &exponent) {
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
  // Six of the n columns are the lead, the point, the mark, the exponent's
  // sign and its two digits: the other n - 6 are the mantissa's digits.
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
    if (!readShortExponent(c, exponent))
      return false;
  } else if (mark == '+' || mark == '-') {
    if (!readShortExponent(c, exponent))
      return false;
  }
  if (!c.atEnd())
    return false;
  number.power = exponent - (decimals >= 0 ? decimals : impliedDecimals);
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
