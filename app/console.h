// The console as a shell hands it over: standard descriptors that may be
// closed, a reader that may go away, a terminal where progress should show.
#pragma once

#include <string_view>

namespace zk {

// How the run is to write standard output.
struct ConsoleSetup {
  int error = 0;           // EBADF when standard output was closed at start: nothing is written
  bool lineByLine = false; // standard output is a terminal: each line shows as it is written
};

// Call first, before anything is opened or written. Opens each closed
// descriptor 0, 1, 2 onto /dev/null, so that no file the run opens can take
// the place of the console; makes a write to a pipe without a reader fail
// with EPIPE rather than end the process. False, with a line on
// standard error, when /dev/null cannot be opened: the run must not start then.
bool prepareConsole(ConsoleSetup &setup);

// Standard error is the channel left when the console cannot be written: one
// line naming the console failure `error`, then the run's own stop reason
// `failure` (when it stopped), which could not reach the console either.
void reportConsoleFailure(int error, std::string_view failure);

} // namespace zk
