// The record section's path data: a component's decimated columns mapped to
// path units, tenths of a pixel from the start of its baseline (up negative),
// and written as the wiggle and, with fill, the area of its positive lobes.
#pragma once

#include "format/text_sink.h"
#include "output/section/column_extremes.h"
#include "output/section/section_frame.h"

#include <span>

namespace zk {

// The mapping of drawn trace `k`'s component in panel `panel`, by the
// frame's time axis, placement and scale.
PathMapping pathMapping(const SectionFrame &frame, const SectionTraces &traces, int k, int panel);

// The wiggle of one component (path "t<number><letter>") and, with `fill`,
// the area between its positive lobes and the baseline ("f<number><letter>").
void writeComponentPaths(TextSink &out, bool fill, int number, char letter,
                         std::span<const ColumnExtremes> columns, const PathMapping &mapping);

} // namespace zk
