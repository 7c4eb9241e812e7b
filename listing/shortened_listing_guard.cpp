#include "listing/shortened_listing_guard.h"

#include "format/write_all.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zk {
namespace {

struct Guarded {
  const LineReader *listing = nullptr;
  std::span<const TextSink> files;
  std::array<int, kMaxGuardedFiles> fileDescriptors{};
  const TextSink *console = nullptr;
  int consoleDescriptor = -1;
  std::string_view stopLine;
  struct sigaction previous {};
};

// Written before the handler is installed and read only by it.
Guarded guarded;
std::atomic<bool> guarding{false};

// The system's reason for `error` where it can be had without the locale,
// as a signal handler needs.
std::string_view reasonText(int error) {
#if defined(__GLIBC__)
  if (const char *reason = ::strerrordesc_np(error))
    return reason;
#endif
  (void)error;
  return "";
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
    const int savedErrno = errno;
    ::sigaction(signal, &guarded.previous, nullptr);
    if (!fault)
      ::raise(signal);
    errno = savedErrno;
    return;
  }
  for (std::size_t i = 0; i < guarded.files.size(); ++i) {
    const TextSink &file = guarded.files[i];
    if (file.error == 0)
      writeAll(guarded.fileDescriptors[i], {file.buffer.data(), file.used});
  }
  const TextSink &console = *guarded.console;
  int consoleError = console.error;
  if (consoleError == 0)
    consoleError = writeAll(guarded.consoleDescriptor, {console.buffer.data(), console.used});
  if (consoleError == 0)
    consoleError = writeAll(guarded.consoleDescriptor, guarded.stopLine);
  if (consoleError != 0) {
    // As at the end of any run whose console failed: the failure, then the
    // stop reason the console lost, on standard error.
    writeAll(STDERR_FILENO, "console (standard output): cannot write: ");
    writeAll(STDERR_FILENO, reasonText(consoleError));
    writeAll(STDERR_FILENO, "\n");
    writeAll(STDERR_FILENO, guarded.stopLine);
  }
  ::_exit(1);
}

} // namespace

void startShortenedListingGuard(const LineReader &listing, std::span<const TextSink> files,
                                const TextSink &console, std::string_view stopLine) {
  assert(files.size() <= kMaxGuardedFiles);
  guarded.listing = &listing;
  guarded.files = files;
  for (std::size_t i = 0; i < files.size(); ++i)
    guarded.fileDescriptors[i] = files[i].descriptor;
  guarded.console = &console;
  guarded.consoleDescriptor = console.descriptor;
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
