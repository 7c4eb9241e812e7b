// The SAC header and sample bytes, read back field by field at the byte
// offsets of the SAC format (header version 6, little-endian).

#include "output/sac_file.h"
#include "output/trace_file.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zk {
namespace {

using Header = std::array<char, kSacHeaderSize>;

std::uint32_t wordAt(const char *bytes) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i)
    word = word << 8 | static_cast<std::uint8_t>(bytes[i]);
  return word;
}
float floatAt(const Header &header, std::size_t offset) {
  return std::bit_cast<float>(wordAt(header.data() + offset));
}
std::int32_t integerAt(const Header &header, std::size_t offset) {
  return static_cast<std::int32_t>(wordAt(header.data() + offset));
}
std::string textAt(const Header &header, std::size_t offset, std::size_t width) {
  return {header.data() + offset, width};
}

Header headerOf(const SacTrace &trace, const std::vector<float> &samples) {
  Header header;
  header.fill('\x55'); // every byte must be written
  placeSacHeader(trace, samples, header);
  return header;
}

const SacTrace kTrace{7, 'n', 0.25f, 2.5f, 111.3f, 350.0f, "A listing title longer than 16"};
const std::vector<float> kSamples = {1.0f, -3.0f, 2.0f, 0.5f};

// Byte offsets of the header fields, from the SAC format's table.
struct FloatField {
  const char *name;
  std::size_t offset;
  float expected;
};
struct IntegerField {
  const char *name;
  std::size_t offset;
  std::int32_t expected;
};
struct TextField {
  const char *name;
  std::size_t offset;
  std::string expected;
};

TEST(SacHeader, FieldsAtTheirOffsetsAndEveryOtherUndefined) {
  const FloatField floats[] = {
      {"DELTA", 0, 0.25f},       {"DEPMIN", 4, -3.0f}, {"DEPMAX", 8, 2.0f},
      {"B", 20, 2.5f},           {"E", 24, 3.25f},     {"O", 28, 0.0f},
      {"DIST", 200, 111.3f},     {"AZ", 204, 350.0f},  {"BAZ", 208, 170.0f},
      {"DEPMEN", 224, 0.125f},   {"CMPAZ", 228, 0.0f}, {"CMPINC", 232, 90.0f},
      {"GCARC", 212, 1.000945f}, // 111.3 km in degrees of arc
  };
  const IntegerField integers[] = {
      {"NZYEAR", 280, 1970}, {"NZJDAY", 284, 1}, {"NZHOUR", 288, 0},  {"NZMIN", 292, 0},
      {"NZSEC", 296, 0},     {"NZMSEC", 300, 0}, {"NVHDR", 304, 6},   {"NPTS", 316, 4},
      {"IFTYPE", 340, 1},    {"IDEP", 344, 5},   {"IZTYPE", 348, 11}, {"LEVEN", 420, 1},
      {"LPSPOL", 424, 0},    {"LOVROK", 428, 0}, {"LCALDA", 432, 0},
  };
  const TextField texts[] = {
      {"KSTNM", 440, "T0007   "},
      {"KEVNM", 448, "A listing title "},
      {"KCMPNM", 600, "BXN     "},
      {"KNETWK", 608, "SY      "},
  };
  const Header header = headerOf(kTrace, kSamples);
  std::set<std::size_t> defined;
  for (const FloatField &field : floats) {
    EXPECT_EQ(floatAt(header, field.offset), field.expected) << field.name;
    defined.insert(field.offset);
  }
  for (const IntegerField &field : integers) {
    EXPECT_EQ(integerAt(header, field.offset), field.expected) << field.name;
    defined.insert(field.offset);
  }
  for (const TextField &field : texts) {
    EXPECT_EQ(textAt(header, field.offset, field.expected.size()), field.expected) << field.name;
    for (std::size_t at = field.offset; at < field.offset + field.expected.size(); at += 8)
      defined.insert(at);
  }
  // 70 float words, 40 integer words, then character fields of 8 bytes.
  for (std::size_t offset = 0; offset < 280; offset += 4)
    if (!defined.contains(offset)) {
      EXPECT_EQ(floatAt(header, offset), -12345.0f) << "float word " << offset / 4;
    }
  for (std::size_t offset = 280; offset < 440; offset += 4)
    if (!defined.contains(offset)) {
      EXPECT_EQ(integerAt(header, offset), -12345) << "integer word " << offset / 4;
    }
  for (std::size_t offset = 440; offset < kSacHeaderSize; offset += 8)
    if (!defined.contains(offset)) {
      EXPECT_EQ(textAt(header, offset, 8), "-12345  ") << "character field at byte " << offset;
    }
}

