#include "format/free_format.h"
#include "format/text_sink.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zk {
namespace {

struct FreeCase {
  std::string_view text;
  FreeIntegerStatus status;
  std::int32_t value; // checked when read
  std::string_view firstValue;
};

TEST(FreeInteger, TheFirstValueOfTheText) {
  for (const FreeCase &c : std::initializer_list<FreeCase>{
           // A value ends at a blank, a comma, a slash or the end.
           {"42", FreeIntegerStatus::Read, 42, "42"},
           {"   42   ", FreeIntegerStatus::Read, 42, "42"},
           {"42 17", FreeIntegerStatus::Read, 42, "42"},
           {"42,17", FreeIntegerStatus::Read, 42, "42"},
           {"42/17", FreeIntegerStatus::Read, 42, "42"},
           {"-7,", FreeIntegerStatus::Read, -7, "-7"},
           {"+3", FreeIntegerStatus::Read, 3, "+3"},
           {"-2147483648", FreeIntegerStatus::Read, -2147483647 - 1, "-2147483648"},
           // An empty value before a comma, or a slash, leaves the integer unchanged.
           {",5", FreeIntegerStatus::Unchanged, 0, ""},
           {"   , 5", FreeIntegerStatus::Unchanged, 0, ""},
           {"/", FreeIntegerStatus::Unchanged, 0, ""},
           {"  / 5", FreeIntegerStatus::Unchanged, 0, ""},
           // An all-blank text, and a first value that is no integer, fail.
           {"", FreeIntegerStatus::Blank, 0, ""},
           {"     ", FreeIntegerStatus::Blank, 0, ""},
           {"4x 5", FreeIntegerStatus::Invalid, 0, "4x"},
           {"4.5", FreeIntegerStatus::Invalid, 0, "4.5"},
           {"+", FreeIntegerStatus::Invalid, 0, "+"},
           {"-,3", FreeIntegerStatus::Invalid, 0, "-"},
           {"\t7", FreeIntegerStatus::Invalid, 0, "\t7"},
           {"2147483648", FreeIntegerStatus::OutOfRange, 0, "2147483648"},
       }) {
    const FreeInteger result = readFreeInteger(c.text);
    EXPECT_EQ(result.status, c.status) << '[' << c.text << ']';
    EXPECT_EQ(result.text, c.firstValue) << '[' << c.text << ']';
    if (c.status == FreeIntegerStatus::Read) {
      EXPECT_EQ(result.value, c.value) << '[' << c.text << ']';
    }
  }
}

// The file's whole content after the sink is closed.
std::string contentOf(std::FILE *file) {
  std::rewind(file);
  std::string content;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    content += static_cast<char>(c);
  return content;
}

TEST(FreeFormatLine, TheTextsInOrderOnOneLine) {
  for (std::size_t bufferSize : {std::size_t{0}, std::size_t{3}, std::size_t{4096}}) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string buffer(bufferSize, '\0');
    TextSink sink{file, std::span<char>(buffer)};
    writeLine(sink, {"writing file ", "talvek/d0100a045e.dat"});
    writeLine(sink, {});
    writeLine(sink, "last");
    ASSERT_TRUE(flushSink(sink));
    EXPECT_EQ(contentOf(file), "writing file talvek/d0100a045e.dat\n\nlast\n")
        << "buffer of " << bufferSize;
    std::fclose(file);
  }
}

TEST(FreeFormatLine, AFailedWriteIsKeptAndReported) {
  std::FILE *file = std::fopen("/dev/full", "w");
  if (file == nullptr)
    GTEST_SKIP() << "no /dev/full here";
  std::array<char, 16> buffer{};
  TextSink sink{file, std::span<char>(buffer)};
  writeLine(sink, "a line longer than the buffer");
  writeLine(sink, "short");
  EXPECT_FALSE(closeSink(sink));
  EXPECT_NE(sink.error, 0);
}

} // namespace
} // namespace zk
