// Turning a trace's two column triples into its east, north and vertical
// components: the triples are added, then the horizontal pair is rotated from
// the source–receiver frame into east and north by the trace's azimuth.
#pragma once

#include "processing/sample_storage.h"

#include <cstdint>

namespace zk {

// The azimuth's cosine and sine, each rounded to a 32-bit float.
struct CosineSine {
  float cosine;
  float sine;
};

// (float)(atan(1) in double × (1/45 as float)): the float nearest π/180.
float degreeToRadianFactor();

// cos and sin, in double, of (float)(azimuthDegrees × degreeToRadianFactor()).
CosineSine azimuthCosineSine(float azimuthDegrees);

// Rows 1 … rows: columns 1–3 += columns 4–6, then columns 1, 2 become east,
// north, and columns 4, 5 keep the two horizontal sums as stored before the
// rotation (h1 radial, h2 transverse); column 6 is left as it was. Every sum
// and rotation is formed in 64 bits and rounded once when stored.
void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs);

// The ways combineAndRotate can take: the portable one on every machine, and
// where the processor offers it (asked at run time) AVX-512, eight rows at a
// time in vector lanes. Both give the same bits for samples that are not NaN,
// as the listing's are (a field too large for a float reads as infinite):
// every NaN they form is then the processor's default NaN, whichever operand
// order the compiler picks. combineAndRotate takes the widest one offered.
enum class RotationPath : std::uint8_t { Portable, Avx512 };

bool rotationPathAvailable(RotationPath path);

// combineAndRotate by `path`, which must be available.
void combineAndRotateBy(RotationPath path, SampleMatrix &matrix, std::int32_t rows, CosineSine cs);

} // namespace zk
