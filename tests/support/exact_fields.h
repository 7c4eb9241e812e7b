// The references the converter's digit and field paths are checked against,
// built on the C library's correctly rounded conversions alone: the digits
// and exponent of a float's exponent form, an e10.4 field as the listing's
// producer writes it, and a sample line's values read field by field at the
// columns of the listing's sample-line layout.
#pragma once

#include "format/decimal_scan.h"
#include "format/decimal_to_float.h"
#include "format/usual_sample_line.h"
#include "listing/listing_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zk {

// |value| ≈ 0.digits × 10^exponent, `digits` its first `count` significant
// digits correctly rounded.
struct ExactMantissa {
  std::string digits;
  int exponent = 0;
};

// For a finite nonzero `value` and 1 ≤ count ≤ 100: printf's d.ddde±x of the
// exact binary value becomes 0.dddd and x + 1.
inline ExactMantissa exactMantissa(float value, int count) {
  char text[128];
  std::snprintf(text, sizeof text, "%.*e", count - 1, std::fabs(static_cast<double>(value)));
  const std::string all = text;
  const std::size_t mark = all.find('e');
  return {all.substr(0, 1) + all.substr(2, mark > 2 ? mark - 2 : 0),
          std::atoi(all.c_str() + mark + 1) + 1};
}

// e10.4 as the producer writes it: "0.ddddE±xx" ("-.dddd…" when negative,
// zeros "0.0000E+00" and "-.0000E+00"), non-finite values spelled out and
// right-justified.
inline std::string exactE104Field(float value) {
  if (std::isnan(value))
    return "       NaN";
  if (std::isinf(value))
    return value > 0 ? "  Infinity" : " -Infinity";
  const ExactMantissa mantissa = value == 0.0f ? ExactMantissa{"0000", 0} : exactMantissa(value, 4);
  char field[16];
  std::snprintf(field, sizeof field, "%s.%sE%+03d", std::signbit(value) ? "-" : "0",
                mantissa.digits.c_str(), mantissa.exponent);
  return field;
}

// Where field `index` of a sample line (0 the time, 1 to 6 the amplitudes)
// lies, from 0, by the listing's sample-line layout.
struct FieldColumns {
  std::size_t start = 0;
  std::size_t width = 0;
  int decimals = 0;
};

inline FieldColumns sampleLineField(int index) {
  const Layout &layout = kListingLayouts.sampleLine;
  FieldColumns columns;
  for (int i = 0; i <= index; ++i) {
    const FieldPlan &field = layout.fields[static_cast<std::size_t>(i)];
    columns.start += columns.width + static_cast<std::size_t>(field.skip);
    columns.width = static_cast<std::size_t>(field.width);
    columns.decimals = field.decimals;
  }
  return columns;
}

// The time and the six amplitudes of a sample line at least as wide as the
// layout, each field by the exact conversion alone (the record reader would
// take the same short conversion as the fast path).
inline void exactSampleLineValues(std::string_view line, float (&values)[kSampleLineValues]) {
  for (int i = 0; i < kSampleLineValues; ++i) {
    const FieldColumns field = sampleLineField(i);
    values[i] =
        decimalToFloat(scanRealField(line.substr(field.start, field.width), field.decimals));
  }
}

} // namespace zk
