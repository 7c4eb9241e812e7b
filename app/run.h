// The conversion run: options, banner, runstring parameters, one pass over the listing
// writing every trace file and the plot-parameter files, closing advice.
#pragma once

#include "app/console.h"

#include <span>

namespace zk {

// Runs in the working directory with the given runstring (without the program
// name): options and runstring parameters, writing the console to standard
// output as `console` says. Returns the exit status: 0 after a complete run,
// --help or --version, 1 after a stop, whose one-line reason is the last
// console line. A console that cannot be written does not stop the run: every
// file is still written, the status is 1, and standard error names the
// console failure (and the stop reason, if any).
int runConversion(std::span<const char *const> arguments, const ConsoleSetup &console = {});

} // namespace zk
