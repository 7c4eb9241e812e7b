// A scratch working directory for the end-to-end tests and one run of the
// converter binary (ZK_CONVERTER, started through ZK_CONVERTER_EMULATOR where
// the build gives one) in it, with its console and standard error
// captured.

#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zk {

// The whole content of a file, byte for byte; "" when it cannot be read.
std::string readWholeFile(const std::filesystem::path &path);

struct RunResult {
  int exitStatus = -1; // -1 when the process did not exit normally
  std::string console; // standard output
  std::string errors;  // standard error
};

// The converter's descriptors 0, 1, 2 at its start: each a descriptor of the
// test, duplicated onto it, or kClosedDescriptor.
inline constexpr int kClosedDescriptor = -1;
using StandardDescriptors = std::array<int, 3>;

// root/work holding an empty talvek/, removed with everything in it on
// destruction; the captured streams stay in root, beside the working
// directory, not inside it.
class ScratchDirectory {
public:
  // `namePrefix` starts the name of the root in the temporary directory; a
  // run that takes longer than `timeLimit` is killed and reported as a failure.
  ScratchDirectory(std::string_view namePrefix, std::chrono::seconds timeLimit);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;

  const std::filesystem::path &work() const { return work_; }

  // Writes `text` byte for byte to the file at `relative` in the working directory.
  void write(const std::filesystem::path &relative, std::string_view text) const;

  // Runs the converter in the working directory with `parameters`. The console
  // goes to `consolePath` when given (e.g. /dev/full) and is then not read
  // back, otherwise to a file that the result holds.
  RunResult run(const std::vector<std::string> &parameters,
                const std::string &consolePath = "") const;

  // What a run left in the working directory: every file and directory but
  // the listing and talvek/ itself, by relative path, a file with its bytes,
  // a directory as "<directory>".
  std::map<std::string, std::string> producedFiles() const;

  // Starts the converter in the working directory with `parameters` and the
  // given standard descriptors, SIGPIPE at its default as a shell leaves it;
  // -1 (a test failure) when it cannot be started.
  pid_t start(const std::vector<std::string> &parameters,
              const StandardDescriptors &descriptors) const;

  // Waits for a converter that start() began, killing it after the time limit
  // (a test failure); its exit status, -1 when it did not exit normally.
  int wait(pid_t child) const;

private:
  std::chrono::seconds timeLimit_;
  std::filesystem::path root_;
  std::filesystem::path work_;
};

} // namespace zk
