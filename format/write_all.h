// Writing a whole text to a descriptor.
#pragma once

#include <string_view>

namespace zk {

// write(2) until all of `text` is written, resuming after a partial write or
// a signal: 0, or the errno of the failure (EIO where nothing was written
// without a reason). Async-signal-safe.
int writeAll(int descriptor, std::string_view text);

} // namespace zk
