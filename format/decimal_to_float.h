// Converting a scanned decimal to the nearest 32-bit float in one rounding.
#pragma once

#include "format/decimal_scan.h"

namespace zk {

// The float nearest to the decimal's exact value, ties to even; beyond the
// float range the result is ±infinity, below half the smallest subnormal ±0.
float decimalToFloat(const DecimalNumber &number);

} // namespace zk
