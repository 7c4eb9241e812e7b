#include "format/decimal_to_float.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace zk {
namespace {

// Room for "0.", every kept digit, the sticky digit and "e-100000".
constexpr int kTextCapacity = kMaxSignificantDigits + 16;

float signedValue(bool negative, float magnitude) {
  return negative ? -magnitude : magnitude;
}

} // namespace

float decimalToFloat(const DecimalNumber &number) {
  if (number.digitCount == 0)
    return signedValue(number.negative, 0.0f);
  char text[kTextCapacity];
  char *end = text;
  *end++ = '.';
  for (int i = 0; i < number.digitCount; ++i)
    *end++ = number.digits[i];
  // One more nonzero digit below every kept one stands for the dropped tail:
  // it moves the value off a midpoint exactly when the true value lies off it.
  if (number.inexactTail)
    *end++ = '1';
  *end++ = 'e';
  end = std::to_chars(end, text + kTextCapacity, number.exponent).ptr;
  float magnitude = 0.0f;
  const std::from_chars_result result = std::from_chars(text, end, magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // The value's leading digit stands at 10^(exponent-1): far above one is an
    // overflow, otherwise an underflow to zero.
    magnitude = number.exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return signedValue(number.negative, magnitude);
}

} // namespace zk
