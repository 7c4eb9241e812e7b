// The values of the runstring's options, read from their text once the
// options are split off: each refusal is one line naming the option.
#pragma once

#include "app/command_options.h"
#include "output/run_outputs.h"
#include "processing/component_list.h"

#include <string>
#include <string_view>

namespace zk {

// Letters from "enzrt", each at most once, at least one; false with a
// one-line `failure` naming `option` otherwise.
bool readComponentList(std::string_view option, std::string_view text, ComponentList &list,
                       std::string &failure);

// What the options ask the run to write beyond the trace and plot-parameter
// files; false with a one-line `failure` for a value that cannot be read.
bool readOutputRequest(const CommandOptions &options, OutputRequest &request, std::string &failure);

} // namespace zk
