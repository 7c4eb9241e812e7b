#include "listing/line_reader.h"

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
  // A regular file ends where it ended when it was opened: text added since
  // is not read.
  std::size_t wanted = reader.block.size() - reader.end;
  if (reader.fileSize >= 0)
    wanted = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(wanted),
                                                             reader.fileSize - reader.readSize));
  ssize_t read = 0;
  if (wanted > 0)
    do
      read = ::read(reader.descriptor, reader.block.data() + reader.end, wanted);
    while (read < 0 && errno == EINTR);
  if (read < 0) {
    reader.error = errno;
    return false;
  }
  reader.end += static_cast<std::size_t>(read);
  reader.readSize += read;
  reader.endOfFile = read == 0;
  return true;
}

// The line end within kReadBlockSize characters of the unread text's start.
const char *findLineEnd(const LineReader &reader) {
  return static_cast<const char *>(
      std::memchr(reader.block.data() + reader.begin, '\n',
                  std::min(reader.end - reader.begin, kReadBlockSize)));
}

// Keeps the head of a line that runs beyond kReadBlockSize characters and
// skips the rest of it.
LineStatus skipLongLine(LineReader &reader, std::string_view &line) {
  std::memcpy(reader.longLineHead.data(), reader.block.data() + reader.begin, kKeptColumns);
  line = {reader.longLineHead.data(), kKeptColumns};
  for (;;) {
    if (const char *lineEnd = static_cast<const char *>(
            std::memchr(reader.block.data() + reader.begin, '\n', reader.end - reader.begin))) {
      reader.begin = static_cast<std::size_t>(lineEnd - reader.block.data()) + 1;
      return LineStatus::Line;
    }
    reader.begin = reader.end; // all of it belongs to the long line
    if (reader.endOfFile) {
      reader.lastLineUnended = true;
      return LineStatus::Line;
    }
    if (!readMore(reader))
      return LineStatus::ReadError;
  }
}

} // namespace

bool readFirstBlock(LineReader &reader) {
  struct stat status {};
  // A regular file that reports no size (as some system files do) has no
  // end to keep to.
  if (::fstat(reader.descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    reader.fileSize = status.st_size;
  return readMore(reader);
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
    if (reader.end - reader.begin >= kReadBlockSize) {
      ++reader.lineNumber;
      return skipLongLine(reader, line);
    }
    if (reader.endOfFile) {
      if (reader.begin == reader.end)
        return LineStatus::EndOfFile;
      reader.lastLineUnended = reader.block.data()[reader.end - 1] != '\r';
      line = withoutCarriageReturn({reader.block.data() + reader.begin, reader.end - reader.begin});
      reader.begin = reader.end;
      ++reader.lineNumber;
      return LineStatus::Line;
    }
    if (!readMore(reader))
      return LineStatus::ReadError;
  }
}

bool wasShortened(const LineReader &reader) {
  struct stat status {};
  return reader.fileSize >= 0 && ::fstat(reader.descriptor, &status) == 0 &&
         status.st_size < reader.fileSize;
}

void closeLineReader(LineReader &reader) {
  if (reader.descriptor >= 0)
    ::close(reader.descriptor);
  reader.descriptor = -1;
}

} // namespace zk
