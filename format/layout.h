// Descriptor layouts such as "(1x,f8.4,6(1x,e10.4))", parsed into a flat,
// fixed-capacity list that the record reader and writer walk for every line.
// The parse is constexpr: the layouts the program spells out are parsed and
// checked while compiling (fixedLayout), any other at run time.
#pragma once

#include <array>
#include <cstddef>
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
constexpr bool takesValue(DescriptorKind kind) {
  return kind != DescriptorKind::Skip && kind != DescriptorKind::Text;
}

constexpr std::string_view descriptorText(const Layout &layout, const Descriptor &item) {
  return {layout.text.data() + item.textOffset, static_cast<std::size_t>(item.textLength)};
}

// The columns one pass of the layout spans, when every value is written at its
// field width (a free-width `a` counts as 0: the line builder bounds those).
constexpr std::int64_t recordWidth(const Layout &layout) {
  std::int64_t width = 0;
  for (int i = 0; i < layout.count; ++i) {
    const Descriptor &item = layout.items[i];
    const std::int64_t one = item.kind == DescriptorKind::Text ? item.textLength : item.width;
    width += one * item.repeat;
  }
  return width;
}

namespace layout_parser {

struct Parser {
  std::string_view source;
  std::size_t position = 0;
  Layout &layout;
};

constexpr char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr void skipBlanks(Parser &p) {
  while (p.position < p.source.size() && p.source[p.position] == ' ')
    ++p.position;
}

constexpr char peek(Parser &p) {
  skipBlanks(p);
  return p.position < p.source.size() ? p.source[p.position] : '\0';
}

// Reads an unsigned count; -1 when none stands here, -2 when it is too large.
constexpr std::int64_t readCount(Parser &p) {
  skipBlanks(p);
  std::int64_t value = -1;
  while (p.position < p.source.size() && p.source[p.position] >= '0' &&
         p.source[p.position] <= '9') {
    value = (value < 0 ? 0 : value) * 10 + (p.source[p.position] - '0');
    if (value > kMaxRecordWidth)
      return -2;
    ++p.position;
  }
  return value;
}

constexpr bool append(Parser &p, const Descriptor &item) {
  if (p.layout.count == kMaxDescriptors)
    return false;
  p.layout.items[p.layout.count++] = item;
  return true;
}

constexpr bool parseQuoted(Parser &p) {
  const char quote = p.source[p.position++];
  Descriptor item{DescriptorKind::Text, 1, 0, 0, p.layout.textLength, 0};
  while (p.position < p.source.size()) {
    char c = p.source[p.position++];
    if (c == quote) {
      if (p.position >= p.source.size() || p.source[p.position] != quote)
        return append(p, item);
      ++p.position; // a doubled quote stands for one
    }
    if (p.layout.textLength == kMaxLayoutText)
      return false;
    p.layout.text[p.layout.textLength++] = c;
    ++item.textLength;
  }
  return false;
}

constexpr bool parseList(Parser &p);

constexpr bool parseGroup(Parser &p, std::int64_t repeat) {
  ++p.position; // '('
  const int first = p.layout.count;
  if (!parseList(p) || peek(p) != ')')
    return false;
  ++p.position;
  const int last = p.layout.count;
  for (std::int64_t r = 1; r < repeat; ++r)
    for (int i = first; i < last; ++i)
      if (!append(p, p.layout.items[i]))
        return false;
  return true;
}

// w, or w.d when decimals are required.
constexpr bool parseWidth(Parser &p, Descriptor &item, bool withDecimals) {
  const std::int64_t width = readCount(p);
  if (width < 1)
    return false;
  item.width = static_cast<std::int32_t>(width);
  if (!withDecimals)
    return true;
  if (peek(p) != '.')
    return false;
  ++p.position;
  const std::int64_t decimals = readCount(p);
  if (decimals < 0)
    return false;
  item.decimals = static_cast<std::int32_t>(decimals);
  return true;
}

constexpr bool parseDescriptor(Parser &p, std::int64_t count) {
  const char letter = lowerCase(peek(p));
  ++p.position;
  Descriptor item;
  item.repeat = static_cast<std::int32_t>(count < 0 ? 1 : count);
  switch (letter) {
  case 'x': // the count of nx is its width
    item.kind = DescriptorKind::Skip;
    item.width = item.repeat;
    item.repeat = 1;
    return append(p, item);
  case 'i':
    item.kind = DescriptorKind::Integer;
    return parseWidth(p, item, false) && append(p, item);
  case 'f':
    item.kind = DescriptorKind::Fixed;
    return parseWidth(p, item, true) && append(p, item);
  case 'e': // a mantissa below 1 needs at least one digit after the point
    item.kind = DescriptorKind::Exponent;
    return parseWidth(p, item, true) && item.decimals >= 1 && append(p, item);
  case 'a': {
    item.kind = DescriptorKind::Characters;
    const char next = peek(p);
    return (next < '0' || next > '9' || parseWidth(p, item, false)) && append(p, item);
  }
  default:
    return false;
  }
}

constexpr bool parseItem(Parser &p) {
  const char c = peek(p);
  if (c == '\'' || c == '"')
    return parseQuoted(p);
  const std::int64_t count = readCount(p);
  if (count == 0 || count == -2)
    return false;
  if (peek(p) == '(')
    return parseGroup(p, count < 0 ? 1 : count);
  return parseDescriptor(p, count);
}

constexpr bool parseList(Parser &p) {
  if (!parseItem(p))
    return false;
  while (peek(p) == ',') {
    ++p.position;
    if (!parseItem(p))
      return false;
  }
  return true;
}

// Lays out the value fields of one pass; false when there are too many.
constexpr bool planFields(Layout &layout) {
  std::int32_t skip = 0;
  for (int i = 0; i < layout.count; ++i) {
    const Descriptor &item = layout.items[i];
    if (!takesValue(item.kind)) {
      skip += item.kind == DescriptorKind::Text ? item.textLength : item.width;
      continue;
    }
    for (std::int32_t r = 0; r < item.repeat; ++r) {
      if (layout.fieldCount == kMaxFields)
        return false;
      layout.fields[layout.fieldCount++] = {item.kind, skip, item.width, item.decimals};
      skip = 0;
    }
  }
  return true;
}

} // namespace layout_parser

// Parses a parenthesised layout. False for anything outside the supported
// descriptors, a layout beyond the fixed capacities, or a malformed one.
[[nodiscard]] constexpr bool parseLayout(std::string_view source, Layout &layout) {
  using namespace layout_parser;
  layout = Layout{};
  Parser p{source, 0, layout};
  if (peek(p) != '(')
    return false;
  ++p.position;
  if (!parseList(p) || peek(p) != ')')
    return false;
  ++p.position;
  return peek(p) == '\0' && recordWidth(layout) <= kMaxRecordWidth && planFields(layout);
}

// Never defined: a fixed layout that fails to parse calls it, and a call
// outside constexpr evaluation is what stops the compile, naming the reason.
void theLayoutIsBeyondTheParser();

// A layout the program spells out, parsed while compiling: one the parser
// refuses does not compile.
consteval Layout fixedLayout(std::string_view source) {
  Layout layout;
  if (!parseLayout(source, layout))
    theLayoutIsBeyondTheParser();
  return layout;
}

} // namespace zk
