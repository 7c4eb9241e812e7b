// The record section's SVG around the paths: the document's start, the
// traces placed by <use>, the frames, ticks and axis titles, the trace
// labels, and the heading with the caption.
#pragma once

#include "format/text_sink.h"
#include "output/section/section_caption.h"
#include "output/section/section_frame.h"
#include "output/section/section_layout.h"

namespace zk {

// The XML declaration, the <svg> element sized for the frame's placement and
// `captionLines` lines of caption, a white background, and the start of <defs>.
void writeSectionStart(TextSink &out, const SectionFrame &frame, int captionLines);

// Each panel's traces clipped to it, in the order of the rows: the filled
// lobes first, the wiggles over them.
void writeSectionTraces(TextSink &out, const SectionFrame &frame, const SectionTraces &traces);

// The panels' frames, the time ticks and those of the vertical axis (distance
// or azimuth) with their labels, and the axis titles.
void writeFramesAndAxes(TextSink &out, const SectionFrame &frame, const Axis &vertical);

// Distance and azimuth beside the last panel, for each trace whose baseline
// is far enough below the last one labelled.
void writeTraceLabels(TextSink &out, const SectionFrame &frame, const SectionTraces &traces);

// The listing's title, the panels' names and the caption's lines.
void writeHeadingAndCaption(TextSink &out, const SectionFrame &frame,
                            const SectionCaption &caption);

} // namespace zk
