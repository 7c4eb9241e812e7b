#include "app/console.h"

#include "format/message_text.h"
#include "format/write_all.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace zk {
namespace {

// One write, so that the line arrives whole.
void writeError(std::string line) {
  line += '\n';
  writeAll(STDERR_FILENO, line);
}

} // namespace

bool prepareConsole(ConsoleSetup &setup) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lowest free descriptor is taken, and the lower ones are open by now.
    if (open("/dev/null", O_RDWR) != fd) {
      writeError(systemFailure("/dev/null", "open", errno));
      return false;
    }
    if (fd == STDOUT_FILENO)
      setup.error = EBADF;
  }
  std::signal(SIGPIPE, SIG_IGN);
  setup.lineByLine = setup.error == 0 && isatty(STDOUT_FILENO) == 1;
  return true;
}

void reportConsoleFailure(int error, std::string_view failure) {
  writeError(systemFailure("console (standard output)", "write", error));
  if (!failure.empty())
    writeError(std::string(failure));
}

} // namespace zk
