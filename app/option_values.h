// The values of the runstring's options, read from their text once the
// options are split off: each refusal is one line naming the option.
#pragma once

#include "app/command_options.h"
#include "output/section_options.h"
#include "processing/component_list.h"

#include <string>
#include <string_view>

namespace zk {

// Letters from "enzrt", each at most once, at least one; false with a
// one-line `failure` naming `option` otherwise.
bool readComponentList(std::string_view option, std::string_view text, ComponentList &list,
                       std::string &failure);

// The record section's options; false with a one-line `failure` for a bad
// value or for any of them given without --section, naming both.
bool readSectionOptions(const CommandOptions &options, SectionOptions &section,
                        std::string &failure);

} // namespace zk
