// The record section's moveout lines t = |x|/V, on the axis's own time (less
// |x|/Vr where the time is reduced): straight across every panel where the
// traces stand by distance, each labelled with its V; where they stand by
// azimuth, which has no distance axis, a short mark on each trace at its own
// |x|/V instead, labelled on the top trace.
#pragma once

#include "format/text_sink.h"
#include "output/section/section_frame.h"
#include "output/section/section_layout.h"

namespace zk {

// After the traces are placed; `vertical` is the axis they stand on. Writes
// nothing without velocities, or on a time axis without length.
void writeMoveoutLines(TextSink &out, const SectionFrame &frame, const SectionTraces &traces,
                       const Axis &vertical);

} // namespace zk
