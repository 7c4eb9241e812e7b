#include "output/trace_file.h"
#include "support/converter_run.h"
#include "support/exact_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

// The lines of the layout (5e10.4): five fields a line, the last with the rest.
std::string referenceLines(const std::vector<float> &values) {
  if (values.empty())
    return "\n";
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += exactE104Field(values[i]);
    if (i % 5 == 4 || i + 1 == values.size())
      text += '\n';
  }
  return text;
}

std::string fastLines(const std::vector<float> &values) {
  std::vector<char> buffer(values.size() * 11 + 16);
  TextSink sink{-1, buffer};
  writeSampleLines(values, sink);
  return {buffer.data(), sink.used};
}

// The first line where the writer differs from the reference, if any.
void expectSameLines(const std::vector<float> &values) {
  const std::string fast = fastLines(values);
  const std::string general = referenceLines(values);
  if (fast == general)
    return;
  std::size_t at = 0;
  while (at < fast.size() && at < general.size() && fast[at] == general[at])
    ++at;
  const std::size_t lineStart =
      general.rfind('\n', at) == std::string::npos ? 0 : general.rfind('\n', at) + 1;
  ADD_FAILURE() << "line " << lineStart / 51 + 1 << ": \"" << fast.substr(lineStart, 50)
                << "\" instead of \"" << general.substr(lineStart, 50) << '"';
}

float nextUp(float value) {
  return std::nextafter(value, std::numeric_limits<float>::infinity());
}

TEST(TraceFileSampleLines, SplitsIntoLinesOfFive) {
  EXPECT_EQ(fastLines({}), "\n");
  EXPECT_EQ(fastLines({1.0f, -2.5f}), "0.1000E+01-.2500E+01\n");
  for (std::size_t count = 1; count <= 11; ++count) {
    const std::vector<float> values(count, 0.125f);
    SCOPED_TRACE(count);
    expectSameLines(values);
  }
}

// Through a file: the lines in place where the buffer holds them all (after
// what it holds already is written out), line by line where it cannot.
TEST(TraceFileSampleLines, WritesThroughBuffersOfAnySize) {
  std::vector<float> values;
  for (int i = 0; i < 23; ++i)
    values.push_back(static_cast<float>(i) * -1.25f + 0.5f);
  const std::string expected = "head\n" + referenceLines(values) + "tail\n";
  for (const std::size_t size : {std::size_t{8}, std::size_t{51}, std::size_t{240},
                                 std::size_t{5 + 240}, std::size_t{4096}}) {
    SCOPED_TRACE(size);
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::vector<char> buffer(size);
    TextSink sink{::fileno(file), buffer};
    writeLine(sink, "head");
    writeSampleLines(values, sink);
    writeLine(sink, "tail");
    ASSERT_TRUE(flushSink(sink));
    std::rewind(file);
    std::string written(expected.size() + 16, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, expected);
  }
}

// Values where a short path goes wrong first: zeros, the ends of the float
// range, subnormals, non-finite values, exact ties of the fourth digit and
// their neighbours, carries into a new decade.
TEST(TraceFileSampleLines, WritesEdgeValuesLikeTheExactConversion) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN(),
                               9.9995f,
                               9.9994999f,
                               0.99995f,
                               99995.0f,
                               -99995.0f,
                               1.00005f,
                               1.0000500f,
                               0.12345f,
                               1e-38f,
                               1e38f,
                               3.4028235e38f};
  for (const float tie : {0.5f, 1.5f, 2.5f, 1000.5f, 1234.5f, 9999.5f, 12345.0f, 12355.0f}) {
    values.push_back(tie);
    values.push_back(nextUp(tie));
    values.push_back(std::nextafter(tie, 0.0f));
    values.push_back(-tie);
  }
  expectSameLines(values);
}

TEST(TraceFileSampleLines, WritesRandomFloatsLikeTheExactConversion) {
  std::mt19937 random(20261222);
  std::vector<float> values;
  for (int i = 0; i < 200000; ++i)
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  // And the magnitudes of seismogram samples, with all their binary digits.
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  for (int i = 0; i < 200000; ++i)
    values.push_back(std::ldexp(mantissa(random), static_cast<int>(random() % 40) - 30));
  expectSameLines(values);
}

// The whole file's text is collected in the caller's buffer: a text beyond
// it, of more samples than kMaxSamples or in a buffer too small, stops the
// write before the file is created or the console told, in every build.
TEST(TraceFileWrite, ATextBeyondItsBufferStopsBeforeTheFileIsCreated) {
  struct Case {
    const char *name;
    std::size_t samples;
    std::size_t bufferSize;
  };
  const Case cases[] = {
      {"one sample more than the capacity", kMaxSamples + 1, kTraceFileCapacity},
      {"a buffer too small for ten samples", 10, 100},
  };
  ScratchDirectory scratch("zk-trace-file-", std::chrono::seconds(1));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.work());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> samples(c.samples, 1.5f);
    std::vector<char> buffer(c.bufferSize);
    std::array<char, 256> consoleBuffer{};
    TextSink console{-1, consoleBuffer};
    std::string failure;
    const TraceFileName name = makeTraceFileName(distanceCode(12.3f), azimuthCode(45.0f), 'e');
    EXPECT_FALSE(writeTraceFile(name, static_cast<std::int32_t>(c.samples), 0.01f, samples,
                                ProtectedFiles{}, console, buffer, failure));
    EXPECT_EQ(failure, "talvek/r0123a045.e: cannot write: its text exceeds the buffer of " +
                           std::to_string(c.bufferSize) + " characters");
    EXPECT_EQ(console.used, 0u);
    EXPECT_FALSE(std::filesystem::exists("talvek/r0123a045.e"));
  }
  std::filesystem::current_path(before);
}

} // namespace
} // namespace zk
