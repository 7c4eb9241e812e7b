/*
 * Drops from the view's front what each write(2) took, until it is empty or a call fails.
 */
#include "format/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace zk {

int writeAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR)
      continue;
    // Zero sets no errno, and retrying it could loop forever.
    if (written <= 0)
      return written < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

} // namespace zk
