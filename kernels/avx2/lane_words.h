// The AVX2 kernels' constants of one word repeated in every lane, defined
// in lane_words.cpp, where the kernels' compiler cannot see their values.
// GCC 12 builds a repeated constant it knows from a general register, in
// three instructions, at each use inside a loop short of registers (AVX2 has
// sixteen), where one it cannot know is one broadcast from memory: a fifth
// of the writer's instructions.
#pragma once

#include <cstdint>

namespace zk::avx2 {

struct LaneWords {
  // Characters in every byte.
  std::int32_t zeroCharacters;
  std::int32_t blanks;
  std::int32_t pluses;
  std::int32_t minuses;
  std::int32_t nines; // 9 in every byte
  std::int32_t one;

  // The usual sample line's fields.
  std::int32_t decimals;        // the amplitudes' and the time's digits after the point
  std::int32_t exactPowerLimit; // the least power of ten that is no float
  std::int32_t seven;           // the last power of ten in the first register of them

  // The exponent lines.
  std::int32_t magnitudeBits; // all of a float but its sign
  std::int32_t biasedInfinity;
  std::int32_t exponentBias;
  std::int32_t log10Of2In4096ths;
  std::int32_t midpointMargin;    // in units of 2^-32, plus 2^31 for a signed comparison
  std::int32_t midpointSpanEnd;   // what a fraction plus that margin must reach
  std::int32_t lowHalf;           // the low 16 bits of a word
  std::int32_t carriedDigits;     // 10000, a rounding that carried
  std::int32_t carriedCorrection; // from 10000 to 1000
  std::int32_t tensOfPairs;  // in every 16-bit lane: 2^16 / 10, rounded up, of a number below 100
  std::int32_t tens;         // 10 in every 16-bit lane
  std::int32_t tensIntoOnes; // 10 × 256 - 1 in every 16-bit lane
  std::int32_t hundredsOfDigits; // 2^19 / 100, rounded up, of a number below 10000
  std::int32_t hundreds;         // 100 in every 16-bit lane
  std::int32_t hundredsApart;    // 1 in the lower 16-bit lane, -100 in the upper
  std::int32_t exponentText;     // "E+00"
  std::int32_t exponentSign;     // "0+00": its sign and digits after a digit '0'
  std::int32_t minusForPlus;     // turns the exponent text's '+' into '-'
  std::int32_t leadFlip;         // turns a lead '0' into '-'
};

extern const LaneWords kLaneWords;

} // namespace zk::avx2
