// zk_generate_listing [--crust] [--start T] [--interval S] <traces> <samples>
// <seed> <output-file>: writes a synthetic zotrema.sig listing sampled every
// S seconds (default 0.01) from time T (default 0), in the compressed model
// or, with --crust, the crust model.
#include "tools/listing_generator.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The whole argument as a decimal number within [low, high], if it is one.
template <typename Number>
std::optional<Number> parseArgument(const char *text, Number low, Number high) {
  Number value{};
  const char *end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  // from_chars skips no blanks and takes no leading plus sign, and stopping before the end rejects
  // trailing text such as "12x". The range test is written negated so that a NaN, which from_chars
  // can read as a double, fails it too.
  if (error != std::errc{} || stop != end || stop == text || !(value >= low && value <= high))
    return std::nullopt;
  return value;
}

int usageError() {
  std::fprintf(stderr,
               "usage: zk_generate_listing [--crust] [--start T] [--interval S] <traces 1-%d> "
               "<samples 1-%d> <seed> <output-file>\n",
               zk::kMaxTraces, zk::kMaxSamples);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  zk::SyntheticListing listing;
  // A value that does not parse leaves its optional empty; both are checked once after the loop.
  std::optional<double> start = 0.0;
  std::optional<double> interval = 0.01;
  int next = 1;
  // Options must come before the four positional arguments. A value is consumed by ++next, so
  // "--start -5" reads -5 as the time.
  for (; next < argc && argv[next][0] == '-' && argv[next][1] == '-'; ++next) {
    const std::string_view option = argv[next];
    if (option == "--crust")
      listing.model = zk::ListingModel::crust;
    else if (option == "--start" && next + 1 < argc)
      start = parseArgument(argv[++next], -99.0, 999.0);
    else if (option == "--interval" && next + 1 < argc)
      interval = parseArgument(argv[++next], 1e-4, 999.0);
    else
      return usageError();
  }
  if (argc - next != 4 || !start || !interval)
    return usageError();
  const auto traces = parseArgument(argv[next], 1, zk::kMaxTraces);
  const auto samples = parseArgument(argv[next + 1], 1, zk::kMaxSamples);
  // The type is named because 0 and UINT64_MAX would deduce different ones.
  const auto seed = parseArgument<std::uint64_t>(argv[next + 2], 0, UINT64_MAX);
  const char *path = argv[next + 3];
  if (!traces || !samples || !seed || path[0] == '\0')
    return usageError();

  listing.traceCount = *traces;
  listing.samplesPerTrace = *samples;
  listing.seed = *seed;
  listing.startTime = *start;
  // The first sample is at the start time, so 101 samples at 0.01 s from 0 end at 1 s, not 1.01 s.
  listing.endTime = *start + *interval * (*samples - 1);
  // Checked before fopen, whose "w" mode would empty an existing file.
  if (!zk::syntheticListingInRange(listing)) {
    std::fprintf(stderr, "zk_generate_listing: the samples end at %.4f s, after 999 s\n",
                 listing.endTime);
    return 2;
  }

  std::FILE *file = std::fopen(path, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "zk_generate_listing: cannot create %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  const bool written = zk::writeSyntheticListing(file, listing);
  // fclose comes first so that the file is closed even after a failed write; it also flushes
  // buffered output, so a full disk may show only here.
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "zk_generate_listing: writing %s failed\n", path);
    return 1;
  }
  return 0;
}
