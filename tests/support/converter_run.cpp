#include "converter_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zk {

namespace fs = std::filesystem;

std::string readWholeFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchDirectory::ScratchDirectory(std::string_view namePrefix, std::chrono::seconds timeLimit)
    : timeLimit_(timeLimit) {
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
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void ScratchDirectory::write(const fs::path &relative, std::string_view text) const {
  std::ofstream out(work_ / relative, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

RunResult ScratchDirectory::run(const std::vector<std::string> &parameters,
                                const std::string &consolePath) const {
  const std::string program = ZK_CONVERTER;
  const std::string console = consolePath.empty() ? (root_ / "stdout").string() : consolePath;
  const std::string errors = (root_ / "stderr").string();
  const std::string work = work_.string();
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &parameter : parameters)
    argv.push_back(const_cast<char *>(parameter.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
        chdir(work.c_str()) != 0)
      _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the converter did not finish within " << timeLimit_.count() << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status))
    result.exitStatus = WEXITSTATUS(status);
  if (consolePath.empty())
    result.console = readWholeFile(console);
  result.errors = readWholeFile(errors);
  return result;
}

std::map<std::string, std::string> ScratchDirectory::producedFiles() const {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(work_)) {
    const std::string path = fs::relative(entry.path(), work_).generic_string();
    if (path == "zotrema.sig" || path == "talvek")
      continue;
    files[path] = entry.is_directory() ? "<directory>" : readWholeFile(entry.path());
  }
  return files;
}

} // namespace zk
