// The record section's caption as plain text lines: what is drawn, from which
// run, with which options, and how the traces are placed.
#pragma once

#include "output/output_listing.h"
#include "output/section/section_frame.h"
#include "output/section/section_options.h"

#include <array>
#include <string>

namespace zk {

inline constexpr int kMostCaptionLines = 5;

struct SectionCaption {
  std::array<std::string, kMostCaptionLines> lines;
  int count = 0;
};

// With options, how the traces are drawn takes a line of its own, and the
// options another, so that no line runs beyond the picture.
int captionLineCount(const SectionOptions &options);

// The caption of a picture of `counts` traces from `listing`, `offset` of
// them moved from their distance's place to stay apart.
SectionCaption sectionCaption(const OutputListing &listing, const SectionOptions &options,
                              const TraceCounts &counts, int offset);

} // namespace zk
