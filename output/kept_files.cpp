/*
 * Records open files by device and inode and looks others up by that pair, so a link or a second
 * name for the same file still matches.
 */
#include "output/kept_files.h"

#include <cassert>
#include <utility>

namespace zk {

void keepFile(KeptFiles &kept, int descriptor, std::string what) {
  // The array has two entries; callers must not add a third.
  assert(kept.count < kept.files.size());
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return;
  kept.files[kept.count++] = {status.st_dev, status.st_ino, std::move(what)};
}

const std::string *keptFileOf(const KeptFiles &kept, const struct stat &status) {
  for (std::size_t i = 0; i < kept.count; ++i)
    if (kept.files[i].device == status.st_dev && kept.files[i].inode == status.st_ino)
      return &kept.files[i].what;
  return nullptr;
}

} // namespace zk
