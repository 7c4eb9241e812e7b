// Where a path given by the user leads: the directory that holds it and its
// name there, the links of its last component followed as opening it would
// follow them, so that a file put in place there is the one an open reaches.
#pragma once

#include <string>
#include <string_view>

namespace zk {

struct FileLocation {
  std::string path;      // links followed: the path of the file itself
  std::string directory; // that holds it: "." for a bare name
  std::string name;      // in `directory`
};

// The directory that holds `path`'s last component, trailing slashes left
// out: "." for a bare name, "/" for one at the root.
std::string parentDirectory(std::string_view path);

// `path` with the links of its last component followed, at most 40 of them
// as the kernel does; a missing file is located where creating it would put it.
FileLocation locateFile(std::string_view path);

} // namespace zk
