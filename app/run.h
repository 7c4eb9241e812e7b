// The conversion run: banner, runstring parameters, one pass over the listing
// writing every trace file and the plot-parameter files, closing advice.
#pragma once

#include <span>

namespace zk {

// Runs in the working directory with the given runstring parameters (without
// the program name); returns the exit status: 0 after a complete run, 1 after
// a stop, whose one-line reason is the last console line.
int runConversion(std::span<const char *const> parameters);

} // namespace zk
