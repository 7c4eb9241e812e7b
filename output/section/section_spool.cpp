#include "output/section/section_spool.h"

#include "format/message_text.h"
#include "format/write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace zk {
namespace {

// The head of a component in the file, before its columns.
struct SpoolRecord {
  std::int32_t trace = 0;
  std::int32_t panel = 0;
  std::int32_t columns = 0;
};

void flushSpool(SectionSpool &spool) {
  if (spool.error == 0 && spool.used > 0)
    spool.error = writeAll(spool.descriptor, {spool.buffer.data(), spool.used});
  spool.used = 0;
}

void spoolWrite(SectionSpool &spool, const void *data, std::size_t size) {
  if (size > spool.buffer.size() - spool.used)
    flushSpool(spool);
  if (size > spool.buffer.size()) {
    if (spool.error == 0)
      spool.error = writeAll(spool.descriptor, {static_cast<const char *>(data), size});
    return;
  }
  std::memcpy(spool.buffer.data() + spool.used, data, size);
  spool.used += size;
}

// Fills `data` with the next `size` bytes, from the buffer and read(2) into
// it as it runs out; false at the end of the file or a failure.
bool spoolRead(SectionSpool &spool, void *data, std::size_t size) {
  auto *const bytes = static_cast<char *>(data);
  std::size_t done = 0;
  while (spool.error == 0 && done < size) {
    if (spool.taken == spool.used) {
      const ssize_t got = ::read(spool.descriptor, spool.buffer.data(), spool.buffer.size());
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0) {
        spool.error = got < 0 ? errno : EIO;
        break;
      }
      spool.taken = 0;
      spool.used = static_cast<std::size_t>(got);
    }
    const std::size_t part = std::min(size - done, spool.used - spool.taken);
    std::memcpy(bytes + done, spool.buffer.data() + spool.taken, part);
    spool.taken += part;
    done += part;
  }
  return spool.error == 0;
}

} // namespace

bool openSpool(SectionSpool &spool, const std::string &path, std::string &failure) {
  const char *directory = std::getenv("TMPDIR");
  if (directory == nullptr || *directory == '\0')
    directory = "/tmp";
  spool.descriptor = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spool.descriptor < 0) {
    failure =
        systemFailure(quoted(path) + ": its scratch file in " + quoted(directory), "create", errno);
    return false;
  }
  spool.components = 0;
  spool.used = 0;
  spool.taken = 0;
  return true;
}

void spoolComponent(SectionSpool &spool, std::int32_t trace, std::int32_t panel,
                    std::span<const ColumnExtremes> columns) {
  const SpoolRecord record{trace, panel, static_cast<std::int32_t>(columns.size())};
  spoolWrite(spool, &record, sizeof record);
  spoolWrite(spool, columns.data(), columns.size_bytes());
  ++spool.components;
}

void rewindSpool(SectionSpool &spool) {
  flushSpool(spool);
  spool.taken = 0;
  if (spool.error == 0 && ::lseek(spool.descriptor, 0, SEEK_SET) != 0)
    spool.error = errno;
}

bool readSpooledComponent(SectionSpool &spool, SpooledComponent &component,
                          std::span<ColumnExtremes> columns) {
  SpoolRecord record;
  if (!spoolRead(spool, &record, sizeof record))
    return false;
  const std::int32_t room = static_cast<std::int32_t>(columns.size());
  component.trace = record.trace;
  component.panel = record.panel;
  component.used = static_cast<std::size_t>(std::clamp<std::int32_t>(record.columns, 0, room));
  return spoolRead(spool, columns.data(), component.used * sizeof(ColumnExtremes));
}

void closeSpool(SectionSpool &spool) {
  if (spool.descriptor >= 0)
    ::close(std::exchange(spool.descriptor, -1));
}

} // namespace zk
