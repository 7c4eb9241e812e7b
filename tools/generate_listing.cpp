// zk_generate_listing <traces> <samples> <seed> <output-file>: writes a
// synthetic zotrema.sig listing sampled every 0.01 s from time 0.
#include "tools/listing_generator.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr double kSamplingInterval = 0.01; // s

// The whole argument as a decimal number within [low, high], if it is one.
template <typename Integer>
std::optional<Integer> parseArgument(const char *text, Integer low, Integer high) {
  Integer value{};
  const char *end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc{} || stop != end || stop == text || value < low || value > high)
    return std::nullopt;
  return value;
}

int usageError() {
  std::fprintf(stderr,
               "usage: zk_generate_listing <traces 1-%d> <samples 1-%d> <seed> <output-file>\n",
               zk::kMaxTraces, zk::kMaxSamples);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 5)
    return usageError();
  const auto traces = parseArgument(argv[1], 1, zk::kMaxTraces);
  const auto samples = parseArgument(argv[2], 1, zk::kMaxSamples);
  const auto seed = parseArgument<std::uint64_t>(argv[3], 0, UINT64_MAX);
  if (!traces || !samples || !seed || argv[4][0] == '\0')
    return usageError();

  zk::SyntheticListing listing;
  listing.traceCount = *traces;
  listing.samplesPerTrace = *samples;
  listing.seed = *seed;
  listing.startTime = 0.0;
  listing.endTime = kSamplingInterval * (*samples - 1);

  std::FILE *file = std::fopen(argv[4], "w");
  if (file == nullptr) {
    std::fprintf(stderr, "zk_generate_listing: cannot create %s: %s\n", argv[4],
                 std::strerror(errno));
    return 1;
  }
  const bool written = zk::writeSyntheticListing(file, listing);
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "zk_generate_listing: writing %s failed\n", argv[4]);
    return 1;
  }
  return 0;
}
