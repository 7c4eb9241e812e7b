/*
 * Appends fields to a line under construction and writes a record into a caller's buffer. Each
 * append function gets its columns from reserve, which advances the line's length, and then fills
 * them. A type mismatch is found before reserving, so a failed append leaves the line's length
 * unchanged. writeRecordToBuffer runs writeRecords with a callback that keeps the first line.
 */
#include "format/record_writer.h"

#include "format/number_fields.h"

#include <algorithm>
#include <cstring>

namespace zk {
namespace {

// Reserves `width` columns at the end of the line; null when they do not fit.
char *reserve(LineBuilder &line, std::int64_t width) {
  // Compared in 64 bits before the narrowing below, so a text length beyond int is refused first;
  // at length 4090, 6 columns fit and 7 do not.
  if (width > kMaxLineLength - line.length)
    return nullptr;
  char *field = line.chars.data() + line.length;
  line.length += static_cast<int>(width);
  return field;
}

// aw: a text at least as long as w gives its leftmost w characters, a shorter
// one is right-justified; a plain `a` writes the whole text.
WriteStatus appendCharacters(LineBuilder &line, std::int32_t width, std::string_view text) {
  const std::int64_t columns = width == 0 ? static_cast<std::int64_t>(text.size()) : width;
  char *field = reserve(line, columns);
  if (field == nullptr)
    return WriteStatus::LineTooLong;
  // With w = 5, "abc" gets two blanks before it; with w = 2 only "ab" is kept and pad is 0.
  const auto kept = std::min<std::size_t>(text.size(), static_cast<std::size_t>(columns));
  const std::size_t pad = static_cast<std::size_t>(columns) - kept;
  std::memset(field, ' ', pad);
  std::memcpy(field + pad, text.data(), kept);
  return WriteStatus::Written;
}

} // namespace

bool hasValueDescriptor(const Layout &layout) {
  // Only the first `count` items are looked at. writeRecords depends on this answer before it
  // loops over values: without a value descriptor, a pass that fits would consume none and repeat
  // forever.
  return std::any_of(layout.items.begin(), layout.items.begin() + layout.count,
                     [](const Descriptor &item) { return takesValue(item.kind); });
}

WriteStatus appendNonValue(LineBuilder &line, const Layout &layout, const Descriptor &item) {
  if (item.kind == DescriptorKind::Text)
    return appendCharacters(line, 0, descriptorText(layout, item));
  char *field = reserve(line, item.width);
  if (field == nullptr)
    return WriteStatus::LineTooLong;
  std::memset(field, ' ', static_cast<std::size_t>(item.width));
  return WriteStatus::Written;
}

WriteStatus appendReal(LineBuilder &line, const Descriptor &item, float value) {
  if (item.kind != DescriptorKind::Fixed && item.kind != DescriptorKind::Exponent)
    return WriteStatus::WrongValue;
  char *field = reserve(line, item.width);
  if (field == nullptr)
    return WriteStatus::LineTooLong;
  if (item.kind == DescriptorKind::Fixed)
    writeFixedField(value, item.width, item.decimals, field);
  else
    writeExponentField(value, item.width, item.decimals, field);
  return WriteStatus::Written;
}

WriteStatus appendField(LineBuilder &line, const Descriptor &item, const WriteValue &value) {
  if (const auto *real = std::get_if<float>(&value))
    return appendReal(line, item, *real);
  if (const auto *text = std::get_if<std::string_view>(&value))
    return item.kind == DescriptorKind::Characters ? appendCharacters(line, item.width, *text)
                                                   : WriteStatus::WrongValue;
  if (item.kind != DescriptorKind::Integer)
    return WriteStatus::WrongValue;
  char *field = reserve(line, item.width);
  if (field == nullptr)
    return WriteStatus::LineTooLong;
  writeIntegerField(std::get<std::int64_t>(value), item.width, field);
  return WriteStatus::Written;
}

WriteStatus writeRecordToBuffer(const Layout &layout, std::span<const WriteValue> values,
                                std::span<char> buffer) {
  int lines = 0;
  bool tooLong = false;
  const WriteStatus status = writeRecords(layout, values, [&](std::string_view line) {
    // Later lines are only counted, so the first stays in the buffer even when MoreThanOneLine is
    // returned.
    if (lines++ > 0)
      return;
    // A line longer than the buffer is still copied, cut to the buffer's size, and reported
    // afterwards.
    tooLong = line.size() > buffer.size();
    std::fill(buffer.begin(), buffer.end(), ' ');
    std::memcpy(buffer.data(), line.data(), std::min(line.size(), buffer.size()));
  });
  if (status != WriteStatus::Written)
    return status;
  if (lines > 1)
    return WriteStatus::MoreThanOneLine;
  return tooLong ? WriteStatus::LineTooLong : WriteStatus::Written;
}

} // namespace zk
