// What the outputs tell of the listing and the run besides the samples.
#pragma once

#include <cstdint>
#include <string_view>

namespace zk {

struct OutputListing {
  std::string_view title; // the listing's title line, any bytes
  std::int32_t traceCount = 0;
  std::int32_t keptSamples = 0; // per trace and component
  float startTime = 0.0f;
  float samplingInterval = 0.0f;
  std::int32_t baselineCount = 0;
  std::int32_t sampleLimit = 0;
  std::int32_t samplesPerTrace = 0; // as the listing gives them, whatever the limit
  // The header's start and end time fields as the listing writes them, for
  // prose that gives the listing's own decimals; empty where not known.
  std::string_view startField = {};
  std::string_view endField = {};
};

} // namespace zk
