// The run's own files, which no file the run writes may be: the listing it
// reads, the plot-parameter files, the record section and the console where
// that is a file. An output that is one of them, through a link or by its
// name, would write over it; every output file is opened here and refused then.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

struct ProtectedFile {
  const char *name = nullptr; // in the working directory: looked up there unless `known`
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string what; // for the message: "the listing zotrema.sig"
};

struct ProtectedFiles {
  // The listing, three plot-parameter files, the picture and the console;
  // for the picture, the SAC directory in its place.
  std::array<ProtectedFile, 6> files;
  std::size_t count = 0;
};

// Protects the file that `name` (in the working directory) will be or is,
// looked up by that name at each check: for outputs opened before it.
void protectNamedFile(ProtectedFiles &files, const char *name, std::string what);

// Drops the files protected by name, before the run opens them itself.
void forgetNamedFiles(ProtectedFiles &files);

// Protects the file open at `descriptor`; one whose identity cannot be told
// is left out.
void protectOpenFile(ProtectedFiles &files, int descriptor, std::string what);

// The console, where it is a regular file (a terminal, a pipe or /dev/null
// may be shared with anything), or of any kind: for the picture, which
// would mix into the console's stream whatever that is.
enum class ConsoleKinds : bool { RegularFile, Any };
void protectConsole(ProtectedFiles &files, int descriptor, ConsoleKinds kinds);

// The protected file that the file at `path` is or, when it is missing,
// would be once created there (the same name in the same directory, links
// followed); nullptr when none.
const ProtectedFile *protectedFileAt(const ProtectedFiles &files, const char *path);

// An output file open to write, not emptied.
struct OutputFile {
  int descriptor = -1;
  struct stat status {};
};

enum class Emptying : bool { Never, WhenOpened };

// Opens `name` in the directory open at `directory` (AT_FDCWD: the working
// directory) to write, creating it when missing, emptied only as `emptying`
// says (a whole file is written over in place and cut to length instead).
// False, with nothing written over, and a one-line `failure` naming the file
// as `shown`: it cannot be created, or it is one of `files` ("<shown>: is
// <what>; <refusal>"), and a file the open created goes again.
bool openOutputFile(int directory, const char *name, std::string_view shown,
                    std::string_view refusal, Emptying emptying, const ProtectedFiles &files,
                    OutputFile &file, std::string &failure);

} // namespace zk
