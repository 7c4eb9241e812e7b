/*
 * Builds one constant table of 32-bit words, repeating bytes and halves by multiplication and
 * taking the shared limits from the portable code's constants.
 */
#include "kernels/avx2/lane_words.h"

#include "kernels/shared.h"

namespace zk::avx2 {

namespace {

// Each product byte stays below 256, so nothing carries between bytes: '0' gives 0x30303030. The
// unsigned multiplication avoids signed overflow.
constexpr std::int32_t inEveryByte(unsigned char byte) {
  return static_cast<std::int32_t>(0x01010101u * byte);
}

constexpr std::int32_t inEveryHalf(std::uint16_t half) {
  return static_cast<std::int32_t>(0x00010001u * half);
}

} // namespace

using namespace kernel_shared;

// Initializers must keep the struct's order. Text words hold their first character in the lowest
// byte, so adding minusForPlus to exponentText turns 0x2B into 0x2D; an exclusive or would not.
const LaneWords kLaneWords = {
    .zeroCharacters = inEveryByte('0'),
    .blanks = inEveryByte(' '),
    .pluses = inEveryByte('+'),
    .minuses = inEveryByte('-'),
    .nines = inEveryByte(9),
    .one = 1,
    .decimals = kDecimals,
    .exactPowerLimit = short_decimal_detail::kMaxExactFloatPower + 1,
    .seven = 7,
    .magnitudeBits = 0x7FFFFFFF,
    .biasedInfinity = 255,
    .exponentBias = 127,
    .log10Of2In4096ths = kLog10Of2In4096ths,
    .midpointMargin = static_cast<std::int32_t>(kMidpointMarginWithSignFlip),
    .midpointSpanEnd = kMidpointSpanEnd,
    .lowHalf = 0xFFFF,
    .carriedDigits = 10000,
    .carriedCorrection = 1000 - 10000,
    .tensOfPairs = inEveryHalf(6592),
    .tens = inEveryHalf(10),
    .tensIntoOnes = inEveryHalf(10 * 256 - 1),
    .hundredsOfDigits = inEveryHalf(5243),
    .hundreds = inEveryHalf(100),
    .hundredsApart = static_cast<std::int32_t>(0xFF9C0001u),
    .exponentText = 0x30302B45,
    .exponentSign = 0x30302B30,
    .minusForPlus = 0x0200,
    .leadFlip = '0' ^ '-',
};

} // namespace zk::avx2
