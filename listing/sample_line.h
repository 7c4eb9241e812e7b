// The fast path of sample-line reading: a line in the shape the listing's
// producer writes ("   0.0100 0.4356E-01 -.5031E-02 ...", every field at its
// fixed columns) is decoded field by field without the general record reader.
// Any other line is left to that reader, which gives the same values or the
// message naming the field that cannot be read.
#pragma once

#include <string_view>

namespace zk {

inline constexpr int kSampleLineValues = 7;

// True with the time and the six amplitudes when every field of the line has
// the usual shape and value; false (values unspecified) otherwise.
bool readUsualSampleLine(std::string_view line, float (&values)[kSampleLineValues]);

} // namespace zk
