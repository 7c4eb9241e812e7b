// The scratch directory of the end-to-end groups: a working directory for
// runs of the converter (support/converter_run.h) with the listing written
// into it and what a run left there at hand.
#pragma once

#include "support/converter_run.h"
#include "tools/listing_generator.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zk {

// The converter runs in milliseconds on the listings of these groups; one that
// takes a minute hangs.
inline constexpr std::chrono::seconds kScratchRunLimit{60};

class Scratch : public ScratchDirectory {
public:
  explicit Scratch(std::chrono::seconds timeLimit = kScratchRunLimit);

  // Writes `text` byte for byte as the listing, zotrema.sig.
  void writeListing(std::string_view text) const;
  // Writes the synthetic listing as zotrema.sig; its text.
  std::string writeListing(const SyntheticListing &listing) const;

  // Removes talvek/ with everything in it.
  void removeTraceDirectory() const;

  // A file beside the working directory, not inside it: for the converter's
  // standard error, say.
  std::filesystem::path besideWork(const std::filesystem::path &name) const;

  // Every entry of the working directory by relative path: a directory ends
  // in "/", a symbolic link reads "path -> target".
  std::set<std::string> entries() const;

  // Path and content of every file of the working directory, the listing and
  // talvek/ included; "<directory>" for a directory.
  std::map<std::string, std::string> files() const;

  // The names of the entries of `directory`, relative to the working directory.
  std::set<std::string> names(const std::filesystem::path &directory) const;
};

} // namespace zk
