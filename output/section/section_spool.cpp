#include "output/section/section_spool.h"

#include "format/message_text.h"
#include "format/write_all.h"
#include "kernels/run_starts.h"
#include "output/section/section_layout.h"
#include "processing/sample_storage.h"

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
  std::int32_t samples = 0; // that the columns cover: where each column's run starts
};

// A column in the file: its extremes as they are, and where they lie as
// offsets into the column's run, which is short, with the gap flag in the
// high offset's top bit: half the bytes of the record itself.
constexpr std::size_t kColumnBytes = 2 * sizeof(float) + 2;
constexpr std::uint8_t kGapBit = 0x80;
constexpr std::uint8_t kNoFiniteSample = 0xFF; // as the low offset
static_assert((kMaxSamples + kSectionColumns - 1) / kSectionColumns < kGapBit,
              "a column's run fits the offsets");
// Columns encoded or decoded a batch at a time.
constexpr std::size_t kBatchColumns = 64;

std::int32_t nextStart(RunStarts &runs) {
  runs.next();
  return static_cast<std::int32_t>(runs.start());
}

void encodeColumn(const ColumnExtremes &column, std::int32_t start, char *out) {
  const bool finite = column.lowIndex >= 0;
  const auto lowOffset =
      finite ? static_cast<std::uint8_t>(column.lowIndex - start) : kNoFiniteSample;
  const auto highOffset = static_cast<std::uint8_t>((finite ? column.highIndex - start : 0) |
                                                    (column.gap ? kGapBit : 0));
  std::memcpy(out, &column.low, sizeof(float));
  std::memcpy(out + sizeof(float), &column.high, sizeof(float));
  out[2 * sizeof(float)] = static_cast<char>(lowOffset);
  out[2 * sizeof(float) + 1] = static_cast<char>(highOffset);
}

ColumnExtremes decodeColumn(const char *in, std::int32_t start) {
  ColumnExtremes column;
  std::memcpy(&column.low, in, sizeof(float));
  std::memcpy(&column.high, in + sizeof(float), sizeof(float));
  const auto lowOffset = static_cast<std::uint8_t>(in[2 * sizeof(float)]);
  const auto highOffset = static_cast<std::uint8_t>(in[2 * sizeof(float) + 1]);
  column.gap = (highOffset & kGapBit) != 0;
  if (lowOffset != kNoFiniteSample) {
    column.lowIndex = start + lowOffset;
    column.highIndex = start + (highOffset & ~kGapBit);
  }
  return column;
}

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
                    std::int32_t samples, std::span<const ColumnExtremes> columns) {
  const auto count = static_cast<std::int32_t>(columns.size());
  const SpoolRecord record{trace, panel, count, samples};
  spoolWrite(spool, &record, sizeof record);
  std::array<char, kBatchColumns * kColumnBytes> batch;
  RunStarts runs(static_cast<std::size_t>(samples), columns.size());
  for (std::size_t done = 0; done < columns.size(); done += kBatchColumns) {
    const std::size_t part = std::min(kBatchColumns, columns.size() - done);
    for (std::size_t i = 0; i < part; ++i)
      encodeColumn(columns[done + i], nextStart(runs), batch.data() + i * kColumnBytes);
    spoolWrite(spool, batch.data(), part * kColumnBytes);
  }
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
  std::array<char, kBatchColumns * kColumnBytes> batch;
  RunStarts runs(static_cast<std::size_t>(std::max(record.samples, 0)),
                 static_cast<std::size_t>(std::max(record.columns, 0)));
  for (std::size_t done = 0; done < component.used; done += kBatchColumns) {
    const std::size_t part = std::min(kBatchColumns, component.used - done);
    if (!spoolRead(spool, batch.data(), part * kColumnBytes))
      return false;
    for (std::size_t i = 0; i < part; ++i)
      columns[done + i] = decodeColumn(batch.data() + i * kColumnBytes, nextStart(runs));
  }
  return true;
}

void closeSpool(SectionSpool &spool) {
  if (spool.descriptor >= 0)
    ::close(std::exchange(spool.descriptor, -1));
}

} // namespace zk
