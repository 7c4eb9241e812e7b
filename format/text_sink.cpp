#include "format/text_sink.h"

#include "format/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zk {
namespace {

void writeThrough(TextSink &sink, const char *data, std::size_t size) {
  if (sink.error != 0 || size == 0)
    return;
  sink.error = writeAll(sink.descriptor, {data, size});
}

// The buffer goes out only when full, so that every write to a file but its
// last is a whole buffer starting at a multiple of one: there the kernel keeps
// the file's pages in large folios, where writes a little short of a buffer,
// at any offset, cost it nearly twice the time.
void append(TextSink &sink, std::string_view text) {
  const std::size_t size = sink.buffer.size();
  while (text.size() > size - sink.used) {
    if (sink.used == 0) {
      // As many whole buffers as the text holds, straight from it.
      const std::size_t whole = size == 0 ? text.size() : text.size() - text.size() % size;
      writeThrough(sink, text.data(), whole);
      text.remove_prefix(whole);
      break;
    }
    const std::size_t part = size - sink.used;
    std::memcpy(sink.buffer.data() + sink.used, text.data(), part);
    sink.used = size;
    text.remove_prefix(part);
    flushSink(sink);
  }
  if (text.empty())
    return;
  std::memcpy(sink.buffer.data() + sink.used, text.data(), text.size());
  sink.used += text.size();
}

} // namespace

void writeTexts(TextSink &sink, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    append(sink, text);
}

void writeLine(TextSink &sink, std::initializer_list<std::string_view> texts) {
  writeTexts(sink, texts);
  append(sink, "\n");
  if (sink.lineByLine)
    flushSink(sink);
}

void writeLine(TextSink &sink, std::string_view text) {
  writeLine(sink, {text});
}

char *reserveText(TextSink &sink, std::size_t size) {
  if (size > sink.buffer.size())
    return nullptr;
  if (size > sink.buffer.size() - sink.used)
    flushSink(sink);
  char *room = sink.buffer.data() + sink.used;
  sink.used += size;
  return room;
}

bool flushSink(TextSink &sink) {
  writeThrough(sink, sink.buffer.data(), sink.used);
  sink.used = 0;
  return sink.error == 0;
}

bool closeSink(TextSink &sink) {
  flushSink(sink);
  if (::close(sink.descriptor) != 0 && sink.error == 0)
    sink.error = errno;
  sink.descriptor = -1;
  return sink.error == 0;
}

} // namespace zk
