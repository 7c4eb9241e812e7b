/*
 * Runs the converter as a child process inside a temporary directory and collects its exit status,
 * its console and error text and the files it leaves. A run starts the child on three given
 * descriptors, then polls it until it ends or the time limit passes. Tests that must act while the
 * child runs call start and wait themselves, and each started child needs its wait so that it is
 * reaped. The directory tree lasts as long as the object.
 */
#include "converter_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zk {

namespace fs = std::filesystem;

// Binary mode keeps every byte as written. A file that cannot be opened reads as empty text,
// without a test failure.
std::string readWholeFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchDirectory::ScratchDirectory(std::string_view namePrefix, std::chrono::seconds timeLimit)
    : timeLimit_(timeLimit) {
  // mkdtemp replaces the six X's in place, so the pattern holds the real path only after the call,
  // and root_ is taken from it then.
  std::string pattern = (fs::temp_directory_path() / (std::string(namePrefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    ADD_FAILURE() << "cannot create a scratch directory";
  root_ = pattern;
  work_ = root_ / "work";
  fs::create_directories(work_ / "talvek");
}

ScratchDirectory::~ScratchDirectory() {
  // A case may have taken permissions away; give them back to clean up.
  std::error_code ignored;
  // Each directory gets its permissions back before the increment that descends into it. Links are
  // skipped because changing permissions would follow them to their targets. The error codes keep
  // exceptions out of the destructor.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

// The folder must exist already: opening a file creates no directories.
void ScratchDirectory::write(const fs::path &relative, std::string_view text) const {
  std::ofstream out(work_ / relative, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

RunResult ScratchDirectory::run(const std::vector<std::string> &parameters,
                                const std::string &consolePath) const {
  // The captured streams lie beside work_, not in it, so producedFiles does not list them. With a
  // console path from the caller, result.console stays unfilled.
  const std::string console = consolePath.empty() ? (root_ / "stdout").string() : consolePath;
  const fs::path errors = root_ / "stderr";
  // Close-on-exec keeps these descriptors out of the child, which gets only the duplicates made on
  // 0, 1 and 2.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open(console.c_str(), kCreate, 0644);
  const int err = open(errors.c_str(), kCreate, 0644);
  RunResult result;
  if (in < 0 || out < 0 || err < 0)
    ADD_FAILURE() << "cannot open the converter's standard streams";
  else
    result.exitStatus = wait(start(parameters, {in, out, err}));
  for (int fd : {in, out, err})
    if (fd >= 0)
      close(fd);
  if (consolePath.empty())
    result.console = readWholeFile(console);
  result.errors = readWholeFile(errors);
  return result;
}

pid_t ScratchDirectory::start(const std::vector<std::string> &parameters,
                              const StandardDescriptors &descriptors) const {
  // A converter built for another processor runs under the emulator that
  // CTest starts this binary with: the system may not start it directly.
  static const std::vector<std::string> emulator{ZK_CONVERTER_EMULATOR};
  const std::string converter = ZK_CONVERTER;
  const std::string &program = emulator.empty() ? converter : emulator.front();
  // The argument pointers borrow from the strings above and from the caller's parameters, which
  // all outlive the spawn. The list must end in a null pointer.
  std::vector<char *> argv;
  for (const std::string &word : emulator)
    argv.push_back(const_cast<char *>(word.c_str()));
  argv.push_back(const_cast<char *>(converter.c_str()));
  for (const std::string &parameter : parameters)
    argv.push_back(const_cast<char *>(parameter.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) {
    if (descriptors[fd] == kClosedDescriptor)
      posix_spawn_file_actions_addclose(&actions, fd);
    else
      posix_spawn_file_actions_adddup2(&actions, descriptors[fd], fd);
  }
  // Changes the directory in the child alone, so the test's own working directory stays put.
  posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaulted;
  sigemptyset(&defaulted);
  // An ignored SIGPIPE would be inherited through the spawn; resetting it lets a broken pipe end
  // the converter as it would by default.
  sigaddset(&defaulted, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaulted);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  // The error comes back as the return value, not through errno.
  const int error =
      posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
    return -1;
  }
  return child;
}

int ScratchDirectory::wait(pid_t child) const {
  // A failed start has already reported itself, so its -1 just passes through.
  if (child < 0)
    return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Once killed, the child still has to be reaped, and this call may block because its end is
      // certain.
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the converter did not finish within " << timeLimit_.count() << " s";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal has no exit status and gives -1, as a timeout does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> ScratchDirectory::producedFiles() const {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(work_)) {
    const std::string path = fs::relative(entry.path(), work_).generic_string();
    // Leaves out the input listing and the prepared folder, but files inside that folder are still
    // visited and listed.
    if (path == "zotrema.sig" || path == "talvek")
      continue;
    files[path] = entry.is_directory() ? "<directory>" : readWholeFile(entry.path());
  }
  return files;
}

} // namespace zk
