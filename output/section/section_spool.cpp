#include "output/section/section_spool.h"

#include "format/message_text.h"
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

// At least `size` bytes read back and not yet handed out at
// buffer[taken, used), read(2) into the buffer behind the few left there;
// false at the end of the file or a failure.
bool spoolHolds(SectionSpool &spool, std::size_t size) {
  if (spool.used - spool.taken >= size)
    return true;
  std::memmove(spool.buffer.data(), spool.buffer.data() + spool.taken, spool.used - spool.taken);
  spool.used -= spool.taken;
  spool.taken = 0;
  while (spool.error == 0 && spool.used < size) {
    const ssize_t got = ::read(spool.descriptor, spool.buffer.data() + spool.used,
                               spool.buffer.size() - spool.used);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      spool.error = got < 0 ? errno : EIO;
      break;
    }
    spool.used += static_cast<std::size_t>(got);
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
  spool.written = TextSink{spool.descriptor, spool.buffer};
  spool.used = 0;
  spool.taken = 0;
  return true;
}

// The columns go straight into the buffer, as many as it has room for at a
// time; one that would cross its end goes through the sink, which writes out
// the full buffer between its two parts.
void spoolComponent(SectionSpool &spool, std::int32_t trace, std::int32_t panel,
                    std::int32_t samples, std::span<const ColumnExtremes> columns) {
  TextSink &out = spool.written;
  const auto count = static_cast<std::int32_t>(columns.size());
  const SpoolRecord record{trace, panel, count, samples};
  writeTexts(out, {{reinterpret_cast<const char *>(&record), sizeof record}});
  RunStarts runs(static_cast<std::size_t>(samples), columns.size());
  for (std::size_t done = 0; done < columns.size();) {
    const std::size_t part =
        std::min((out.buffer.size() - out.used) / kColumnBytes, columns.size() - done);
    char *text = out.buffer.data() + out.used;
    for (const ColumnExtremes &column : columns.subspan(done, part)) {
      encodeColumn(column, nextStart(runs), text);
      text += kColumnBytes;
    }
    out.used += part * kColumnBytes;
    done += part;
    if (part == 0) {
      char crossing[kColumnBytes];
      encodeColumn(columns[done++], nextStart(runs), crossing);
      writeTexts(out, {{crossing, kColumnBytes}});
    }
  }
  ++spool.components;
}

void rewindSpool(SectionSpool &spool) {
  flushSink(spool.written);
  spool.error = spool.written.error;
  spool.used = 0;
  spool.taken = 0;
  if (spool.error == 0 && ::lseek(spool.descriptor, 0, SEEK_SET) != 0)
    spool.error = errno;
}

bool readSpooledComponent(SectionSpool &spool, SpooledComponent &component,
                          std::span<ColumnExtremes> columns) {
  SpoolRecord record;
  if (!spoolHolds(spool, sizeof record))
    return false;
  std::memcpy(&record, spool.buffer.data() + spool.taken, sizeof record);
  spool.taken += sizeof record;
  const std::int32_t room = static_cast<std::int32_t>(columns.size());
  component.trace = record.trace;
  component.panel = record.panel;
  component.used = static_cast<std::size_t>(std::clamp<std::int32_t>(record.columns, 0, room));
  RunStarts runs(static_cast<std::size_t>(std::max(record.samples, 0)),
                 static_cast<std::size_t>(std::max(record.columns, 0)));
  for (std::size_t done = 0; done < component.used;) {
    if (!spoolHolds(spool, kColumnBytes))
      return false;
    const std::size_t part =
        std::min((spool.used - spool.taken) / kColumnBytes, component.used - done);
    const char *in = spool.buffer.data() + spool.taken;
    for (ColumnExtremes &column : columns.subspan(done, part)) {
      column = decodeColumn(in, nextStart(runs));
      in += kColumnBytes;
    }
    spool.taken += part * kColumnBytes;
    done += part;
  }
  return true;
}

void closeSpool(SectionSpool &spool) {
  if (spool.descriptor >= 0)
    ::close(std::exchange(spool.descriptor, -1));
}

} // namespace zk
