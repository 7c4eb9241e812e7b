#include "output/whole_file.h"

#include "format/message_text.h"
#include "format/write_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zk {

// The file is written over in place and then cut to its new length rather
// than emptied when opened: the bytes are the same, but the kernel keeps the
// file's blocks and cached pages instead of freeing them and allocating them
// again, and ext4 does not force the write-back it starts for a file emptied
// and rewritten (auto_da_alloc).
bool writeWholeFile(OutputFile &file, std::string_view text, std::string_view shown,
                    std::string &failure) {
  int error = writeAll(file.descriptor, text);
  bool written = error == 0;
  // Only a regular file has a length to cut; a device or a pipe takes the
  // bytes as they come, as it would after emptying on opening.
  if (S_ISREG(file.status.st_mode)) {
    const off_t end = written ? static_cast<off_t>(text.size())
                              : std::max<off_t>(::lseek(file.descriptor, 0, SEEK_CUR), 0);
    if (file.status.st_size > end && ::ftruncate(file.descriptor, end) != 0 && written) {
      error = errno;
      written = false;
    }
  }
  if (::close(file.descriptor) != 0 && written) {
    error = errno;
    written = false;
  }
  file.descriptor = -1;
  if (!written)
    failure = systemFailure(shown, "write", error);
  return written;
}

} // namespace zk
