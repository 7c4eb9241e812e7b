#include "listing/shortened_listing_guard.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace zk {
namespace {

struct Guarded {
  const LineReader *listing = nullptr;
  const TextSink *console = nullptr;
  int consoleDescriptor = -1;
  std::string_view stopLine;
  struct sigaction previous {};
};

// Written before the handler is installed and read only by it.
Guarded guarded;
std::atomic<bool> guarding{false};

// write(2) until all is written or it fails: what a signal handler may call.
void writeAll(int descriptor, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written <= 0)
      return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

bool inMappedWindow(const LineReader &listing, const void *address) {
  const char *byte = static_cast<const char *>(address);
  return listing.mapped && listing.text != nullptr && byte >= listing.text &&
         byte < listing.text + listing.end;
}

void stopOnShortenedListing(int signal, siginfo_t *info, void *) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A fault has a positive code; a signal sent by a program does not.
  const bool fault = info->si_code > 0;
  if (!guarding.load() || !fault || !inMappedWindow(*guarded.listing, info->si_addr)) {
    // Not the listing's: the earlier handler (or the default action) takes
    // it, when the instruction faults again or as the signal sent anew.
    ::sigaction(signal, &guarded.previous, nullptr);
    if (!fault)
      ::raise(signal);
    return;
  }
  const TextSink &console = *guarded.console;
  int descriptor = STDERR_FILENO;
  if (console.error == 0) {
    writeAll(guarded.consoleDescriptor, console.buffer.data(), console.used);
    descriptor = guarded.consoleDescriptor;
  }
  writeAll(descriptor, guarded.stopLine.data(), guarded.stopLine.size());
  ::_exit(1);
}

} // namespace

void startShortenedListingGuard(const LineReader &listing, const TextSink &console,
                                std::string_view stopLine) {
  guarded.listing = &listing;
  guarded.console = &console;
  guarded.consoleDescriptor = ::fileno(console.file);
  guarded.stopLine = stopLine;
  struct sigaction action {};
  action.sa_sigaction = stopOnShortenedListing;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &guarded.previous);
  guarding.store(true);
}

void stopShortenedListingGuard() {
  if (!guarding.exchange(false))
    return;
  ::sigaction(SIGBUS, &guarded.previous, nullptr);
}

} // namespace zk