TEST(SacHeader, LittleEndianWhateverTheMachine) {
  const Header header = headerOf(kTrace, std::vector<float>(1500, 0.0f));
  EXPECT_EQ(textAt(header, 304, 4), std::string("\x06\x00\x00\x00", 4)); // NVHDR 6
  EXPECT_EQ(textAt(header, 316, 4), std::string("\xdc\x05\x00\x00", 4)); // NPTS 1500
  EXPECT_EQ(textAt(header, 0, 4), std::string("\x00\x00\x80\x3e", 4));   // DELTA 0.25
}

TEST(SacHeader, GeometryOfEachComponentAndTrace) {
  struct Case {
    char component;
    std::int32_t traceNumber;
    float azimuth;
    float az, cmpaz, cmpinc, baz; // AZ folded into [0, 360) as BAZ is
    const char *station;
    const char *channel;
  };
  const Case cases[] = {
      {'e', 1, 0.0f, 0.0f, 90.0f, 90.0f, 180.0f, "T0001   ", "BXE     "},
      {'n', 42, 180.0f, 180.0f, 0.0f, 90.0f, 0.0f, "T0042   ", "BXN     "},
      {'z', 999, 270.0f, 270.0f, 0.0f, 0.0f, 90.0f, "T0999   ", "BXZ     "},
      {'z', 10, -10.0f, 350.0f, 0.0f, 0.0f, 170.0f, "T0010   ", "BXZ     "},
      {'z', 10, -90.0f, 270.0f, 0.0f, 0.0f, 90.0f, "T0010   ", "BXZ     "},
      {'z', 10, -200.0f, 160.0f, 0.0f, 0.0f, 340.0f, "T0010   ", "BXZ     "},
      {'z', 10, 359.5f, 359.5f, 0.0f, 0.0f, 179.5f, "T0010   ", "BXZ     "},
      {'z', 10, 360.0f, 0.0f, 0.0f, 0.0f, 180.0f, "T0010   ", "BXZ     "},
      {'z', 10, 540.0f, 180.0f, 0.0f, 0.0f, 0.0f, "T0010   ", "BXZ     "},
      {'e', 10, 725.5f, 5.5f, 90.0f, 90.0f, 185.5f, "T0010   ", "BXE     "},
      // just below 360 in double, 360 as a float: north
      {'z', 10, -1e-7f, 0.0f, 0.0f, 0.0f, 180.0f, "T0010   ", "BXZ     "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.component) + " azimuth " + std::to_string(c.azimuth));
    SacTrace trace = kTrace;
    trace.component = c.component;
    trace.traceNumber = c.traceNumber;
    trace.azimuth = c.azimuth;
    const Header header = headerOf(trace, kSamples);
    EXPECT_EQ(floatAt(header, 204), c.az);
    EXPECT_EQ(floatAt(header, 208), c.baz);
    EXPECT_EQ(floatAt(header, 228), c.cmpaz);
    EXPECT_EQ(floatAt(header, 232), c.cmpinc);
    EXPECT_EQ(textAt(header, 440, 8), c.station);
    EXPECT_EQ(textAt(header, 600, 8), c.channel);
  }
}

