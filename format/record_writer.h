// Writing values by a layout as one or more records (lines).
#pragma once

#include "format/layout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

namespace zk {

// iw writes an integer, fw.d and ew.d a float, a and aw a text.
using WriteValue = std::variant<std::int64_t, float, std::string_view>;

inline constexpr int kMaxLineLength = 4096;

enum class [[nodiscard]] WriteStatus : std::uint8_t{
    Written,
    WrongValue,        // the descriptor and the value disagree in type
    LineTooLong,       // a line beyond kMaxLineLength
    NoValueDescriptor, // values given to a layout that takes none
    MoreThanOneLine,   // a character buffer holds one line only
};

// The line being built; fields are appended at its end.
struct LineBuilder {
  std::array<char, kMaxLineLength> chars;
  int length = 0;

  std::string_view text() const { return {chars.data(), static_cast<std::size_t>(length)}; }
};

// Appends one field (value descriptor) or one skip/text descriptor.
WriteStatus appendField(LineBuilder &line, const Descriptor &item, const WriteValue &value);
WriteStatus appendReal(LineBuilder &line, const Descriptor &item, float value);
WriteStatus appendNonValue(LineBuilder &line, const Layout &layout, const Descriptor &item);

bool hasValueDescriptor(const Layout &layout);

// A float goes straight to the real-field writer; any other value by the
// type it holds as a WriteValue.
template <typename Value>
WriteStatus appendValue(LineBuilder &line, const Descriptor &item, const Value &value) {
  if constexpr (std::is_same_v<Value, float>)
    return appendReal(line, item, value);
  else
    return appendField(line, item, WriteValue{value});
}

// Writes all values, restarting the layout on a new line when they outlast it;
// each line ends before the first value descriptor that finds no value left,
// so no values give one line of the layout's leading texts (often empty).
// `emitLine(std::string_view)` receives each finished line.
template <typename Value, typename EmitLine>
WriteStatus writeRecords(const Layout &layout, std::span<const Value> values, EmitLine &&emitLine) {
  if (!values.empty() && !hasValueDescriptor(layout))
    return WriteStatus::NoValueDescriptor;
  LineBuilder line;
  std::size_t next = 0;
  for (;;) {
    for (int i = 0; i < layout.count; ++i) {
      const Descriptor &item = layout.items[i];
      if (!takesValue(item.kind)) {
        if (WriteStatus s = appendNonValue(line, layout, item); s != WriteStatus::Written)
          return s;
        continue;
      }
      for (std::int32_t r = 0; r < item.repeat; ++r) {
        if (next == values.size()) {
          emitLine(line.text());
          return WriteStatus::Written;
        }
        if (WriteStatus s = appendValue(line, item, values[next++]); s != WriteStatus::Written)
          return s;
      }
    }
    emitLine(line.text());
    if (next == values.size())
      return WriteStatus::Written;
    line.length = 0;
  }
}

// Writes the values as one line into a fixed-length character buffer, from
// its first column, blank-padding the rest.
WriteStatus writeRecordToBuffer(const Layout &layout, std::span<const WriteValue> values,
                                std::span<char> buffer);

// True when `Value` is what a field of `field`'s kind takes; a text only for
// a field of fixed width, so that its line has the layout's width.
template <typename Value> constexpr bool takes(const FieldPlan &field) {
  if constexpr (std::is_same_v<Value, std::int64_t>)
    return field.kind == DescriptorKind::Integer;
  else if constexpr (std::is_same_v<Value, float>)
    return field.kind == DescriptorKind::Fixed || field.kind == DescriptorKind::Exponent;
  else if constexpr (std::is_same_v<Value, std::string_view>)
    return field.kind == DescriptorKind::Characters && field.width > 0;
  else
    return false;
}

// True when values of the types `Values`, in this order, fill at most one
// pass of `layout`, each in a field that takes it: writeRecords then writes
// them in one line whatever they are, since a pass of fixed-width fields is
// never beyond a line.
template <typename... Values> constexpr bool takesInOneLine(const Layout &layout) {
  static_assert(kMaxRecordWidth <= kMaxLineLength);
  if (static_cast<int>(sizeof...(Values)) > layout.fieldCount)
    return false;
  int field = 0;
  return (takes<Values>(layout.fields[field++]) && ...);
}

// Never defined: a checked layout that does not take its values calls it, and
// a call outside constexpr evaluation is what stops the compile.
void theLayoutDoesNotTakeTheseValues();

// A layout checked while compiling to take values of the types `Values` in
// one line: writing them by it cannot fail, so writeRecord has no status.
template <typename... Values> class CheckedLayout {
public:
  static consteval CheckedLayout parse(std::string_view source) {
    Layout layout; // parsed here, not by fixedLayout, which clang 14 refuses to call from here
    if (!parseLayout(source, layout))
      theLayoutIsBeyondTheParser();
    if (!takesInOneLine<Values...>(layout))
      theLayoutDoesNotTakeTheseValues();
    return CheckedLayout(layout);
  }

  constexpr const Layout &layout() const { return layout_; }

private:
  constexpr explicit CheckedLayout(const Layout &layout) : layout_(layout) {}

  Layout layout_;
};

// Writes the values as one line, which `emitLine(std::string_view)` receives.
template <typename... Values, typename EmitLine>
void writeRecord(const CheckedLayout<Values...> &layout, EmitLine &&emitLine,
                 const std::type_identity_t<Values> &...values) {
  const WriteValue items[] = {WriteValue{values}...};
  // Written, always: the layout's check above is this write's.
  static_cast<void>(writeRecords(layout.layout(), std::span<const WriteValue>(items), emitLine));
}

} // namespace zk
