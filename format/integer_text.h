// Decimal text of an int, as std::to_chars writes it, two digits a step from
// a table: the record section writes millions of small path coordinates, and
// the general conversion spends more on finding the length than on the digits.
#pragma once

#include <charconv>
#include <cstring>

namespace zk {

// Room that writeInteger needs: a sign and ten digits.
inline constexpr int kLongestInteger = 11;

// Writes `value` at `out` (kLongestInteger characters of room) and returns
// the end of what it wrote.
inline char *writeInteger(char *out, int value) {
  static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                   "25262728293031323334353637383940414243444546474849"
                                   "50515253545556575859606162636465666768697071727374"
                                   "75767778798081828384858687888990919293949596979899";
  const unsigned magnitude =
      value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  *out = '-';
  out += value < 0;
  if (magnitude >= 10000)
    return std::to_chars(out, out + kLongestInteger, magnitude).ptr;
  const unsigned high = magnitude / 100;
  const unsigned low = magnitude % 100;
  if (high >= 10) {
    std::memcpy(out, kPairs + 2 * high, 2);
    std::memcpy(out + 2, kPairs + 2 * low, 2);
    return out + 4;
  }
  if (high > 0) {
    *out = static_cast<char>('0' + high);
    std::memcpy(out + 1, kPairs + 2 * low, 2);
    return out + 3;
  }
  if (low >= 10) {
    std::memcpy(out, kPairs + 2 * low, 2);
    return out + 2;
  }
  *out = static_cast<char>('0' + low);
  return out + 1;
}

} // namespace zk
