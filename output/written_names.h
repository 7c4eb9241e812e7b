// The trace file names written so far in this run: two traces whose names
// coincide replace a file, and the run says so.
#pragma once

#include "output/trace_file.h"
#include "processing/sample_storage.h"

#include <array>

namespace zk {

// Three files for each of at most kMaxTraces traces.
inline constexpr int kMaxTraceFiles = 3 * kMaxTraces;

struct WrittenNames {
  std::array<TraceFileName, kMaxTraceFiles> names;
  int count = 0;
};

// True when the name was already written in this run.
bool wasWrittenBefore(const WrittenNames &written, const TraceFileName &name);

// Remembers a name not written before (beyond the capacity, none).
void recordWrittenName(WrittenNames &written, const TraceFileName &name);

} // namespace zk
