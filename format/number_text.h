// Numbers as text for free-format output: short, exact where it matters, and
// never a "-0".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk {

// A number's text, held by value so that it lives through the full
// expression that writes it.
struct NumberText {
  std::array<char, 48> chars{};
  std::size_t size = 0;
  operator std::string_view() const { return {chars.data(), size}; }
};

// Decimal digits of `value`, a "-" before a negative one.
NumberText integerText(std::int64_t value);

// The shortest text that reads back as `value` (a value read from a listing).
NumberText shortestText(float value);

// `value` with at most `precision` significant digits, in fixed or scientific
// form, whichever is shorter (printf's %g without trailing zeros).
NumberText generalText(double value, int precision);

// A coordinate of a picture: at most two decimals, without trailing zeros or
// "-0"; beyond 1e12 six significant digits, and 0 for a value that is not finite.
NumberText coordinateText(double value);

} // namespace zk