// The radial points along the trace's azimuth, away from the source, the
// transverse 90 degrees clockwise from it; both horizontal, both within
// [0, 360) however the listing gives the azimuth.
TEST(SacHeader, RadialAndTransverseFollowTheAzimuth) {
  struct Case {
    float azimuth;
    float radial, transverse; // CMPAZ
  };
  const Case cases[] = {
      {0.0f, 0.0f, 90.0f},
      {45.0f, 45.0f, 135.0f},
      {270.0f, 270.0f, 0.0f},
      {300.0f, 300.0f, 30.0f},
      {-10.0f, 350.0f, 80.0f},
      {359.5f, 359.5f, 89.5f},
      {540.0f, 180.0f, 270.0f},
      {-450.0f, 270.0f, 0.0f},
      // a fraction of a degree that a float holds turns exactly
      {12.345f, 12.345f, 102.345f},
      // just below 360 in double, 360 as a float: north
      {-1e-7f, 0.0f, 90.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.azimuth);
    SacTrace trace = kTrace;
    trace.azimuth = c.azimuth;
    trace.component = 'z';
    const Header vertical = headerOf(trace, kSamples);
    for (const auto &[letter, azimuth, channel] :
         {std::tuple{'r', c.radial, "BXR     "}, std::tuple{'t', c.transverse, "BXT     "}}) {
      trace.component = letter;
      const Header header = headerOf(trace, kSamples);
      EXPECT_EQ(floatAt(header, 228), azimuth) << letter;
      EXPECT_EQ(floatAt(header, 232), 90.0f) << letter;
      EXPECT_EQ(textAt(header, 600, 8), channel);
      // Everything else is as in the trace's other files.
      Header rest = header;
      std::memcpy(rest.data() + 228, vertical.data() + 228, 8);
      std::memcpy(rest.data() + 600, vertical.data() + 600, 8);
      EXPECT_EQ(rest, vertical) << letter;
    }
  }
}

// GCARC on a sphere of 6371 km: expected values are the exact quotient
// |d| × 180 / (6371 π), d the float distance, rounded once to a float.
TEST(SacHeader, DistanceInDegreesOfArc) {
  struct Case {
    float distance;
    float degrees;
  };
  const Case cases[] = {
      {0.0f, 0.0f},
      {111.19492664455873f, 1.0f}, // 6371 π / 180 km, one degree
      {12.3f, 0x1.c515dep-4f},
      {1000.0f, 0x1.1fc86ep+3f},
      {-1000.0f, 0x1.1fc86ep+3f}, // a receiver behind the source is as far
      {10007.5433f, 0x1.67fffep+6f},
      {20015.0868f, 0x1.67fffep+7f}, // half the circumference, just short of it as a float
      {40030.17f, 0x1.67fffep+8f},   // an arc length: not folded back beyond 180 degrees
      {0.001f, 0x1.2dc324p-17f},
      {3e38f, 0x1.03cdf8p+121f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(greatCircleDegrees(c.distance), c.degrees);
    SacTrace trace = kTrace;
    trace.distance = c.distance;
    const Header header = headerOf(trace, kSamples);
    EXPECT_EQ(floatAt(header, 200), c.distance);
    EXPECT_EQ(floatAt(header, 212), c.degrees);
  }
}

TEST(SacHeader, RangeAndEndOfUnusualSamples) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char *name;
    std::vector<float> samples;
    float depmin, depmax, depmen, end; // NaN where NaN is expected
  };
  const Case cases[] = {
      {"one sample", {-2.0f}, -2.0f, -2.0f, -2.0f, 2.5f},
      // Range and mean are those of the finite samples.
      {"NaN among them", {kNaN, 1.0f, kNaN, -2.0f}, -2.0f, 1.0f, -0.5f, 3.25f},
      {"infinities among them", {kInfinity, 1.0f, -kInfinity, 2.0f}, 1.0f, 2.0f, 1.5f, 3.25f},
      {"one infinity", {kInfinity, 0.0f}, 0.0f, 0.0f, 0.0f, 2.75f},
      // No finite sample: no range and no mean.
      {"all NaN", {kNaN, kNaN}, -12345.0f, -12345.0f, -12345.0f, 2.75f},
      {"all infinite", {kInfinity, -kInfinity, kNaN}, -12345.0f, -12345.0f, -12345.0f, 3.0f},
      // A mean of floats near the largest one does not overflow.
      {"huge values", {3e38f, 3e38f}, 3e38f, 3e38f, 3e38f, 2.75f},
      // No samples: no range, no end; the count is 0.
      {"none", {}, -12345.0f, -12345.0f, -12345.0f, -12345.0f},
  };
  const auto same = [](float actual, float expected) {
    return std::isnan(expected) ? std::isnan(actual) : actual == expected;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Header header = headerOf(kTrace, c.samples);
    EXPECT_PRED2(same, floatAt(header, 4), c.depmin);
    EXPECT_PRED2(same, floatAt(header, 8), c.depmax);
    EXPECT_PRED2(same, floatAt(header, 224), c.depmen);
    EXPECT_PRED2(same, floatAt(header, 24), c.end);
    EXPECT_EQ(integerAt(header, 316), static_cast<std::int32_t>(c.samples.size()));
  }
}

