// The trace file names written so far in this run: two traces whose names
// coincide replace a file, and the run says so.
#pragma once

#include "output/trace_file.h"
#include "processing/sample_storage.h"

#include <array>
#include <cstdint>

namespace zk {

// Three files for each of at most kMaxTraces traces.
inline constexpr int kMaxTraceFiles = 3 * kMaxTraces;

// The names are found by hashing into this many slots: a power of two, more
// than twice the names there can be, so that a search meets a free slot soon.
inline constexpr int kWrittenNameSlots = 8192;
static_assert(kWrittenNameSlots > 2 * kMaxTraceFiles &&
              (kWrittenNameSlots & (kWrittenNameSlots - 1)) == 0);

struct WrittenNames {
  std::array<TraceFileName, kMaxTraceFiles> names;
  // 1 + the index in `names` of the name in each slot; 0 for a free slot.
  std::array<std::uint16_t, kWrittenNameSlots> slots{};
  int count = 0;
};

// True when the name was already written in this run.
bool wasWrittenBefore(const WrittenNames &written, const TraceFileName &name);

// Remembers a name not written before (beyond the capacity, none).
void recordWrittenName(WrittenNames &written, const TraceFileName &name);

} // namespace zk
