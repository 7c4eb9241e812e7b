// Descriptor layouts such as "(1x,f8.4,6(1x,e10.4))", parsed once into a flat,
// fixed-capacity list that the record reader and writer walk for every line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zk {

enum class DescriptorKind : std::uint8_t {
  Skip,       // nx: n columns skipped on reading, n blanks on writing
  Integer,    // iw
  Fixed,      // fw.d
  Exponent,   // ew.d
  Characters, // a or aw: a width of 0 means "as wide as the value"
  Text,       // quoted text, written as it stands
};

struct Descriptor {
  DescriptorKind kind = DescriptorKind::Skip;
  std::int32_t repeat = 1;   // r before the descriptor (groups are expanded)
  std::int32_t width = 0;    // w, or n for nx
  std::int32_t decimals = 0; // d
  std::int32_t textOffset = 0;
  std::int32_t textLength = 0;
};

// One value field of a pass of the layout, in the order values are read: the
// columns skipped before it (since the previous field or the record's start),
// then its own columns.
struct FieldPlan {
  DescriptorKind kind = DescriptorKind::Skip;
  std::int32_t skip = 0;
  std::int32_t width = 0; // 0 for a free-width `a`: as wide as its value
  std::int32_t decimals = 0;
};

inline constexpr int kMaxDescriptors = 64;
inline constexpr int kMaxFields = 256;
inline constexpr int kMaxLayoutText = 128;
// The widest record one pass of a layout may describe; a layout beyond it is refused.
inline constexpr int kMaxRecordWidth = 1024;

struct Layout {
  std::array<Descriptor, kMaxDescriptors> items{};
  int count = 0;
  std::array<char, kMaxLayoutText> text{}; // the characters of all quoted texts
  int textLength = 0;
  std::array<FieldPlan, kMaxFields> fields{}; // the value fields of one pass, repeats expanded
  int fieldCount = 0;
};

// True when the descriptor consumes (reading) or takes (writing) one value.
inline bool takesValue(DescriptorKind kind) {
  return kind != DescriptorKind::Skip && kind != DescriptorKind::Text;
}

std::string_view descriptorText(const Layout &layout, const Descriptor &item);

// Parses a parenthesised layout. False for anything outside the supported
// descriptors, a layout beyond the fixed capacities, or a malformed one.
[[nodiscard]] bool parseLayout(std::string_view source, Layout &layout);

} // namespace zk
