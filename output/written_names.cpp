#include "output/written_names.h"

#include <algorithm>

namespace zk {

bool wasWrittenBefore(WrittenNames &written, const TraceFileName &name) {
  const auto end = written.names.begin() + written.count;
  if (std::find(written.names.begin(), end, name) != end)
    return true;
  if (written.count < kMaxTraceFiles)
    written.names[written.count++] = name;
  return false;
}

} // namespace zk
