// The conversion run: options, banner, runstring parameters, one pass over the listing
// writing every trace file and the plot-parameter files, closing advice.
#pragma once

#include <span>

namespace zk {

// Runs in the working directory with the given runstring (without the program
// name): options and runstring parameters. Returns the exit status: 0 after a
// complete run, --help or --version, 1 after a stop, whose one-line reason is
// the last console line.
int runConversion(std::span<const char *const> arguments);

} // namespace zk
