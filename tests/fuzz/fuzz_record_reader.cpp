// Fuzz target of the record formatting: the input is a layout, a newline and
// a record. A layout that parses is used to read the record into targets of
// the types its value descriptors take, then the values read are written back
// by the same layout, as lines and into fixed-length character buffers.
//
// Beyond the sanitizers' checks it asserts what callers rely on: a read with
// matching targets fails only on the field's own content, the failure names
// columns and a text inside the record, its quoted text is one printable
// line, and writing one pass of values gives one line that a buffer receives
// exactly when it fits. The short paths of the converter must agree with the
// general ones: a record the sample-line fast path takes reads to the same
// bits by the exact conversion, and every real read writes as e10.4 with the
// exact conversion's digits.

#include "format/free_format.h"
#include "format/layout.h"
#include "format/message_text.h"
#include "format/number_fields.h"
#include "format/record_reader.h"
#include "format/record_writer.h"
#include "format/usual_sample_line.h"
#include "kernels/dispatch.h"
#include "kernels/portable/portable_kernels.h"
#include "listing/listing_reader.h"
#include "support/exact_fields.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace zk {
namespace {

// Character targets take these sizes in turn: the listing's text buffers and
// the trace file name, one character and a long one.
constexpr std::size_t kTextSizes[] = {72, 49, 36, 18, 1, 300};

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void check(bool condition, const char *what) {
  if (!condition)
    fail(what);
}

bool within(std::string_view part, std::string_view whole) {
  if (part.empty())
    return true;
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

bool isOnePrintableLine(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      return false;
  }
  return true;
}

// Storage for one target of each value slot of one pass of the layout.
struct Targets {
  std::deque<std::int32_t> integers;
  std::deque<float> reals;
  std::deque<std::vector<char>> texts;
  std::vector<ReadTarget> list;
};

void makeTargets(const Layout &layout, Targets &targets) {
  for (int i = 0; i < layout.count; ++i) {
    const Descriptor &item = layout.items[i];
    if (!takesValue(item.kind))
      continue;
    for (std::int32_t r = 0; r < item.repeat; ++r) {
      switch (item.kind) {
      case DescriptorKind::Integer:
        targets.list.emplace_back(&targets.integers.emplace_back(0));
        break;
      case DescriptorKind::Fixed:
      case DescriptorKind::Exponent:
        targets.list.emplace_back(&targets.reals.emplace_back(0.0f));
        break;
      default: {
        const std::size_t size = kTextSizes[targets.texts.size() % std::size(kTextSizes)];
        std::vector<char> &text = targets.texts.emplace_back(size, '#');
        targets.list.emplace_back(std::span<char>(text));
        break;
      }
      }
    }
  }
}

void checkRead(const Layout &layout, std::string_view record, std::span<const ReadTarget> targets) {
  const ReadResult result = readRecord(layout, record, targets);
  if (result.ok())
    return;
  check(result.problem == FieldProblem::NotANumber ||
            result.problem == FieldProblem::NotAnInteger ||
            result.problem == FieldProblem::IntegerOutOfRange ||
            result.problem == FieldProblem::ControlCharacter,
        "a read with matching targets fails for a reason other than the field's content");
  check(result.firstColumn >= 1 && result.lastColumn >= result.firstColumn,
        "the failing field's columns");
  check(within(result.text, record), "the failing field's text lies outside the record");
  check(result.text.size() <= static_cast<std::size_t>(result.lastColumn - result.firstColumn + 1),
        "the failing field's text is wider than its columns");
  check(isOnePrintableLine(quoted(result.text)), "the quoted text holds a control character");
}

std::vector<WriteValue> valuesOf(const Targets &targets) {
  std::vector<WriteValue> values;
  for (const ReadTarget &target : targets.list) {
    if (const auto *integer = std::get_if<std::int32_t *>(&target))
      values.emplace_back(std::int64_t{**integer});
    else if (const auto *real = std::get_if<float *>(&target))
      values.emplace_back(**real);
    else {
      const std::span<char> text = std::get<std::span<char>>(target);
      values.emplace_back(std::string_view(text.data(), text.size()));
    }
  }
  return values;
}

void checkWrite(const Layout &layout, std::span<const WriteValue> values) {
  std::vector<std::string> lines;
  const WriteStatus status =
      writeRecords(layout, values, [&](std::string_view line) { lines.emplace_back(line); });
  for (const std::string &line : lines)
    check(line.size() <= static_cast<std::size_t>(kMaxLineLength), "a line beyond the maximum");
  if (status == WriteStatus::LineTooLong)
    return;
  check(status == WriteStatus::Written, "values of matching types are refused");
  check(lines.size() == 1, "one pass of values does not give one line");

  for (std::size_t size : {std::size_t{18}, std::size_t{72}, lines.front().size()}) {
    // Guard bytes on both sides of the buffer catch a write outside it.
    std::vector<char> storage(size + 16, '\x5a');
    const std::span<char> buffer(storage.data() + 8, size);
    const WriteStatus toBuffer = writeRecordToBuffer(layout, values, buffer);
    for (std::size_t i = 0; i < 8; ++i)
      check(storage[i] == '\x5a' && storage[size + 8 + i] == '\x5a', "a write beside the buffer");
    const std::string_view line = lines.front();
    check((toBuffer == WriteStatus::Written) == (line.size() <= size),
          "the buffer write's status does not say whether the line fits");
    const std::size_t kept = std::min(line.size(), size);
    check(std::string_view(buffer.data(), kept) == line.substr(0, kept),
          "the buffer does not begin with the line");
    for (std::size_t i = kept; i < size; ++i)
      check(buffer[i] == ' ', "the buffer is not blank-padded");
  }
}

void checkUsualSampleLine(std::string_view record) {
  // The record as a line of the reader's text, by every kernel set that runs here.
  const std::string text = std::string(record) + "\n";
  float portable[kSampleLineValues];
  std::size_t portableLength = 0;
  const std::size_t portableLines =
      portableKernels().readUsualLines(text, 1, &portable[0], &portable[1], portableLength);
  for (const KernelSet &set : kernelSets()) {
    if (!runsHere(set))
      continue;
    float values[kSampleLineValues];
    std::size_t length = 0;
    const std::size_t lines = set.readUsualLines(text, 1, &values[0], &values[1], length);
    check(lines == portableLines && length == portableLength,
          "the kernel sets take different sample lines");
    check(lines == 0 || std::memcmp(values, portable, sizeof values) == 0,
          "the kernel sets read other bits");
  }
  float fast[kSampleLineValues];
  const bool taken = portable::readUsualLine(record, fast[0], &fast[1]);
  check(portableLines == 0 || taken, "a line the batch takes is declined alone");
  if (!taken)
    return;
  const Layout &layout = kListingLayouts.sampleLine;
  float general[kSampleLineValues];
  ReadTarget targets[kSampleLineValues];
  for (int i = 0; i < kSampleLineValues; ++i)
    targets[i] = &general[i];
  check(readRecord(layout, record, targets).ok(), "a line the fast path takes does not read");
  float exact[kSampleLineValues];
  exactSampleLineValues(record, exact);
  check(std::memcmp(fast, exact, sizeof fast) == 0, "the sample-line fast path reads other bits");
}

// e10.4 by the short path as by the C library's exact conversion.
void checkUsualExponentFields(const std::deque<float> &reals) {
  for (const float value : reals) {
    char usual[10];
    writeUsualExponentFields({&value, 1}, usual);
    check(std::string_view(usual, sizeof usual) == exactE104Field(value),
          "the e10.4 short path writes otherwise");
  }
}

void checkFreeInteger(std::string_view record) {
  const FreeInteger read = readFreeInteger(record);
  check(within(read.text, record), "the free-format value lies outside the text");
  if (read.status == FreeIntegerStatus::Read)
    check(!read.text.empty(), "a free-format integer read from no characters");
}

} // namespace
} // namespace zk

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zk;
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos)
    return 0;
  // The record lives in a buffer of its own size, so that a read beyond it is caught.
  const std::vector<char> recordChars(input.begin() + static_cast<std::ptrdiff_t>(split) + 1,
                                      input.end());
  const std::string_view record(recordChars.data(), recordChars.size());
  checkFreeInteger(record);
  checkUsualSampleLine(record);

  Layout layout;
  if (!parseLayout(input.substr(0, split), layout))
    return 0;
  check(layout.count >= 0 && layout.count <= kMaxDescriptors, "descriptor count");

  Targets targets;
  makeTargets(layout, targets);
  // Reading stops when the targets are filled: half of them, then all.
  const std::span<const ReadTarget> all(targets.list);
  checkRead(layout, record, all.first(all.size() / 2));
  checkRead(layout, record, all);
  checkWrite(layout, valuesOf(targets));
  checkUsualExponentFields(targets.reals);
  return 0;
}
