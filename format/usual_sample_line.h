// The usual sample line: a line in the shape the listing's producer writes
// ("   0.0100 0.4356E-01 -.5031E-02 ...", every field at its fixed columns),
// which the kernels decode field by field without the general record
// reader. Any other line is left to that reader, which gives the same values
// or the message naming the field that cannot be read.
#pragma once

#include <cstddef>

namespace zk {

inline constexpr int kSampleLineValues = 7;
// The usual sample line's width, without its line end.
inline constexpr std::size_t kUsualSampleLineWidth = 75;

} // namespace zk
