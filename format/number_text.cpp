#include "format/number_text.h"

#include <charconv>
#include <cmath>

namespace zk {
namespace {

template <typename... Format> NumberText textOf(Format... format) {
  NumberText text;
  const auto result =
      std::to_chars(text.chars.data(), text.chars.data() + text.chars.size(), format...);
  text.size = static_cast<std::size_t>(result.ptr - text.chars.data());
  return text;
}

} // namespace

NumberText integerText(std::int64_t value) {
  return textOf(value);
}

// Adding 0 turns a -0 into 0 before the digits are written.
NumberText shortestText(float value) {
  return textOf(value + 0.0f);
}

NumberText shortestText(double value) {
  return textOf(value + 0.0);
}

NumberText generalText(double value, int precision) {
  return textOf(value, std::chars_format::general, precision);
}

NumberText coordinateText(double value) {
  if (!(std::fabs(value) < 1e12))
    return generalText(std::isfinite(value) ? value : 0.0, 6);
  // Adding 0.0 turns a -0 into 0 before the digits are written.
  NumberText text = textOf(value + 0.0, std::chars_format::fixed, 2);
  while (text.chars[text.size - 1] == '0')
    --text.size;
  if (text.chars[text.size - 1] == '.')
    --text.size;
  // A small negative value rounds to "-0".
  if (std::string_view(text) == "-0")
    return coordinateText(0.0);
  return text;
}

} // namespace zk
