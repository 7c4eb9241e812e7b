// Quoting outside text for a one-line console message.
#pragma once

#include <string>
#include <string_view>

namespace zk {

// The text in double quotes; control bytes appear as \xNN and a quote or
// backslash is escaped, so the message stays one readable line.
std::string quoted(std::string_view text);

// A path given by the user as it is, or quoted() where it holds a control
// byte, a quote or a backslash, which would break or blur the line.
std::string shownPath(std::string_view path);

} // namespace zk
