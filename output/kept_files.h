// The files a run must leave as they are while it writes its trace and SAC
// files: the listing it reads and the record section it draws. A trace or SAC
// file that is one of them, through a link or a picture named like a trace
// file, would write over it.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <string>

namespace zk {

struct KeptFile {
  dev_t device = 0;
  ino_t inode = 0;
  std::string what; // for the message: "the listing zotrema.sig"
};

struct KeptFiles {
  std::array<KeptFile, 2> files;
  std::size_t count = 0;
};

// Adds the file open at `descriptor`; one that cannot be told is left out.
void keepFile(KeptFiles &kept, int descriptor, std::string what);

// The description of the kept file that `status` is, or nullptr.
const std::string *keptFileOf(const KeptFiles &kept, const struct stat &status);

} // namespace zk
