/*
 * Cuts a record into columns by a layout and converts each piece into its caller's variable.
 * readRecord walks the field plans, keeping a 0-based column; for each it takes the width from
 * fieldWidth, the characters from fieldOf and the conversion from readValue, which picks the
 * reader by descriptor kind. The first problem ends the walk, and targets filled before it keep
 * their new values.
 */
#include "format/record_reader.h"

#include "format/decimal_scan.h"
#include "format/decimal_to_float.h"
#include "format/short_decimal.h"

#include <algorithm>
#include <cstring>

namespace zk {
namespace {

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// The columns [start, start + width) of the record, cut at its end.
std::string_view fieldOf(std::string_view record, std::int64_t start, std::int64_t width) {
  // substr throws for a start beyond the end, so a field wholly past the record becomes empty
  // here. A width that overruns is cut by substr: start 10, width 5 in a 12-character record gives
  // two characters.
  if (start >= static_cast<std::int64_t>(record.size()))
    return {};
  return record.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width));
}

FieldProblem readInteger(std::string_view field, std::int32_t *target) {
  const ScannedInteger scanned = scanIntegerField(field);
  if (scanned.status == IntegerStatus::Invalid)
    return FieldProblem::NotAnInteger;
  if (scanned.status == IntegerStatus::OutOfRange)
    return FieldProblem::IntegerOutOfRange;
  *target = scanned.value;
  return FieldProblem::None;
}

FieldProblem readReal(std::string_view field, int decimals, float *target) {
  // Short plain numbers end here; what this declines, an all-blank field among them, goes to the
  // general scan, whose status alone leads to NotANumber.
  if (readShortDecimal(field, decimals, *target))
    return FieldProblem::None;
  const DecimalNumber number = scanRealField(field, decimals);
  if (number.status == ScanStatus::Invalid)
    return FieldProblem::NotANumber;
  *target = decimalToFloat(number);
  return FieldProblem::None;
}

// aw into a buffer: a field at least as wide as the buffer gives its rightmost
// characters, a narrower one is left-justified and blank-padded.
FieldProblem readCharacters(std::string_view field, std::int64_t width, std::span<char> target) {
  // Checked before the fill, so a refused field leaves the buffer as it was.
  if (std::any_of(field.begin(), field.end(), isControl))
    return FieldProblem::ControlCharacter;
  std::fill(target.begin(), target.end(), ' ');
  const auto size = static_cast<std::int64_t>(target.size());
  // Counted from the declared width, not from the characters present, so a short record acts as if
  // padded: width 10 into a buffer of 4 skips 6, and a field cut to 8 gives its last 2 and two
  // blanks.
  const std::int64_t skipped = width > size ? width - size : 0;
  if (skipped < static_cast<std::int64_t>(field.size())) {
    const std::string_view kept = field.substr(static_cast<std::size_t>(skipped), target.size());
    std::memcpy(target.data(), kept.data(), kept.size());
  }
  return FieldProblem::None;
}

std::int64_t fieldWidth(const FieldPlan &plan, const ReadTarget &target) {
  // Width 0 is a plain `a`, sized by its buffer; with another target it stays 0 and readValue
  // reports WrongTarget.
  if (plan.kind == DescriptorKind::Characters && plan.width == 0)
    if (const auto *buffer = std::get_if<std::span<char>>(&target))
      return static_cast<std::int64_t>(buffer->size());
  return plan.width;
}

FieldProblem readValue(const FieldPlan &plan, std::string_view field, std::int64_t width,
                       const ReadTarget &target) {
  switch (plan.kind) {
  case DescriptorKind::Integer:
    if (auto *const *value = std::get_if<std::int32_t *>(&target))
      return readInteger(field, *value);
    break;
  case DescriptorKind::Fixed:
  case DescriptorKind::Exponent:
    if (auto *const *value = std::get_if<float *>(&target))
      return readReal(field, plan.decimals, *value);
    break;
  case DescriptorKind::Characters:
    if (const auto *buffer = std::get_if<std::span<char>>(&target))
      return readCharacters(field, width, *buffer);
    break;
  default:
    break;
  }
  return FieldProblem::WrongTarget;
}

} // namespace

ReadResult readRecord(const Layout &layout, std::string_view record,
                      std::span<const ReadTarget> targets) {
  const std::size_t fields = std::min(targets.size(), static_cast<std::size_t>(layout.fieldCount));
  std::int64_t column = 0;
  for (std::size_t i = 0; i < fields; ++i) {
    const FieldPlan &plan = layout.fields[i];
    column += plan.skip;
    const std::int64_t width = fieldWidth(plan, targets[i]);
    const std::string_view field = fieldOf(record, column, width);
    const FieldProblem problem = readValue(plan, field, width, targets[i]);
    // `column` is still the field's 0-based start: 10 with width 5 is reported as columns 11 to
    // 15. The text is a view into the record, which must outlive the result.
    if (problem != FieldProblem::None)
      return {problem, static_cast<int>(column + 1), static_cast<int>(column + width), field};
    column += width;
  }
  // Surplus targets are reported only after the layout's own fields have been read.
  if (fields < targets.size())
    return {FieldProblem::TooManyValues,
            static_cast<int>(column + 1),
            static_cast<int>(column + 1),
            {}};
  return {};
}

std::string_view describeFieldProblem(FieldProblem problem) {
  switch (problem) {
  case FieldProblem::None:
    return "was read";
  case FieldProblem::NotANumber:
    return "is not a number";
  case FieldProblem::NotAnInteger:
    return "is not an integer";
  case FieldProblem::IntegerOutOfRange:
    return "is out of the 32-bit integer range";
  case FieldProblem::ControlCharacter:
    return "holds a control character";
  case FieldProblem::WrongTarget:
    return "does not match the type of its value";
  case FieldProblem::TooManyValues:
    return "lies beyond the layout";
  }
  return "cannot be read";
}

} // namespace zk
