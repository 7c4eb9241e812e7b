#include "format/text_sink.h"

#include <cerrno>
#include <cstring>

namespace zk {
namespace {

void writeThrough(TextSink &sink, const char *data, std::size_t size) {
  if (sink.error != 0 || size == 0)
    return;
  errno = 0;
  if (std::fwrite(data, 1, size, sink.file) != size)
    sink.error = errno != 0 ? errno : EIO;
}

void append(TextSink &sink, std::string_view text) {
  if (text.size() > sink.buffer.size() - sink.used) {
    flushSink(sink);
    if (text.size() > sink.buffer.size())
      return writeThrough(sink, text.data(), text.size());
  }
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
  errno = 0;
  if (sink.error == 0 && std::fflush(sink.file) != 0)
    sink.error = errno != 0 ? errno : EIO;
  return sink.error == 0;
}

bool closeSink(TextSink &sink) {
  flushSink(sink);
  errno = 0;
  if (std::fclose(sink.file) != 0 && sink.error == 0)
    sink.error = errno != 0 ? errno : EIO;
  sink.file = nullptr;
  return sink.error == 0;
}

} // namespace zk
