// Exact decimal midpoints between adjacent floats, and decimals just beside
// them: the hardest inputs of a correctly rounded reader.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zk {

// A decimal as digits "d.ddd" (no trailing zeros) and an exponent "e±xx".
struct ExactDecimal {
  std::string digits;
  std::string exponent;
};

// The midpoint between the float with these bits and the next one up (2^128
// above the largest), exact in a double, as the C library prints it.
inline ExactDecimal exactMidpoint(std::uint32_t bits) {
  const double low = std::bit_cast<float>(bits);
  const double high = bits == 0x7f7fffffu ? 0x1p128 : std::bit_cast<float>(bits + 1);
  // Two floats' midpoint has at most 112 significant digits.
  char text[200];
  std::snprintf(text, sizeof text, "%.130e", low + (high - low) / 2);
  const std::string all = text;
  const std::size_t mark = all.find('e');
  ExactDecimal exact{all.substr(0, mark), all.substr(mark)};
  exact.digits.erase(exact.digits.find_last_not_of('0') + 1);
  return exact;
}

// The digits moved by one unit in their 115th significant digit: still on the
// same side of every neighbouring float as the midpoint they came from.
inline std::string justAbove(std::string digits) {
  digits.append(116 - digits.size(), '0');
  digits.back() = '1';
  return digits;
}
inline std::string justBelow(std::string digits) {
  digits.back() = static_cast<char>(digits.back() - 1);
  digits.append(116 - digits.size(), '9');
  return digits;
}

} // namespace zk
