/*
 * Turns the characters of a fixed-column field into a decimal record or a 32-bit integer, without
 * any floating-point arithmetic. Both scanners walk the field once through a blank-skipping
 * cursor, and each helper leaves it on the first character it did not take. A scan succeeds only
 * if the cursor then stands at the end, so unexpected trailing characters make the field invalid.
 */
#include "format/decimal_scan.h"

#include <cstdint>

namespace zk {
namespace {

constexpr std::int32_t kExponentLimit = 100000;

// Yields the field's non-blank characters in order (blanks are ignored
// anywhere in a field); unlike the short path's plain cursor.
struct NonBlankCursor {
  std::string_view field;
  std::size_t position = 0;

  char peekNonBlank() {
    while (position < field.size() && field[position] == ' ')
      ++position;
    return position < field.size() ? field[position] : '\0';
  }
  // The position check tells the end of the field from a NUL character inside it, which peeks the
  // same.
  bool atEnd() { return peekNonBlank() == '\0' && position == field.size(); }
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool readSign(NonBlankCursor &cursor) {
  const char c = cursor.peekNonBlank();
  if (c == '+' || c == '-')
    ++cursor.position;
  return c == '-';
}

// Digits past the capacity are not stored, but readMantissa still counts them, so the power of ten
// stays right.
void addDigit(DecimalNumber &number, char digit) {
  if (number.digitCount < kMaxSignificantDigits)
    number.digits[number.digitCount++] = digit;
  else if (digit != '0')
    number.inexactTail = true;
}

// Reads the mantissa; false when it holds no digit. `digitsBeforePoint` counts
// every digit, leading zeros included, that stands before the point.
bool readMantissa(NonBlankCursor &cursor, DecimalNumber &number, std::int32_t &digitsBeforePoint,
                  bool &hasPoint) {
  bool anyDigit = false;
  std::int32_t leadingZeros = 0;
  std::int32_t allDigits = 0;
  for (char c = cursor.peekNonBlank(); isDigit(c) || (c == '.' && !hasPoint);
       c = cursor.peekNonBlank()) {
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
  // Leading zeros are not stored, so the point moves by their number: "0.0025" has 1 digit before
  // the point and 3 leading zeros, giving -2, and 0.25 × 10^-2.
  digitsBeforePoint -= leadingZeros;
  return anyDigit;
}

// An optionally signed integer of any length, its magnitude saturating at
// kExponentLimit; false when no digit follows.
bool readSaturatedExponent(NonBlankCursor &cursor, std::int32_t &exponent) {
  const bool negative = readSign(cursor);
  if (!isDigit(cursor.peekNonBlank()))
    return false;
  std::int32_t magnitude = 0;
  for (char c = cursor.peekNonBlank(); isDigit(c); c = cursor.peekNonBlank()) {
    ++cursor.position;
    // Multiplying only below the limit keeps the result under 1,000,000, so a long exponent cannot
    // overflow.
    magnitude = magnitude >= kExponentLimit ? kExponentLimit : magnitude * 10 + (c - '0');
  }
  exponent = negative ? -magnitude : magnitude;
  return true;
}

bool readOptionalExponent(NonBlankCursor &cursor, std::int32_t &exponent) {
  const char c = cursor.peekNonBlank();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++cursor.position;
    return readSaturatedExponent(cursor, exponent);
  }
  if (c == '+' || c == '-')
    return readSaturatedExponent(cursor, exponent);
  // No exponent leaves the caller's 0 in place; a stray character is left for the caller's end
  // check.
  return true;
}

} // namespace

DecimalNumber scanRealField(std::string_view field, int impliedDecimals) {
  DecimalNumber number;
  NonBlankCursor cursor{field};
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
  // With 2 implied decimals "12345" gives 5 - 2 = 3, so 0.12345 × 10^3 = 123.45; an explicit point
  // overrides this.
  if (!hasPoint)
    digitsBeforePoint -= impliedDecimals;
  number.exponent = digitsBeforePoint + exponent;
  if (number.digitCount == 0)
    number.exponent = 0;
  return number;
}

ScannedInteger scanIntegerField(std::string_view field) {
  ScannedInteger result;
  NonBlankCursor cursor{field};
  if (cursor.atEnd())
    return result;
  const bool negative = readSign(cursor);
  if (!isDigit(cursor.peekNonBlank())) {
    result.status = IntegerStatus::Invalid;
    return result;
  }
  std::int64_t magnitude = 0;
  // The negative range reaches one further, to -2147483648; the sum is made in 64 bits because it
  // does not fit in 32.
  const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  for (char c = cursor.peekNonBlank(); isDigit(c); c = cursor.peekNonBlank()) {
    ++cursor.position;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) {
      result.status = IntegerStatus::OutOfRange;
      magnitude = limit + 1; // stays bounded however long the field
    }
  }
  // Checked last, so a malformed field is Invalid even if its digits had already gone out of
  // range; in both cases the value stays 0.
  if (!cursor.atEnd())
    result.status = IntegerStatus::Invalid;
  if (result.status == IntegerStatus::Number)
    result.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return result;
}

} // namespace zk
