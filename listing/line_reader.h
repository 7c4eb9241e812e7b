// Streaming a text file line by line through a fixed window: memory stays
// the same whatever the file's size or the length of its lines. A regular
// file is mapped a window at a time and the window unmapped behind the
// reader, so that its text is never copied; anything else (a pipe, a file
// that reports no size, a file that cannot be mapped) is read through one
// block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk {

// A line whose line end does not follow within this many characters of its
// start is a long line: only its first kKeptColumns are kept, as every layout
// of the listing ends far before them.
inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 16;
inline constexpr std::size_t kKeptColumns = 256;
// The mapped window: a line of up to kReadBlockSize characters always lies
// within it once it starts at the page of the line's start.
inline constexpr std::size_t kMappedWindowSize = std::size_t{1} << 19;

struct LineReader {
  int descriptor = -1; // owned: closed by closeLineReader
  // The unread text is [begin, end) of `text`: the mapped window, or `block`.
  const char *text = nullptr;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool mapped = false;
  std::int64_t fileSize = 0;     // of a mapped file, when it was opened
  std::int64_t windowOffset = 0; // where in the file the mapped window starts
  bool endOfFile = false;
  int error = 0;               // errno of a failed read
  std::int64_t lineNumber = 0; // of the line last returned
  // The line last returned ended the file without a line end: a copy cut off
  // inside it looks just like that.
  bool lastLineUnended = false;
  std::array<char, kReadBlockSize> block;
  std::array<char, kKeptColumns> longLineHead;
};

enum class LineStatus : std::uint8_t { Line, EndOfFile, ReadError };

// Maps or reads the file's first window ahead of the first line, so that a
// file that opens but cannot be read (a directory, say) is found at once;
// false with `error` set when the read fails.
bool readFirstBlock(LineReader &reader);

// The next line without its line end ("\n" or "\r\n"); the view lives until
// the next call. A last line without a line end is a line too, and sets
// `lastLineUnended` (a lone "\r" ending it counts as a line end).
LineStatus nextLine(LineReader &reader, std::string_view &line);

// The unread text of the window or block, for a caller that recognises a
// line of its own shape there; it may end inside the next line.
inline std::string_view unreadText(const LineReader &reader) {
  return {reader.text + reader.begin, reader.end - reader.begin};
}

// Takes the first `length` characters of the unread text, a whole line with
// its line end, as the next line.
inline void takeLine(LineReader &reader, std::size_t length) {
  reader.begin += length;
  ++reader.lineNumber;
}

// A mapped file that is now shorter than when it was opened. Its mapped text
// behind the new end reads as zeros up to the end of that page, and raises
// SIGBUS beyond; the zeros make the reader's caller fail, and this tells why.
bool wasShortened(const LineReader &reader);

// Unmaps the window and closes the descriptor.
void closeLineReader(LineReader &reader);

} // namespace zk
