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
// where the processor offers them (asked at run time) AVX-512 with byte
// permutes and AVX2, which check, gather and round a line's fields in vector
// lanes (AVX-512 in the reader's text two lines' at a time).
// All give the same bits and decline the same lines; readUsualSampleLine
// takes the widest one offered.
enum class SampleLinePath : std::uint8_t { Portable, Avx512, Avx2 };

bool sampleLinePathAvailable(SampleLinePath path);

// readUsualSampleLine by `path`, which must be available.
bool readUsualSampleLineBy(SampleLinePath path, std::string_view line, float &time,
                           float *amplitudes);

inline bool readUsualSampleLine(std::string_view line, float (&values)[kSampleLineValues]) {
  return readUsualSampleLine(line, values[0], &values[1]);
}

// The usual lines at the start of `text` (the line reader's unread text), at
// most `maxLines` of them: each exactly kUsualSampleLineWidth characters long
// and ended by "\n" or "\r\n". Line i's time goes to times[i], its six
// amplitudes to amplitudeRows[6 i] … amplitudeRows[6 i + 5]. Returns how many
// lines were taken, and in `length` how many characters they hold, line ends
// included. None of a usual line's columns is a line end, so no shorter line
// is taken for one.
std::size_t readUsualSampleLinesOf(std::string_view text, std::size_t maxLines, float *times,
                                   float *amplitudeRows, std::size_t &length);

// readUsualSampleLinesOf by `path`, which must be available.
std::size_t readUsualSampleLinesOfBy(SampleLinePath path, std::string_view text,
                                     std::size_t maxLines, float *times, float *amplitudeRows,
                                     std::size_t &length);

} // namespace zk
