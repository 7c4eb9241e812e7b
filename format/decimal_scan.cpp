#include "format/decimal_scan.h"

#include <cstdint>

namespace zk {
namespace {

constexpr std::int32_t kExponentLimit = 100000;

// Yields the field's non-blank characters in order.
struct Cursor {
  std::string_view field;
  std::size_t position = 0;

  char peek() {
    while (position < field.size() && field[position] == ' ')
      ++position;
    return position < field.size() ? field[position] : '\0';
  }
  bool atEnd() { return peek() == '\0' && position == field.size(); }
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool readSign(Cursor &cursor) {
  const char c = cursor.peek();
  if (c == '+' || c == '-')
    ++cursor.position;
  return c == '-';
}

void addDigit(DecimalNumber &number, char digit) {
  if (number.digitCount < kMaxSignificantDigits)
    number.digits[number.digitCount++] = digit;
  else if (digit != '0')
    number.inexactTail = true;
}

// Reads the mantissa; false when it holds no digit. `digitsBeforePoint` counts
// every digit, leading zeros included, that stands before the point.
bool readMantissa(Cursor &cursor, DecimalNumber &number, std::int32_t &digitsBeforePoint,
                  bool &hasPoint) {
  bool anyDigit = false;
  std::int32_t leadingZeros = 0;
  std::int32_t allDigits = 0;
  for (char c = cursor.peek(); isDigit(c) || (c == '.' && !hasPoint); c = cursor.peek()) {
    ++cursor.position;
    if (c == '.') {
      hasPoint = true;
      digitsBeforePoint = allDigits;
      continue;
    }
    anyDigit = true;
    ++allDigits;
    if (c == '0' && number.digitCount == 0 && !number.inexactTail)
      ++leadingZeros;
    else
      addDigit(number, c);
  }
  if (!hasPoint)
    digitsBeforePoint = allDigits;
  digitsBeforePoint -= leadingZeros;
  return anyDigit;
}

// An optionally signed integer; false when no digit follows.
bool readExponent(Cursor &cursor, std::int32_t &exponent) {
  const bool negative = readSign(cursor);
  if (!isDigit(cursor.peek()))
    return false;
  std::int32_t magnitude = 0;
  for (char c = cursor.peek(); isDigit(c); c = cursor.peek()) {
    ++cursor.position;
    magnitude = magnitude >= kExponentLimit ? kExponentLimit : magnitude * 10 + (c - '0');
  }
  exponent = negative ? -magnitude : magnitude;
  return true;
}

bool readOptionalExponent(Cursor &cursor, std::int32_t &exponent) {
  const char c = cursor.peek();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++cursor.position;
    return readExponent(cursor, exponent);
  }
  if (c == '+' || c == '-')
    return readExponent(cursor, exponent);
  return true;
}

} // namespace

DecimalNumber scanRealField(std::string_view field, int impliedDecimals) {
  DecimalNumber number;
  Cursor cursor{field};
  if (cursor.atEnd())
    return number;
  number.negative = readSign(cursor);
  std::int32_t digitsBeforePoint = 0;
  bool hasPoint = false;
  std::int32_t exponent = 0;
  if (!readMantissa(cursor, number, digitsBeforePoint, hasPoint) ||
      !readOptionalExponent(cursor, exponent) || !cursor.atEnd()) {
    number.status = ScanStatus::Invalid;
    return number;
  }
  if (!hasPoint)
    digitsBeforePoint -= impliedDecimals;
  number.exponent = digitsBeforePoint + exponent;
  if (number.digitCount == 0)
    number.exponent = 0;
  return number;
}

ScannedInteger scanIntegerField(std::string_view field) {
  ScannedInteger result;
  Cursor cursor{field};
  if (cursor.atEnd())
    return result;
  const bool negative = readSign(cursor);
  if (!isDigit(cursor.peek())) {
    result.status = IntegerStatus::Invalid;
    return result;
  }
  std::int64_t magnitude = 0;
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  for (char c = cursor.peek(); isDigit(c); c = cursor.peek()) {
    ++cursor.position;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) {
      result.status = IntegerStatus::OutOfRange;
      magnitude = limit + 1; // stays bounded however long the field
    }
  }
  if (!cursor.atEnd())
    result.status = IntegerStatus::Invalid;
  if (result.status == IntegerStatus::Number)
    result.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return result;
}

} // namespace zk
