// A float's bits, for the tests that compare results bit for bit (signed
// zeros and NaNs included).
#pragma once

#include <bit>
#include <cstdint>

namespace zk {

inline std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

} // namespace zk
