// A mapped listing that another program shortens while the run reads it
// (the producer writing it anew, say) leaves pages behind its new end that
// cannot be read: the system raises SIGBUS at the reading instruction. The
// guard turns that signal into the run's usual stop instead of a crash: the
// output files' and the console's pending lines, then one line naming the
// listing, exit status 1.
#pragma once

#include "format/text_sink.h"
#include "listing/line_reader.h"

#include <span>
#include <string_view>

namespace zk {

inline constexpr std::size_t kMaxGuardedFiles = 3;

// Guards the mapped window of `listing` until stopShortenedListingGuard; a
// SIGBUS outside that window goes to the handler that was there before.
// The pending text of `files` (at most kMaxGuardedFiles, each writing to its
// descriptor) is written out, as closing them at a stop would; then
// `stopLine` (one line, with its line end) after the pending text of
// `console`; when the console has failed, or fails then, standard error gets
// the console's failure and `stopLine`, as at the end of any run whose console
// failed. All of them must outlive the guard.
void startShortenedListingGuard(const LineReader &listing, std::span<const TextSink> files,
                                const TextSink &console, std::string_view stopLine);

// Restores the handler that was there before the guard started.
void stopShortenedListingGuard();

} // namespace zk
