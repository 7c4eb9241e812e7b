// Quoting outside text, and the system's failures, for a one-line console message.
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

// "<name>: cannot <action>: <the system's reason for error>", the line of a
// failed system call; `name` as it is to appear.
std::string systemFailure(std::string_view name, std::string_view action, int error);

} // namespace zk
