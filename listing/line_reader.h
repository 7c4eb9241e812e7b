// Streaming a text file line by line through one block read with read(2):
// memory stays the same whatever the file's size or the length of its lines.
// (Mapping a regular file a window at a time instead costs more: a page fault
// every few pages, mapping and unmapping each window, and the mapped pages in
// the resident memory.)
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

struct LineReader {
  int descriptor = -1; // owned: closed by closeLineReader
  // The unread text is [begin, end) of `block`.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::int64_t fileSize = -1; // of a regular file that reports one, when it was opened
  std::int64_t readSize = 0;  // read so far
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

// Reads the file's first block ahead of the first line, so that a
// file that opens but cannot be read (a directory, say) is found at once;
// false with `error` set when the read fails.
bool readFirstBlock(LineReader &reader);

// The next line without its line end ("\n" or "\r\n"); the view lives until
// the next call. A last line without a line end is a line too, and sets
// `lastLineUnended` (a lone "\r" ending it counts as a line end).
LineStatus nextLine(LineReader &reader, std::string_view &line);

// The unread text of the block, for a caller that recognises a
// line of its own shape there; it may end inside the next line.
inline std::string_view unreadText(const LineReader &reader) {
  return {reader.block.data() + reader.begin, reader.end - reader.begin};
}

// Takes the first `length` characters of the unread text, `lines` whole
// lines with their line ends, as the next lines.
inline void takeLines(LineReader &reader, std::size_t lines, std::size_t length) {
  reader.begin += length;
  reader.lineNumber += static_cast<std::int64_t>(lines);
}

// A regular file that is now shorter than when it was opened: when its text
// ends early, this tells why.
bool wasShortened(const LineReader &reader);

// Closes the descriptor.
void closeLineReader(LineReader &reader);

} // namespace zk
