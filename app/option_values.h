// The values of the runstring's options, read from their text once the
// options are split off: each refusal is one line naming the option.
#pragma once

#include "processing/component_list.h"

#include <string>
#include <string_view>

namespace zk {

// Letters from "enzrt", each at most once, at least one; false with a
// one-line `failure` naming `option` otherwise.
bool readComponentList(std::string_view option, std::string_view text, ComponentList &list,
                       std::string &failure);

} // namespace zk
