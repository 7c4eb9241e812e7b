// A file replaced whole or not at all: its new text goes to a temporary file
// in the target's own directory, which takes the target's name only once the
// text is complete. A run that stops, or is killed, leaves the earlier file
// as it was; a stop leaves no temporary file, and neither does a kill where
// the file system offers unnamed files (O_TMPFILE).
#pragma once

#include "output/protected_files.h"

#include <string>
#include <string_view>

namespace zk {

// How the temporary file is made: unnamed where the file system can, which
// nothing outlives, else under a fresh hidden name; the second alone for tests.
enum class TemporaryNaming : bool { UnnamedWherePossible, NamedOnly };

struct ReplacedFile {
  int descriptor = -1;   // where the text goes
  int directory = -1;    // the target's directory
  std::string path;      // the target, links followed
  std::string name;      // the target's name in `directory`
  std::string temporary; // the temporary file's name there; "" while it has none
  bool inPlace = false;  // a device, pipe or terminal: written straight into
};

// Opens a temporary file beside the file at `path` (a device, pipe or
// terminal there is opened itself, as nothing can replace it), keeping the
// permission bits of a file it is to replace; the target may not be one of
// `files`, by what it is or, when missing, by name ("<shown>: is <what>;
// <refusal>"). False with a one-line `failure` naming it as `shown`, with
// nothing created.
bool openReplacedFile(const char *path, std::string_view shown, std::string_view refusal,
                      const ProtectedFiles &files, ReplacedFile &file, std::string &failure,
                      TemporaryNaming naming = TemporaryNaming::UnnamedWherePossible);

// Once the whole text is written to `file.descriptor`: closes it and puts it
// in place of the target; false with a one-line `failure`, leaving the
// earlier file and no temporary one.
bool installReplacedFile(ReplacedFile &file, std::string_view shown, std::string &failure);

// Closes the file of a run that stopped and removes the temporary file: the
// target stays as it was.
void abandonReplacedFile(ReplacedFile &file);

} // namespace zk
