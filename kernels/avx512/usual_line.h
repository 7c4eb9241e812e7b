// The AVX-512 kernel's reader of one usual line alone, for the lines its
// pairs leave.
#pragma once

#include <string_view>

namespace zk::avx512 {

// True with the line's time and amplitudes when it has the usual shape.
bool readUsualLine(std::string_view line, float &time, float *amplitudes);

} // namespace zk::avx512
