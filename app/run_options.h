// The two runstring parameters: baseline count and sample limit.
#pragma once

#include "format/text_sink.h"

#include <cstdint>
#include <span>
#include <string>

namespace zk {

struct RunOptions {
  std::int32_t baselineCount = 0; // samples before the first arrival; 0 or less: no trend removal
  std::int32_t sampleLimit = 0;   // most samples written per trace; 0 or less: no limit
};

// Decides the options by the number of parameters: none prints the help text,
// one or two are read in order, three or more are not read at all. False with
// a one-line `failure` message for a parameter that cannot be read, or a
// baseline count of 1, through which no line can be fitted.
bool readRunOptions(std::span<const char *const> parameters, TextSink &console, RunOptions &options,
                    std::string &failure);

// The samples written per trace: the listing's count, or a smaller positive limit.
std::int32_t keptSampleCount(std::int32_t samplesPerTrace, std::int32_t sampleLimit);

} // namespace zk
