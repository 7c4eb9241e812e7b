#include "output/section/section_spool.h"

#include "format/message_text.h"
#include "format/write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

void spoolWrite(SectionSpool &spool, const void *data, std::size_t size) {
  if (spool.error == 0)
    spool.error = writeAll(spool.descriptor, {static_cast<const char *>(data), size});
}

// read(2) until `size` bytes are read; false at the end of the file or a failure.
bool spoolRead(SectionSpool &spool, void *data, std::size_t size) {
  auto *const bytes = static_cast<char *>(data);
  std::size_t done = 0;
  while (spool.error == 0 && done < size) {
    const ssize_t got = ::read(spool.descriptor, bytes + done, size - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      spool.error = got < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(got);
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
