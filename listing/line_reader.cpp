#include "listing/line_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Moves the unread part to the front of the block and reads more behind it;
// false on a read error.
bool readMore(LineReader &reader) {
  if (reader.begin > 0) {
    std::memmove(reader.block.data(), reader.block.data() + reader.begin,
                 reader.end - reader.begin);
    reader.end -= reader.begin;
    reader.begin = 0;
  }
  ssize_t read = 0;
  do
    read = ::read(reader.descriptor, reader.block.data() + reader.end,
                  reader.block.size() - reader.end);
  while (read < 0 && errno == EINTR);
  if (read < 0) {
    reader.error = errno;
    return false;
  }
  reader.end += static_cast<std::size_t>(read);
  reader.endOfFile = read == 0;
  return true;
}

void unmapWindow(LineReader &reader) {
  if (reader.mapped && reader.text != nullptr)
    ::munmap(const_cast<char *>(reader.text), reader.end);
  reader.text = nullptr;
}

// Maps the next window from the page where the unread text starts, the old
// one unmapped; false on a mapping error.
bool mapMore(LineReader &reader) {
  static const auto kPageSize = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
  const std::int64_t unread = reader.windowOffset + static_cast<std::int64_t>(reader.begin);
  const std::int64_t start = unread - unread % kPageSize;
  const auto size = static_cast<std::size_t>(
      std::min(reader.fileSize - start, static_cast<std::int64_t>(kMappedWindowSize)));
  unmapWindow(reader);
  void *window = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, reader.descriptor, start);
  if (window == MAP_FAILED) {
    reader.error = errno;
    reader.begin = reader.end = 0;
    return false;
  }
  reader.text = static_cast<const char *>(window);
  reader.windowOffset = start;
  reader.begin = static_cast<std::size_t>(unread - start);
  reader.end = size;
  reader.endOfFile = start + static_cast<std::int64_t>(size) == reader.fileSize;
  return true;
}

bool refill(LineReader &reader) {
  return reader.mapped ? mapMore(reader) : readMore(reader);
}

// The line end within kReadBlockSize characters of the unread text's start.
const char *findLineEnd(const LineReader &reader) {
  return static_cast<const char *>(std::memchr(
      reader.text + reader.begin, '\n', std::min(reader.end - reader.begin, kReadBlockSize)));
}

// Keeps the head of a line that runs beyond kReadBlockSize characters and
// skips the rest of it.
LineStatus skipLongLine(LineReader &reader, std::string_view &line) {
  std::memcpy(reader.longLineHead.data(), reader.text + reader.begin, kKeptColumns);
  line = {reader.longLineHead.data(), kKeptColumns};
  for (;;) {
    if (const char *lineEnd = static_cast<const char *>(
            std::memchr(reader.text + reader.begin, '\n', reader.end - reader.begin))) {
      reader.begin = static_cast<std::size_t>(lineEnd - reader.text) + 1;
      return LineStatus::Line;
    }
    reader.begin = reader.end; // all of it belongs to the long line
    if (reader.endOfFile) {
      reader.lastLineUnended = true;
      return LineStatus::Line;
    }
    if (!refill(reader))
      return LineStatus::ReadError;
  }
}

} // namespace

bool readFirstBlock(LineReader &reader) {
  reader.text = reader.block.data();
  // A regular file that reports its size is mapped; a file that reports
  // none (as some system files do) and everything else is read.
  struct stat status {};
  if (::fstat(reader.descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    reader.mapped = true;
    reader.fileSize = status.st_size;
    reader.text = nullptr;
    if (mapMore(reader))
      return true;
    reader.mapped = false; // not mappable after all: read it
    reader.text = reader.block.data();
    reader.error = 0;
  }
  return readMore(reader);
}

LineStatus nextLine(LineReader &reader, std::string_view &line) {
  for (;;) {
    if (const char *lineEnd = findLineEnd(reader)) {
      const char *start = reader.text + reader.begin;
      line = withoutCarriageReturn({start, static_cast<std::size_t>(lineEnd - start)});
      reader.begin = static_cast<std::size_t>(lineEnd - reader.text) + 1;
      ++reader.lineNumber;
      return LineStatus::Line;
    }
    if (reader.end - reader.begin >= kReadBlockSize) {
      ++reader.lineNumber;
      return skipLongLine(reader, line);
    }
    if (reader.endOfFile) {
      if (reader.begin == reader.end)
        return LineStatus::EndOfFile;
      reader.lastLineUnended = reader.text[reader.end - 1] != '\r';
      line = withoutCarriageReturn({reader.text + reader.begin, reader.end - reader.begin});
      reader.begin = reader.end;
      ++reader.lineNumber;
      return LineStatus::Line;
    }
    if (!refill(reader))
      return LineStatus::ReadError;
  }
}

bool wasShortened(const LineReader &reader) {
  struct stat status {};
  return reader.mapped && ::fstat(reader.descriptor, &status) == 0 &&
         status.st_size < reader.fileSize;
}

void closeLineReader(LineReader &reader) {
  unmapWindow(reader);
  if (reader.descriptor >= 0)
    ::close(reader.descriptor);
  reader.descriptor = -1;
}

} // namespace zk
