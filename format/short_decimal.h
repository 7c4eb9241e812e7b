// The fast path of real-field reading: a field of the listing's usual shape
// (optional sign, at most nine digits, a power of ten within ±22) is
// converted by one correctly rounded double operation and a checked rounding
// to float. Anything else is left to the general scanner and conversion,
// which give the same bits.
#pragma once

#include <string_view>

namespace zk {

// True with `value` set when the field has the short shape: leading blanks,
// an optional sign, digits with an optional point, an optional exponent
// (E or D and a signed or unsigned integer, or a sign and an integer), no
// other blank. Without a point the last `impliedDecimals` digits are decimals.
bool readShortDecimal(std::string_view field, int impliedDecimals, float &value);

} // namespace zk
