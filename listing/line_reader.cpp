#include "listing/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zk {
namespace {

std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

// Moves the unread part to the front and reads more behind it; false on a
// read error.
bool refill(LineReader &reader) {
  if (reader.begin > 0) {
    std::memmove(reader.block.data(), reader.block.data() + reader.begin,
                 reader.end - reader.begin);
    reader.end -= reader.begin;
    reader.begin = 0;
  }
  errno = 0;
  const std::size_t read = std::fread(reader.block.data() + reader.end, 1,
                                      reader.block.size() - reader.end, reader.file);
  reader.end += read;
  if (read > 0)
    return true;
  if (std::ferror(reader.file)) {
    reader.error = errno != 0 ? errno : EIO;
    return false;
  }
  reader.endOfFile = true;
  return true;
}

const char *findLineEnd(const LineReader &reader) {
  return static_cast<const char *>(
      std::memchr(reader.block.data() + reader.begin, '\n', reader.end - reader.begin));
}

// Keeps the head of a line that fills the whole block and skips the rest of it.
LineStatus skipLongLine(LineReader &reader, std::string_view &line) {
  std::memcpy(reader.longLineHead.data(), reader.block.data(), kKeptColumns);
  line = {reader.longLineHead.data(), kKeptColumns};
  for (;;) {
    reader.begin = reader.end; // the whole block belongs to the long line
    if (!refill(reader))
      return LineStatus::ReadError;
    if (const char *lineEnd = findLineEnd(reader)) {
      reader.begin = static_cast<std::size_t>(lineEnd - reader.block.data()) + 1;
      return LineStatus::Line;
    }
    if (reader.endOfFile) {
      reader.lastLineUnended = true;
      return LineStatus::Line;
    }
  }
}

} // namespace

bool readFirstBlock(LineReader &reader) {
  return refill(reader);
}

LineStatus nextLine(LineReader &reader, std::string_view &line) {
  for (;;) {
    if (const char *lineEnd = findLineEnd(reader)) {
      const char *start = reader.block.data() + reader.begin;
      line = withoutCarriageReturn({start, static_cast<std::size_t>(lineEnd - start)});
      reader.begin = static_cast<std::size_t>(lineEnd - reader.block.data()) + 1;
      ++reader.lineNumber;
      return LineStatus::Line;
    }
    if (reader.endOfFile) {
      if (reader.begin == reader.end)
        return LineStatus::EndOfFile;
      reader.lastLineUnended = reader.block[reader.end - 1] != '\r';
      line = withoutCarriageReturn({reader.block.data() + reader.begin, reader.end - reader.begin});
      reader.begin = reader.end;
      ++reader.lineNumber;
      return LineStatus::Line;
    }
    if (reader.begin == 0 && reader.end == reader.block.size()) {
      ++reader.lineNumber;
      return skipLongLine(reader, line);
    }
    if (!refill(reader))
      return LineStatus::ReadError;
  }
}

} // namespace zk
