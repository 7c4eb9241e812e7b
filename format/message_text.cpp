/*
 * Builds text for single-line messages. shownPath looks for a byte that needs escaping and, at the
 * first one, hands the whole path to quoted; otherwise it copies the path as is.
 */
#include "format/message_text.h"

#include <cstring>

namespace zk {

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string result = "\"";
  for (char c : text) {
    // Unsigned, so bytes from 0x80 up, as in UTF-8, pass unescaped instead of turning negative
    // where char is signed and testing below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      result += "\\x";
      result += kHex[byte >> 4];
      result += kHex[byte & 0xf];
    } else {
      result += c;
    }
  }
  result += '"';
  return result;
}

std::string shownPath(std::string_view path) {
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\')
      return quoted(path);
  }
  return std::string(path);
}

std::string systemFailure(std::string_view name, std::string_view action, int error) {
  std::string line(name);
  line += ": cannot ";
  line += action;
  line += ": ";
  line += std::strerror(error);
  return line;
}

} // namespace zk
