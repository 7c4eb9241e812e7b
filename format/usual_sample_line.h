// The fast path of sample-line reading: a line in the shape the listing's
// producer writes ("   0.0100 0.4356E-01 -.5031E-02 ...", every field at its
// fixed columns) is decoded field by field without the general record reader.
// Any other line is left to that reader, which gives the same values or the
// message naming the field that cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk {

inline constexpr int kSampleLineValues = 7;
// The usual sample line's width, without its line end.
inline constexpr std::size_t kUsualSampleLineWidth = 75;

// True with the time and the six amplitudes (written where the caller keeps
// them, each as it is found) when every field of the line has the usual shape
// and value; false (values unspecified) otherwise.
bool readUsualSampleLine(std::string_view line, float &time, float *amplitudes);

// The ways the fast path can take: the portable one on every machine, and
// where the processor offers it (asked at run time) AVX-512 with byte
// permutes, which checks, gathers and rounds a line's fields in vector lanes.
// Both give the same bits and decline the same lines; readUsualSampleLine
// takes the widest one offered.
enum class SampleLinePath : std::uint8_t { Portable, Avx512 };

bool sampleLinePathAvailable(SampleLinePath path);

// readUsualSampleLine by `path`, which must be available.
bool readUsualSampleLineBy(SampleLinePath path, std::string_view line, float &time,
                           float *amplitudes);

inline bool readUsualSampleLine(std::string_view line, float (&values)[kSampleLineValues]) {
  return readUsualSampleLine(line, values[0], &values[1]);
}

// The same for the first line of `text` (the line reader's unread text), when
// that line is exactly kUsualSampleLineWidth characters long and ended by
// "\n" or "\r\n": true with its values and `length`, its line end included.
// None of the line's columns is a line end, so no shorter line is taken for it.
bool readUsualSampleLineOf(std::string_view text, float &time, float *amplitudes,
                           std::size_t &length);

inline bool readUsualSampleLineOf(std::string_view text, float (&values)[kSampleLineValues],
                                  std::size_t &length) {
  return readUsualSampleLineOf(text, values[0], &values[1], length);
}

} // namespace zk
