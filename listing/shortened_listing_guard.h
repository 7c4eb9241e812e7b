// A mapped listing that another program shortens while the run reads it
// (the producer writing it anew, say) leaves pages behind its new end that
// cannot be read: the system raises SIGBUS at the reading instruction. The
// guard turns that signal into the run's usual stop instead of a crash: the
// console's pending lines, then one line naming the listing, exit status 1.
#pragma once

#include "format/text_sink.h"
#include "listing/line_reader.h"

#include <string_view>

namespace zk {

// Guards the mapped window of `listing` until stopShortenedListingGuard; a
// SIGBUS outside that window goes to the handler that was there before.
// `stopLine` (one line, with its line end) is written after the pending text
// of `console`; when the console has failed, or fails then, standard error
// gets the console's failure and `stopLine`, as at the end of any run whose
// console failed. All three must outlive the guard.
void startShortenedListingGuard(const LineReader &listing, const TextSink &console,
                                std::string_view stopLine);

// Restores the handler that was there before the guard started.
void stopShortenedListingGuard();

} // namespace zk
