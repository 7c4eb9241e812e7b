// The values of the runstring's options, read from their text once the
// options are split off: each refusal is one line naming the option.
#pragma once

#include "app/command_options.h"
#include "processing/component_list.h"

#include <string>
#include <string_view>

namespace zk {

// Letters from "enzrt", each at most once, at least one; false with a
// one-line `failure` naming `option` otherwise.
bool readComponentList(std::string_view option, std::string_view text, ComponentList &list,
                       std::string &failure);

// What the SAC export is asked for: the directory (nullptr: no SAC files) and
// the components it writes there.
struct SacRequest {
  const char *directory = nullptr;
  ComponentList components = kWrittenComponents;
};

// --sac and --sac-components; false with a one-line `failure` for a bad
// component list, or one given without --sac.
bool readSacRequest(const CommandOptions &options, SacRequest &request, std::string &failure);

} // namespace zk
