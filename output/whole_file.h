// An output file written whole, by one write over whatever the file held.
// It is opened without emptying it, so that a kept file is found before
// anything is written over it, and an existing file is written over in place
// and then cut to its new length: the result is the same file with the same
// bytes as after emptying it, but the kernel keeps its blocks and cached
// pages instead of freeing them and allocating them again (and ext4 does not
// force the write-back it starts for a file emptied and rewritten).
#pragma once

#include "output/kept_files.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace zk {

struct WholeFile {
  int descriptor = -1;
  struct stat status {};
};

// Opens `name` in the directory open at `directory` (AT_FDCWD: the working
// directory) to write. False, nothing written, with a one-line `failure`
// naming the file as `shown`: it cannot be created, or it is one of `kept`
// ("the <kind> would write over it").
bool openWholeFile(int directory, const char *name, std::string_view shown, std::string_view kind,
                   const KeptFiles &kept, WholeFile &file, std::string &failure);

// Writes `text` from the file's start, cuts a longer file to it (or where a
// failed write stopped, so that no old text is left behind the new) and
// closes the file; false with a one-line `failure` naming it as `shown`.
bool writeWholeFile(WholeFile &file, std::string_view text, std::string_view shown,
                    std::string &failure);

} // namespace zk
