/*
 * Cuts the first value out of a free-format text and hands it to scanIntegerField, translating
 * that scanner's status into its own.
 */
#include "format/free_format.h"

namespace zk {
namespace {

bool endsValue(char c) {
  return c == ' ' || c == ',' || c == '/';
}

} // namespace

FreeInteger readFreeInteger(std::string_view text) {
  FreeInteger result;
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    result.status = FreeIntegerStatus::Blank;
    return result;
  }
  std::size_t end = start;
  while (end < text.size() && !endsValue(text[end]))
    ++end;
  result.text = text.substr(start, end - start);
  // Must come before the scan, which would read an empty field as a valid 0: ",5" is Unchanged.
  if (result.text.empty()) {
    result.status = FreeIntegerStatus::Unchanged;
    return result;
  }
  const ScannedInteger scanned = scanIntegerField(result.text);
  result.value = scanned.value;
  if (scanned.status == IntegerStatus::Invalid)
    result.status = FreeIntegerStatus::Invalid;
  else if (scanned.status == IntegerStatus::OutOfRange)
    result.status = FreeIntegerStatus::OutOfRange;
  return result;
}

} // namespace zk
