#include "output/replaced_file.h"

#include "format/message_text.h"
#include "output/file_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zk {
namespace {

constexpr int kNameAttempts = 100;

// The `attempt`-th hidden name beside `name`: ".section.svg.1234-0", the
// name cut so that the whole stays within a file name's 255 bytes.
std::string temporaryName(std::string_view name, int attempt) {
  std::string hidden(1, '.');
  hidden.append(name.substr(0, 200));
  hidden.append(".").append(std::to_string(::getpid()));
  hidden.append("-").append(std::to_string(attempt));
  return hidden;
}

// 0 once the temporary file is open in `file.directory`, else the reason.
// Old kernels refuse O_TMPFILE with EISDIR, file systems without it with
// EOPNOTSUPP: those get a hidden name.
int openTemporary(ReplacedFile &file, TemporaryNaming naming) {
  constexpr mode_t kNewFileMode = 0666; // less the umask, as for any new file
  if (naming == TemporaryNaming::UnnamedWherePossible) {
    file.descriptor = ::openat(file.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (file.descriptor >= 0)
      return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR)
      return errno;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName(file.name, attempt);
    file.descriptor = ::openat(file.directory, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (file.descriptor >= 0) {
      file.temporary = std::move(name);
      return 0;
    }
    if (errno != EEXIST)
      return errno;
  }
  return EEXIST;
}

// 0 once the unnamed temporary file has a hidden name, else the reason. A
// link cannot take the target's own name while that exists (EEXIST): the
// hidden name is then renamed over it, which replaces it in one step.
int nameTemporary(ReplacedFile &file) {
  const std::string opened = "/proc/self/fd/" + std::to_string(file.descriptor);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName(file.name, attempt);
    int linked =
        ::linkat(AT_FDCWD, opened.c_str(), file.directory, name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs CAP_DAC_READ_SEARCH).
    if (linked != 0 && errno == ENOENT)
      linked = ::linkat(file.descriptor, "", file.directory, name.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      file.temporary = std::move(name);
      return 0;
    }
    if (errno != EEXIST)
      return errno;
  }
  return EEXIST;
}

} // namespace

bool openReplacedFile(const char *path, std::string_view shown, std::string_view refusal,
                      const ProtectedFiles &files, ReplacedFile &file, std::string &failure,
                      TemporaryNaming naming) {
  file = ReplacedFile{};
  const auto stop = [&](int error) {
    abandonReplacedFile(file);
    failure = systemFailure(shown, "create", error);
    return false;
  };
  if (std::string_view(path).ends_with('/'))
    return stop(EISDIR);
  if (const ProtectedFile *guarded = protectedFileAt(files, path)) {
    failure = std::string(shown) + ": is " + guarded->what + "; " + std::string(refusal);
    return false;
  }
  // What exists is as the kernel finds it: a pipe behind /proc/self/fd/1
  // has no path to follow.
  struct stat status {};
  const bool exists = ::stat(path, &status) == 0;
  if (!exists && errno != ENOENT)
    return stop(errno);
  if (exists && S_ISDIR(status.st_mode))
    return stop(EISDIR);
  if (exists && !S_ISREG(status.st_mode)) {
    OutputFile device;
    if (!openOutputFile(AT_FDCWD, path, shown, refusal, Emptying::WhenOpened, files, device,
                        failure))
      return false;
    file.descriptor = device.descriptor;
    file.inPlace = true;
    return true;
  }
  // A file that may not be written is not replaced either.
  if (exists && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
    return stop(errno);
  const FileLocation location = locateFile(path);
  file.path = location.path;
  file.name = location.name;
  file.directory = ::open(location.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (file.directory < 0)
    return stop(errno);
  if (const int error = openTemporary(file, naming); error != 0)
    return stop(error);
  if (exists && ::fchmod(file.descriptor, status.st_mode & 07777) != 0)
    return stop(errno);
  return true;
}

bool installReplacedFile(ReplacedFile &file, std::string_view shown, std::string &failure) {
  const auto stop = [&](std::string_view action, int error) {
    abandonReplacedFile(file);
    failure = systemFailure(shown, action, error);
    return false;
  };
  // An unnamed file needs a name before it is closed, or it is gone; each is
  // complete once closed without error.
  if (!file.inPlace && file.temporary.empty())
    if (const int error = nameTemporary(file); error != 0)
      return stop("replace", error);
  const int closed = ::close(std::exchange(file.descriptor, -1));
  if (closed != 0)
    return stop("write", errno);
  if (file.inPlace)
    return true;
  if (::renameat(file.directory, file.temporary.c_str(), file.directory, file.name.c_str()) != 0)
    return stop("replace", errno);
  file.temporary.clear();
  ::close(std::exchange(file.directory, -1));
  return true;
}

void abandonReplacedFile(ReplacedFile &file) {
  if (file.descriptor >= 0)
    ::close(std::exchange(file.descriptor, -1));
  if (!file.temporary.empty())
    ::unlinkat(file.directory, file.temporary.c_str(), 0);
  file.temporary.clear();
  if (file.directory >= 0)
    ::close(std::exchange(file.directory, -1));
}

} // namespace zk
