/*
 * Checks that lines reach the file unchanged whatever the buffer size, and that a failed write is
 * still reported at the close. The sink writes to the file's descriptor while contentOf reads
 * through the stream, so the sink must be flushed first.
 */
#include "format/text_sink.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace zk {
namespace {

// The file's whole content after the sink is closed.
std::string contentOf(std::FILE *file) {
  std::rewind(file);
  std::string content;
  // An int keeps EOF distinct from a byte of 0xFF.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    content += static_cast<char>(c);
  return content;
}

TEST(TextSinkLine, TheTextsInOrderOnOneLine) {
  // Size 0 can hold nothing, 3 is shorter than each nonempty text, and 4096 holds the whole output
  // until the flush.
  for (std::size_t bufferSize : {std::size_t{0}, std::size_t{3}, std::size_t{4096}}) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string buffer(bufferSize, '\0');
    TextSink sink{::fileno(file), std::span<char>(buffer)};
    writeLine(sink, {"writing file ", "talvek\\r0100a045.e"});
    writeLine(sink, {});
    writeLine(sink, "last");
    ASSERT_TRUE(flushSink(sink));
    EXPECT_EQ(contentOf(file), "writing file talvek\\r0100a045.e\n\nlast\n")
        << "buffer of " << bufferSize;
    std::fclose(file);
  }
}

TEST(TextSinkLine, AFailedWriteIsKeptAndReported) {
  std::FILE *file = std::fopen("/dev/full", "w");
  if (file == nullptr)
    GTEST_SKIP() << "no /dev/full here";
  std::array<char, 16> buffer{};
  TextSink sink{::fileno(file), std::span<char>(buffer)};
  // These 29 characters exceed the 16-byte buffer, so a write must fail before the close; the
  // short line after it must not clear the error.
  writeLine(sink, "a line longer than the buffer");
  writeLine(sink, "short");
  EXPECT_FALSE(closeSink(sink));
  EXPECT_NE(sink.error, 0);
}

} // namespace
} // namespace zk
