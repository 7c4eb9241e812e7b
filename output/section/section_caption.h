// The record section's caption as plain text lines: what is drawn, from which
// run, with which options, and how the traces are placed.
#pragma once

#include "output/section/section_frame.h"
#include "output/section/section_time.h"

#include <string>
#include <string_view>
#include <vector>

namespace zk {

// The caption's lines, each at most as wide as the picture leaves them:
// a sentence too long for a line goes on in the next.
struct SectionCaption {
  std::vector<std::string> lines;
};

// The caption of a picture drawn against `frame` (its options, listing and
// times) of `counts` traces, `offset` of them moved from their distance's
// place to stay apart, `unweighted` not weighted by their distance.
SectionCaption sectionCaption(const SectionFrame &frame, const TraceCounts &counts,
                              const UnweightedTraces &unweighted, int offset);

// About how wide `text` (UTF-8) is in the caption's 11-pixel sans-serif
// type, in pixels: by the widths of the common faces' characters, rather
// wider than narrower.
double captionTextWidth(std::string_view text);

} // namespace zk
