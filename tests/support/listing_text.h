// Builders of listing lines for the tests: each field text is right-justified
// in its columns, and the skipped columns hold labels, as a real listing's do.

#pragma once

#include "tools/listing_generator.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// `text` with blanks before it up to `width` characters (never cut).
std::string rightJustified(std::string_view text, std::size_t width);

// `text` with blanks after it up to `width` characters (never cut).
std::string padded(std::string_view text, std::size_t width);

// Columns 5-9 samples per trace, 14-16 trace count, 23-32 start time,
// 40-49 end time; text B from column 50.
std::string parameterLine(std::string_view samples, std::string_view traces,
                          std::string_view startTime, std::string_view endTime,
                          std::string_view textB = "  vp 6.00 vs 3.46 rho 2.70");

// Columns 5-14 distance, 20-25 azimuth, then a remark that is never read.
std::string traceHeaderLine(std::string_view distance, std::string_view azimuth);

// Columns 2-9 time, then the amplitude fields (six in a listing) of 10 columns
// after one blank each.
std::string sampleLine(std::string_view time, const std::vector<std::string_view> &columns);

// The whole synthetic listing as text, written through a temporary file.
std::string syntheticListingText(const SyntheticListing &listing);

// Every line followed by `lineEnd`.
std::string joinLines(const std::vector<std::string> &lines, std::string_view lineEnd = "\n");

} // namespace zk