TEST(SacHeader, NonFiniteIntervalAndShortTitle) {
  SacTrace trace = kTrace;
  trace.samplingInterval = std::numeric_limits<float>::infinity();
  trace.title = "Short";
  const Header header = headerOf(trace, kSamples);
  EXPECT_EQ(floatAt(header, 0), std::numeric_limits<float>::infinity());
  EXPECT_EQ(floatAt(header, 24), std::numeric_limits<float>::infinity());
  EXPECT_EQ(textAt(header, 448, 16), "Short           ");
}

// A listing of one sample per trace gives an interval of 0/0 or x/0; the one
// sample still ends where it begins, and an interval that SAC readers would
// refuse becomes 1 s. A usable interval, as a sample limit of 1 leaves it, stays.
TEST(SacHeader, OneSampleEndsAtItsBeginWhateverTheInterval) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 1.0f},
      {kInfinity, 1.0f},
      {-kInfinity, 1.0f},
      {0.0f, 1.0f},
      {-0.5f, 1.0f},
      {0.25f, 0.25f},
  };
  for (const auto &[interval, delta] : cases) {
    SCOPED_TRACE(interval);
    SacTrace trace = kTrace;
    trace.samplingInterval = interval;
    const Header header = headerOf(trace, {-2.0f});
    EXPECT_EQ(floatAt(header, 0), delta);
    EXPECT_EQ(floatAt(header, 24), 2.5f);
  }
}

TEST(SacSamples, BitsKeptInLittleEndianOrder) {
  const float samples[] = {1.0f, -0.0f, std::bit_cast<float>(std::uint32_t{0x7fc00001}),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::denorm_min()};
  char bytes[4 * std::size(samples) + 1];
  bytes[sizeof bytes - 1] = '#';
  placeSacSamples(samples, bytes);
  EXPECT_EQ(std::string(bytes, sizeof bytes), std::string("\x00\x00\x80\x3f"
                                                          "\x00\x00\x00\x80"
                                                          "\x01\x00\xc0\x7f"
                                                          "\x00\x00\x80\xff"
                                                          "\x01\x00\x00\x00"
                                                          "#",
                                                          sizeof bytes));
}

TEST(SacFileName, TraceFileNameWithoutItsDirectoryAndWithSuffix) {
  TraceFileName name;
  std::memcpy(name.data(), "talvek\\r0123a045.e", name.size());
  EXPECT_STREQ(sacFileName(name).data(), "r0123a045.e.sac");
  std::memcpy(name.data(), "talvek\\r****a***.z", name.size());
  EXPECT_STREQ(sacFileName(name).data(), "r****a***.z.sac");
  // Radial and transverse: the trace's name with their own letter.
  for (const char letter : {'r', 't'})
    EXPECT_STREQ(
        sacFileName(makeTraceFileName(distanceCode(12.3f), azimuthCode(45.0f), letter)).data(),
        (std::string("r0123a045.") + letter + ".sac").c_str());
}

} // namespace
} // namespace zk
