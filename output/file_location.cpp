/*
 * Follows the links of a path's last component by their text, one hop at a time, then splits the
 * result into directory and name. Nothing is opened, so a missing file gets a location too.
 */
#include "output/file_location.h"

#include <unistd.h>

#include <array>
#include <climits>

namespace zk {

std::string parentDirectory(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/'))
    path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

FileLocation locateFile(std::string_view path) {
  constexpr int kMostLinks = 40; // the kernel's own limit (ELOOP)
  std::string followed(path);
  std::array<char, PATH_MAX> link;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    const ssize_t size = ::readlink(followed.c_str(), link.data(), link.size());
    // A missing file, or one that is no link, ends the walk here; a target that fills the buffer
    // may be cut short, so it is not followed.
    if (size < 0 || static_cast<std::size_t>(size) == link.size())
      break;
    const std::string_view target(link.data(), static_cast<std::size_t>(size));
    // A relative target counts from the link's own directory: "out/a" pointing to "../b" becomes
    // "out/../b".
    followed = target.starts_with('/') ? std::string(target)
                                       : parentDirectory(followed) + "/" + std::string(target);
  }
  std::string_view name = followed;
  while (name.size() > 1 && name.ends_with('/'))
    name.remove_suffix(1);
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  return {followed, parentDirectory(followed), std::string(name)};
}

} // namespace zk
