// The record section's scratch file: where a component's decimated columns
// wait, behind the trace and panel they belong to, when the picture's scale
// needs the whole section. The first failure is kept and nothing is done
// after it.
#pragma once

#include "format/text_sink.h"
#include "output/section/column_extremes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zk {

// Components pass through `buffer` both ways, about eighteen components of
// a panel's 360 columns to a system call: the scratch file's system calls
// cost the section more than its columns' bytes. They go out through
// `written`, whose failure becomes `error` at the rewind.
struct SectionSpool {
  int descriptor = -1;
  std::size_t components = 0; // in the file
  int error = 0;              // errno of the first failure, 0 while all went well
  std::array<char, std::size_t{1} << 16> buffer;
  TextSink written;      // on their way to the file, in `buffer`
  std::size_t used = 0;  // bytes read back into `buffer`
  std::size_t taken = 0; // of those, the ones already handed out
};

// Creates an unnamed file in $TMPDIR (or /tmp): nothing is left behind, even
// when the run is killed. False with a one-line `failure` naming the
// picture's `path`, the directory and the reason.
bool openSpool(SectionSpool &spool, const std::string &path, std::string &failure);

// Appends one component's columns, decimated from `samples` samples (in the
// file after a rewind): at most kSectionColumns of them, from at most
// kMaxSamples samples, as the section decimates.
void spoolComponent(SectionSpool &spool, std::int32_t trace, std::int32_t panel,
                    std::int32_t samples, std::span<const ColumnExtremes> columns);

// Writes out what is buffered and starts reading the components back from
// the first.
void rewindSpool(SectionSpool &spool);

// The next component read back: its trace and panel, and its columns in
// `columns` (as many as fit), their count in `used`; false at a failure or
// the end of the file.
struct SpooledComponent {
  std::int32_t trace = 0; // index among the traces drawn
  std::int32_t panel = 0;
  std::size_t used = 0;
};
bool readSpooledComponent(SectionSpool &spool, SpooledComponent &component,
                          std::span<ColumnExtremes> columns);

// Closes the file where it is open.
void closeSpool(SectionSpool &spool);

} // namespace zk
