/*
 * Prepares the converter's working directory and takes snapshots of it as sorted sets and maps,
 * which a test can compare with a single equality. Paths are relative with forward slashes, so
 * snapshots of different scratch directories compare too. Each call reads the disk afresh.
 */
#include "support/scratch.h"

#include "support/listing_text.h"

namespace zk {

namespace fs = std::filesystem;

Scratch::Scratch(std::chrono::seconds timeLimit) : ScratchDirectory("zk-scratch-", timeLimit) {}

void Scratch::writeListing(std::string_view text) const {
  write("zotrema.sig", text);
}

std::string Scratch::writeListing(const SyntheticListing &listing) const {
  std::string text = syntheticListingText(listing);
  writeListing(text);
  return text;
}

void Scratch::removeTraceDirectory() const {
  fs::remove_all(work() / "talvek");
}

fs::path Scratch::besideWork(const fs::path &name) const {
  // The parent is the scratch root, so such a file does not show up in entries() or files().
  return work().parent_path() / name;
}

std::set<std::string> Scratch::entries() const {
  std::set<std::string> found;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(work())) {
    std::string path = entry.path().lexically_relative(work()).generic_string();
    // The link test comes first because is_directory() follows links and would report a link to a
    // directory as a plain directory.
    if (entry.is_symlink())
      path += " -> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      path += "/";
    found.insert(path);
  }
  return found;
}

std::map<std::string, std::string> Scratch::files() const {
  std::map<std::string, std::string> found;
  // Links are followed here: one to a file yields its target's bytes, one to a directory yields
  // "<directory>" and is not descended into.
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(work()))
    found[entry.path().lexically_relative(work()).generic_string()] =
        entry.is_directory() ? "<directory>" : readWholeFile(entry.path());
  return found;
}

std::set<std::string> Scratch::names(const fs::path &directory) const {
  std::set<std::string> found;
  // Lists one level only, and throws when the directory does not exist.
  for (const fs::directory_entry &entry : fs::directory_iterator(work() / directory))
    found.insert(entry.path().filename().string());
  return found;
}

} // namespace zk
