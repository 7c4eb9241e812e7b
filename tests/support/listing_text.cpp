/*
 * Lays out listing lines from ready-made field texts and turns whole listings into one string. The
 * line builders justify each field with rightJustified, so a text wider than its columns is kept
 * whole and pushes the rest of the line to the right. Built lines carry no line end; joinLines
 * adds it.
 */
#include "listing_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zk {

std::string rightJustified(std::string_view text, std::size_t width) {
  // The sizes are unsigned, so without the comparison a text longer than width would wrap to a
  // huge count of blanks.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

std::string padded(std::string_view text, std::size_t width) {
  return std::string(text) + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string parameterLine(std::string_view samples, std::string_view traces,
                          std::string_view startTime, std::string_view endTime,
                          std::string_view textB) {
  // The labels fill the gaps exactly: " nr=" takes columns 10-13, "   t0=" 17-22 and "    tn="
  // 33-39. A longer or shorter label would shift every field after it.
  return "nsa=" + rightJustified(samples, 5) + " nr=" + rightJustified(traces, 3) +
         "   t0=" + rightJustified(startTime, 10) + "    tn=" + rightJustified(endTime, 10) +
         std::string(textB);
}

std::string traceHeaderLine(std::string_view distance, std::string_view azimuth) {
  return "dis=" + rightJustified(distance, 10) + " azi=" + rightJustified(azimuth, 6) +
         "  synthetic receiver";
}

std::string sampleLine(std::string_view time, const std::vector<std::string_view> &columns) {
  std::string line(1, ' ');
  line += rightJustified(time, 8);
  for (std::string_view column : columns) {
    line += ' ';
    line += rightJustified(column, 10);
  }
  return line;
}

std::string joinLines(const std::vector<std::string> &lines, std::string_view lineEnd) {
  std::string text;
  for (const std::string &line : lines)
    text += line + std::string(lineEnd);
  return text;
}

std::string syntheticListingText(const SyntheticListing &listing) {
  std::FILE *file = std::tmpfile();
  // A gtest ASSERT cannot be used in a function that returns a value, hence the EXPECT and the
  // separate return of an empty text.
  EXPECT_NE(file, nullptr);
  if (file == nullptr)
    return {};
  EXPECT_TRUE(writeSyntheticListing(file, listing));
  std::rewind(file);
  std::string text;
  char block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
    text.append(block, n);
  std::fclose(file);
  return text;
}

} // namespace zk
