// A line-oriented output file with a caller-owned buffer: lines are collected
// and written in large blocks, or each at its end where someone watches them
// arrive; the first failure is kept and reported, and nothing is written after it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace zk {

struct TextSink {
  int descriptor = -1; // -1: the buffer alone, which must hold all that is written
  std::span<char> buffer;
  std::size_t used = 0;
  int error = 0;           // errno of the first failed write, 0 while all went well
  bool lineByLine = false; // every line is written out as soon as it is complete
};

// Free-format writing: the texts in order on one line, with no separator and
// no leading blank; no texts give an empty line.
void writeLine(TextSink &sink, std::initializer_list<std::string_view> texts);
void writeLine(TextSink &sink, std::string_view text);

// The texts in order, with no line end: a line written in parts.
void writeTexts(TextSink &sink, std::initializer_list<std::string_view> texts);

// Room for `size` characters at the end of the buffer, written out first when
// it lacks the room, for the caller to fill; nullptr (nothing changed) when
// the buffer is smaller than `size`.
char *reserveText(TextSink &sink, std::size_t size);

// Writes out what is buffered; false (with `error` set) when a write failed.
bool flushSink(TextSink &sink);

// Flushes and closes the descriptor; false when anything written was lost.
bool closeSink(TextSink &sink);

} // namespace zk
