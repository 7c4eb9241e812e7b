#include "output/whole_file.h"

#include "format/message_text.h"
#include "format/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zk {

bool openWholeFile(int directory, const char *name, std::string_view shown, std::string_view kind,
                   const KeptFiles &kept, WholeFile &file, std::string &failure) {
  file.descriptor = ::openat(directory, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file.descriptor < 0 || ::fstat(file.descriptor, &file.status) != 0) {
    failure = systemFailure(shown, "create", errno);
  } else if (const std::string *what = keptFileOf(kept, file.status)) {
    failure = std::string(shown) + ": is " + *what + "; the " + std::string(kind) +
              " would write over it";
  } else {
    return true;
  }
  if (file.descriptor >= 0)
    ::close(file.descriptor);
  file.descriptor = -1;
  return false;
}

bool writeWholeFile(WholeFile &file, std::string_view text, std::string_view shown,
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
