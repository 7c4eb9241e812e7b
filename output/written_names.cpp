#include "output/written_names.h"

#include <algorithm>

namespace zk {

bool wasWrittenBefore(const WrittenNames &written, const TraceFileName &name) {
  const auto end = written.names.begin() + written.count;
  return std::find(written.names.begin(), end, name) != end;
}

void recordWrittenName(WrittenNames &written, const TraceFileName &name) {
  if (written.count < kMaxTraceFiles)
    written.names[written.count++] = name;
}

} // namespace zk
