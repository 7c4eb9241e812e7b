// Reading one record (line) by a layout into a list of targets.
#pragma once

#include "format/layout.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace zk {

// iw reads into an integer, fw.d and ew.d into a float, a and aw into a
// character buffer (blank-padded; a plain `a` fills the whole buffer).
using ReadTarget = std::variant<std::int32_t *, float *, std::span<char>>;

enum class FieldProblem : std::uint8_t {
  None,
  NotANumber,
  NotAnInteger,
  IntegerOutOfRange,
  ControlCharacter,
  WrongTarget,   // the descriptor and the target disagree in type
  TooManyValues, // more targets than the layout's value descriptors
};

struct ReadResult {
  FieldProblem problem = FieldProblem::None;
  int firstColumn = 0; // 1-based columns of the offending field
  int lastColumn = 0;
  std::string_view text; // the field's characters present in the record

  bool ok() const { return problem == FieldProblem::None; }
};

// One read consumes one record: a shorter record reads as blank-padded, extra
// characters are ignored. Reading stops when the targets are filled.
ReadResult readRecord(const Layout &layout, std::string_view record,
                      std::span<const ReadTarget> targets);

// "is not a number", "is not an integer", …: the problem as a message tail.
std::string_view describeFieldProblem(FieldProblem problem);

} // namespace zk
