// Writing one number into a fixed-width field: right-justified, w asterisks
// when it does not fit. Digits are the correctly rounded decimal digits of the
// exact binary value, ties to even.
#pragma once

#include <cstdint>
#include <span>

namespace zk {

// iw: the integer, right-justified.
void writeIntegerField(std::int64_t value, int width, char *field);

// fw.d: fixed point with d decimals; the zero before the point of a value
// below 1 is written where the field has room.
void writeFixedField(float value, int width, int decimals, char *field);

// ew.d (d >= 1): [-][0].d1…dd E±xx with a mantissa of at least 0.1 and below
// 1; zero has an all-zero mantissa and exponent +00. The zero before the point
// is written where the field has room.
void writeExponentField(float value, int width, int decimals, char *field);

// e10.4, the field of the trace files' samples, for each value in turn, the
// fields side by side: writeExponentField(value, 10, 4, …) with its width and
// decimals folded in, for the trace files' sample lines.
void writeUsualExponentFields(std::span<const float> values, char *fields);

} // namespace zk
