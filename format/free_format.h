// Free-format (list-directed) reading of an integer, as the runstring
// parameters are read.
#pragma once

#include "format/decimal_scan.h"

#include <cstdint>
#include <string_view>

namespace zk {

enum class FreeIntegerStatus : std::uint8_t {
  Read,      // the value was read
  Unchanged, // an empty first value (before a comma, or a slash)
  Blank,     // the text is all blank
  Invalid,   // the first value is not an integer
  OutOfRange,
};

struct FreeInteger {
  FreeIntegerStatus status = FreeIntegerStatus::Read;
  std::int32_t value = 0;
  std::string_view text; // the first value's characters
};

// The first value of the text: it ends at a blank, a comma, a slash or the end.
FreeInteger readFreeInteger(std::string_view text);

} // namespace zk
