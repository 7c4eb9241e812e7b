// An output file written whole, by one write over whatever it held.
#pragma once

#include "output/protected_files.h"

#include <string>
#include <string_view>

namespace zk {

// Writes `text` from the start of `file` (opened by openOutputFile, not
// emptied), cuts a longer file to it (or where a failed write stopped, so
// that no old text is left behind the new) and closes it; false with a
// one-line `failure` naming it as `shown`.
bool writeWholeFile(OutputFile &file, std::string_view text, std::string_view shown,
                    std::string &failure);

} // namespace zk
