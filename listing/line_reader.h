// Streaming a text file line by line through one fixed block: memory stays
// the same whatever the file's size or the length of its lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace zk {

inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 18;
// Of a line longer than the block only its first columns are kept: every
// layout of the listing ends far before them.
inline constexpr std::size_t kKeptColumns = 256;

struct LineReader {
  std::FILE *file = nullptr;
  std::array<char, kReadBlockSize> block;
  std::size_t begin = 0; // the unread part of the block is [begin, end)
  std::size_t end = 0;
  bool endOfFile = false;
  int error = 0;               // errno of a failed read
  std::int64_t lineNumber = 0; // of the line last returned
  // The line last returned ended the file without a line end: a copy cut off
  // inside it looks just like that.
  bool lastLineUnended = false;
  std::array<char, kKeptColumns> longLineHead;
};

enum class LineStatus : std::uint8_t { Line, EndOfFile, ReadError };

// Reads the file's first block ahead of the first line, so that a file that
// opens but cannot be read (a directory, say) is found at once; false with
// `error` set when the read fails.
bool readFirstBlock(LineReader &reader);

// The next line without its line end ("\n" or "\r\n"); the view lives until
// the next call. A last line without a line end is a line too, and sets
// `lastLineUnended` (a lone "\r" ending it counts as a line end).
LineStatus nextLine(LineReader &reader, std::string_view &line);

} // namespace zk
