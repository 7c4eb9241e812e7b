/*
 * Parses a parenthesised layout by recursive descent into a flat descriptor list, then derives the
 * value fields of one pass from it. The parsing functions share one Parser, whose position only
 * moves forward, and append straight into the caller's layout. A failure is passed up as false and
 * leaves the layout partly filled, so its contents count only after success.
 */
#include "format/layout.h"

#include <cctype>
#include <cstdint>

namespace zk {
namespace {

constexpr std::int64_t kMaxCount = kMaxRecordWidth;

struct Parser {
  std::string_view source;
  std::size_t position = 0;
  Layout &layout;
};

void skipBlanks(Parser &p) {
  while (p.position < p.source.size() && p.source[p.position] == ' ')
    ++p.position;
}

char peek(Parser &p) {
  skipBlanks(p);
  return p.position < p.source.size() ? p.source[p.position] : '\0';
}

// Reads an unsigned count; -1 when none stands here, -2 when it is too large.
std::int64_t readCount(Parser &p) {
  skipBlanks(p);
  std::int64_t value = -1;
  while (p.position < p.source.size() &&
         std::isdigit(static_cast<unsigned char>(p.source[p.position]))) {
    value = (value < 0 ? 0 : value) * 10 + (p.source[p.position] - '0');
    if (value > kMaxCount)
      return -2;
    ++p.position;
  }
  return value;
}

bool append(Parser &p, const Descriptor &item) {
  if (p.layout.count == kMaxDescriptors)
    return false;
  p.layout.items[p.layout.count++] = item;
  return true;
}

// Reads characters directly rather than through peek, so blanks inside the quotes are kept. The
// descriptor is appended only at the closing quote; an unterminated text fails.
bool parseQuoted(Parser &p) {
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

// Declared ahead because groups nest: parseList, parseItem and parseGroup call one another.
bool parseList(Parser &p);

bool parseGroup(Parser &p, std::int64_t repeat) {
  ++p.position; // '('
  const int first = p.layout.count;
  if (!parseList(p) || peek(p) != ')')
    return false;
  ++p.position;
  // Fixed before copying, since append raises the count: "2(1x,i3)" has first 0 and last 2, and
  // ends with 4 items. Copies of a quoted text share the same stored characters.
  const int last = p.layout.count;
  for (std::int64_t r = 1; r < repeat; ++r)
    for (int i = first; i < last; ++i)
      if (!append(p, p.layout.items[i]))
        return false;
  return true;
}

// w, or w.d when decimals are required.
bool parseWidth(Parser &p, Descriptor &item, bool withDecimals) {
  const std::int64_t width = readCount(p);
  // Refuses a zero width along with both negative results of readCount.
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

bool parseDescriptor(Parser &p, std::int64_t count) {
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(peek(p))));
  ++p.position;
  Descriptor item;
  // A missing count arrives as -1 and means 1; parseItem has already refused 0 and too large a
  // count.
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
    // The width is parsed only if a digit follows, because parseWidth refuses a missing one; a
    // bare "a" keeps width 0.
    return (next < '0' || next > '9' || parseWidth(p, item, false)) && append(p, item);
  }
  default:
    return false;
  }
}

bool parseItem(Parser &p) {
  const char c = peek(p);
  if (c == '\'' || c == '"')
    return parseQuoted(p);
  const std::int64_t count = readCount(p);
  if (count == 0 || count == -2)
    return false;
  // A count may precede a group or a letter but not a quote: "2'ab'" reaches parseDescriptor and
  // is refused there.
  if (peek(p) == '(')
    return parseGroup(p, count < 0 ? 1 : count);
  return parseDescriptor(p, count);
}

bool parseList(Parser &p) {
  if (!parseItem(p))
    return false;
  while (peek(p) == ',') {
    ++p.position;
    if (!parseItem(p))
      return false;
  }
  return true;
}

// The columns one pass of the layout spans, when every value is written at its
// field width (a free-width `a` counts as 0: the line builder bounds those).
std::int64_t passWidth(const Layout &layout) {
  std::int64_t width = 0;
  for (int i = 0; i < layout.count; ++i) {
    const Descriptor &item = layout.items[i];
    const std::int64_t one = item.kind == DescriptorKind::Text ? item.textLength : item.width;
    width += one * item.repeat;
  }
  return width;
}

// Lays out the value fields of one pass; false when there are too many.
bool planFields(Layout &layout) {
  // Columns add up until the next value takes them: "2x,'ab',2i4" gives fields with skips 4 and 0.
  // Those after the last value belong to no field.
  std::int32_t skip = 0;
  for (int i = 0; i < layout.count; ++i) {
    const Descriptor &item = layout.items[i];
    if (!takesValue(item.kind)) {
      skip += item.kind == DescriptorKind::Text ? item.textLength : item.width;
      continue;
    }
    for (std::int32_t r = 0; r < item.repeat; ++r) {
      // The width limit does not cover this: "300i1" spans only 300 columns but needs more than
      // 256 fields.
      if (layout.fieldCount == kMaxFields)
        return false;
      layout.fields[layout.fieldCount++] = {item.kind, skip, item.width, item.decimals};
      skip = 0;
    }
  }
  return true;
}

} // namespace

// The view points into the layout's own text, so it must not outlive that layout.
std::string_view descriptorText(const Layout &layout, const Descriptor &item) {
  return {layout.text.data() + item.textOffset, static_cast<std::size_t>(item.textLength)};
}

bool parseLayout(std::string_view source, Layout &layout) {
  layout = Layout{};
  Parser p{source, 0, layout};
  if (peek(p) != '(')
    return false;
  ++p.position;
  if (!parseList(p) || peek(p) != ')')
    return false;
  ++p.position;
  // The width is checked before planning, which bounds the skips planFields adds up.
  return peek(p) == '\0' && passWidth(layout) <= kMaxRecordWidth && planFields(layout);
}

} // namespace zk
