#include "output/protected_files.h"

#include "format/message_text.h"
#include "output/file_location.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace zk {
namespace {

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The protected file that `status` is; nullptr when none.
const ProtectedFile *protectedFileOf(const ProtectedFiles &files, const struct stat &status) {
  for (std::size_t i = 0; i < files.count; ++i) {
    const ProtectedFile &file = files.files[i];
    if (file.known) {
      if (file.device == status.st_dev && file.inode == status.st_ino)
        return &file;
      continue;
    }
    struct stat named {};
    if (::stat(file.name, &named) == 0 && sameFile(named, status))
      return &file;
  }
  return nullptr;
}

bool anyNamedOnly(const ProtectedFiles &files) {
  for (std::size_t i = 0; i < files.count; ++i)
    if (!files.files[i].known)
      return true;
  return false;
}

std::string_view lastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether a directory may hold both names as one entry: the same bytes, or
// letters that differ only in case, or anything a folding directory may
// match otherwise (other scripts, the short "~1" aliases).
bool mayNameOneEntry(std::string_view a, std::string_view b) {
  const auto foldable = [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '~'; };
  if (std::any_of(a.begin(), a.end(), foldable) || std::any_of(b.begin(), b.end(), foldable))
    return true;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The protected file that `status`, a file just created as `name` itself (no
// link followed), is: a new file is none that existed, so only one missing
// under the same name, in the same directory, can be it.
const ProtectedFile *protectedFileCreatedAs(const ProtectedFiles &files, const char *name,
                                            const struct stat &status) {
  for (std::size_t i = 0; i < files.count; ++i) {
    const ProtectedFile &file = files.files[i];
    if (file.known || !mayNameOneEntry(lastComponent(file.name), lastComponent(name)))
      continue;
    struct stat named {};
    if (::stat(file.name, &named) == 0 && sameFile(named, status))
      return &file;
  }
  return nullptr;
}

// Removes the file that opening `name` has just created, where a link may
// have put it, and leaves the link.
void removeCreated(int directory, const char *name) {
  if (directory != AT_FDCWD)
    return ::unlinkat(directory, name, 0), void();
  if (char *created = ::realpath(name, nullptr)) {
    ::unlink(created);
    std::free(created);
  }
}

} // namespace

const ProtectedFile *protectedFileAt(const ProtectedFiles &files, const char *path) {
  // The kernel follows the links of what exists, /proc's own among them.
  struct stat status {};
  if (::stat(path, &status) == 0)
    return protectedFileOf(files, status);
  // Missing: it is a protected file that is missing too, where both names lead
  // to one name in one directory.
  const FileLocation target = locateFile(path);
  struct stat directory {};
  if (::stat(target.directory.c_str(), &directory) != 0)
    return nullptr;
  for (std::size_t i = 0; i < files.count; ++i) {
    const ProtectedFile &file = files.files[i];
    if (file.known || ::stat(file.name, &status) == 0)
      continue;
    const FileLocation named = locateFile(file.name);
    struct stat namedDirectory {};
    if (named.name == target.name && ::stat(named.directory.c_str(), &namedDirectory) == 0 &&
        sameFile(namedDirectory, directory))
      return &file;
  }
  return nullptr;
}

void protectNamedFile(ProtectedFiles &files, const char *name, std::string what) {
  assert(files.count < files.files.size());
  files.files[files.count++] = {name, false, 0, 0, std::move(what)};
}

void forgetNamedFiles(ProtectedFiles &files) {
  std::size_t left = 0;
  for (std::size_t i = 0; i < files.count; ++i)
    if (files.files[i].known)
      files.files[left++] = std::move(files.files[i]);
  files.count = left;
}

void protectOpenFile(ProtectedFiles &files, int descriptor, std::string what) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return;
  assert(files.count < files.files.size());
  files.files[files.count++] = {nullptr, true, status.st_dev, status.st_ino, std::move(what)};
}

void protectConsole(ProtectedFiles &files, int descriptor, ConsoleKinds kinds) {
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && (kinds == ConsoleKinds::Any || S_ISREG(status.st_mode)))
    protectOpenFile(files, descriptor, "the console (standard output)");
}

bool openOutputFile(int directory, const char *name, std::string_view shown,
                    std::string_view refusal, Emptying emptying, const ProtectedFiles &files,
                    OutputFile &file, std::string &failure) {
  const auto stop = [&](std::string message) {
    if (file.descriptor >= 0)
      ::close(file.descriptor);
    file.descriptor = -1;
    failure = std::move(message);
    return false;
  };
  const auto refuse = [&](const ProtectedFile &guarded) {
    return stop(std::string(shown) + ": is " + guarded.what + "; " + std::string(refusal));
  };
  // A file found only by its name can be the output before the output is
  // opened (opening a protected file can fail where looking it up does not),
  // or only once the open has created it; with every protected file known,
  // the open alone tells. A new file made at `name` itself (as the trace files
  // of a fresh directory are) can be only a missing one of the same name.
  bool existed = true;
  if (anyNamedOnly(files)) {
    file.descriptor = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.descriptor >= 0) {
      if (::fstat(file.descriptor, &file.status) != 0) {
        const int error = errno;
        ::close(std::exchange(file.descriptor, -1));
        ::unlinkat(directory, name, 0);
        return stop(systemFailure(shown, "create", error));
      }
      if (const ProtectedFile *guarded = protectedFileCreatedAs(files, name, file.status)) {
        ::close(std::exchange(file.descriptor, -1));
        ::unlinkat(directory, name, 0);
        return refuse(*guarded);
      }
      return true; // new, so empty
    }
    // Something is there already (a link, maybe to nowhere) or the open
    // fails: as for any file.
    existed = ::fstatat(directory, name, &file.status, 0) == 0;
    if (existed)
      if (const ProtectedFile *guarded = protectedFileOf(files, file.status))
        return refuse(*guarded);
  }
  file.descriptor = ::openat(directory, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file.descriptor < 0 || ::fstat(file.descriptor, &file.status) != 0)
    return stop(systemFailure(shown, "create", errno));
  if (const ProtectedFile *guarded = protectedFileOf(files, file.status)) {
    ::close(std::exchange(file.descriptor, -1));
    if (!existed)
      removeCreated(directory, name);
    return refuse(*guarded);
  }
  // Only a regular file has a length to cut; a device or a pipe takes the
  // bytes as they come.
  if (emptying == Emptying::WhenOpened && S_ISREG(file.status.st_mode) &&
      ::ftruncate(file.descriptor, 0) != 0)
    return stop(systemFailure(shown, "create", errno));
  return true;
}

} // namespace zk
