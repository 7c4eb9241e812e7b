// Decimal text of an int, as std::to_chars writes it, two digits a step from
// a table, and that of an int of at most four digits from one load of a table
// of their texts: the record section writes millions of small path
// coordinates, and the general conversion spends more on finding the length
// than on the digits.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace zk {

// Room that writeInteger needs: a sign and ten digits.
inline constexpr int kLongestInteger = 11;

inline constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324"
                                      "25262728293031323334353637383940414243444546474849"
                                      "50515253545556575859606162636465666768697071727374"
                                      "75767778798081828384858687888990919293949596979899";

// Writes `value` at `out` (kLongestInteger characters of room) and returns
// the end of what it wrote.
inline char *writeInteger(char *out, int value) {
  const unsigned magnitude =
      value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  *out = '-';
  out += value < 0;
  if (magnitude >= 10000)
    return std::to_chars(out, out + kLongestInteger, magnitude).ptr;
  const unsigned high = magnitude / 100;
  const unsigned low = magnitude % 100;
  if (high >= 10) {
    std::memcpy(out, kDigitPairs + 2 * high, 2);
    std::memcpy(out + 2, kDigitPairs + 2 * low, 2);
    return out + 4;
  }
  if (high > 0) {
    *out = static_cast<char>('0' + high);
    std::memcpy(out + 1, kDigitPairs + 2 * low, 2);
    return out + 3;
  }
  if (low >= 10) {
    std::memcpy(out, kDigitPairs + 2 * low, 2);
    return out + 2;
  }
  *out = static_cast<char>('0' + low);
  return out + 1;
}

// The text that writeInteger writes for a `value` of at most four digits
// (|value| < 10000), made without a branch: whether it has a sign, and its
// digits in a word's low bytes, the first lowest, then bytes to be written
// over, and their count.
struct ShortInteger {
  std::uint64_t digits;
  unsigned length;
  unsigned negative;
};

// The digits of every magnitude below 10000 in the low four bytes, the first
// lowest and the rest zero, and their count in the fifth: one load gives a
// coordinate's text, where the digit pairs cost two loads, two divisions by
// 100 and the count's compares.
inline constexpr auto kShortMagnitudes = [] {
  std::array<std::uint64_t, 10000> texts{};
  for (unsigned n = 0; n < texts.size(); ++n) {
    // From the last digit to the first, each shifting the later ones up.
    std::uint64_t text = 0;
    unsigned length = 0;
    for (unsigned rest = n; length == 0 || rest > 0; rest /= 10, ++length)
      text = text << 8 | ('0' + rest % 10);
    texts[n] = text | std::uint64_t{length} << 32;
  }
  return texts;
}();

inline ShortInteger shortInteger(int value) {
  const unsigned negative = static_cast<unsigned>(value) >> 31;
  const unsigned magnitude =
      negative != 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  const std::uint64_t digits = kShortMagnitudes[magnitude];
  return {digits, static_cast<unsigned>(digits >> 32), negative};
}

// Stores the eight characters of `text` at `out`, the lowest byte first.
inline void storeText(char *out, std::uint64_t text) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &text, sizeof text);
  } else {
    for (int i = 0; i < 8; ++i)
      out[i] = static_cast<char>(text >> 8 * i);
  }
}

// Stores `number` at `out` (eight characters of room after its sign) and
// returns the end of its text: the sign is written whatever it is and
// counted or not, cheaper than shifting it into the word.
inline char *storeShortInteger(char *out, const ShortInteger &number) {
  *out = '-';
  out += number.negative;
  storeText(out, number.digits);
  return out + number.length;
}

} // namespace zk
