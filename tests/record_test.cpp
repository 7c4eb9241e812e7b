/*
 * Checks how records are read into typed targets and how values are written as lines, both steered
 * by a parsed column layout. Each test turns a layout text into a Layout through one helper, then
 * passes it to the reader with a list of pointers and character spans, or to the writer with a
 * list of values. Reads are judged by the targets' new contents or by the problem, columns and
 * text in the result. Writes are judged by the status together with the collected lines or the
 * filled buffer. No state is shared between tests.
 */
#include "format/layout.h"
#include "format/record_reader.h"
#include "format/record_writer.h"
#include "support/float_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zk {
namespace {

// A layout that fails to parse is reported with its source but does not stop the test, so later
// failures in the same test may only follow from it.
Layout layoutOf(std::string_view source) {
  Layout layout;
  EXPECT_TRUE(parseLayout(source, layout)) << source;
  return layout;
}

// ---- Reading ----------------------------------------------------------------

TEST(ReadRecord, ReadsASampleLineOfTheListing) {
  // Column 1 is skipped, f8.4 takes columns 2 to 9, and each of the six repeats takes 11 columns,
  // one skipped and ten read, ending at column 75.
  const Layout layout = layoutOf("(1x,f8.4,6(1x,e10.4))");
  std::array<float, 7> values{};
  const std::array<ReadTarget, 7> targets = {&values[0], &values[1], &values[2], &values[3],
                                             &values[4], &values[5], &values[6]};
  const ReadResult result = readRecord(
      layout, "   0.0100 0.1234E+02 -.5000E-01 0.1000E+01 0.0000E+00 0.3402E+39 -.1401E-44",
      targets);
  ASSERT_TRUE(result.ok());
  // The last two values sit near the ends of the float range: -.1401E-44 must round to the
  // negative subnormal of smallest magnitude. Comparing bits demands the exact float and would
  // also tell -0 from 0.
  const std::array<float, 7> expected = {0.01f, 12.34f, -0.05f, 1.0f, 0.0f, 3.402e38f, -0x1p-149f};
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(bits(values[i]), bits(expected[i])) << "value " << i + 1;
}

TEST(ReadRecord, AShortRecordReadsAsBlankPadded) {
  const Layout layout = layoutOf("(f8.4,f8.4,i5)");
  float first = -1.0f;
  float second = -1.0f;
  std::int32_t third = -1;
  const std::array<ReadTarget, 3> targets = {&first, &second, &third};
  // The second field covers columns 9 to 16 and holds "   12" plus three blanks. Without a decimal
  // point, f8.4 gives 12 / 10000 = 0.0012; blanks taken as zeros would give 1.2 instead. The i5
  // field lies wholly past the end and reads as 0.
  ASSERT_TRUE(readRecord(layout, "  1.5000   12", targets).ok());
  EXPECT_EQ(first, 1.5f);
  EXPECT_EQ(second, 0.0012f); // "   12" then blanks: implied decimals
  EXPECT_EQ(third, 0);
  // The targets still hold the previous values, so the zeros show that blank fields overwrite
  // them.
  ASSERT_TRUE(readRecord(layout, "", targets).ok());
  EXPECT_EQ(first, 0.0f);
  EXPECT_EQ(second, 0.0f);
}

TEST(ReadRecord, SkipsColumnsAndIgnoresWhatFollowsTheLastField) {
  const Layout layout = layoutOf("(i3,1x,2(i2,2x))");
  std::array<std::int32_t, 3> values{};
  const std::array<ReadTarget, 3> targets = {&values[0], &values[1], &values[2]};
  // i3 reads "  7", 1x passes the bar, then the repeated group reads "-5" and " 9", passing "ab"
  // and "cd".
  ASSERT_TRUE(readRecord(layout, "  7|-5ab 9cd and anything after", targets).ok());
  EXPECT_EQ(values, (std::array<std::int32_t, 3>{7, -5, 9}));
}

TEST(ReadRecord, StopsWhenTheTargetsAreFilled) {
  std::int32_t value = 0;
  const std::array<ReadTarget, 1> target = {&value};
  // The second i3 would meet "abc", which is no integer; the read succeeds because no target asks
  // for that field.
  ASSERT_TRUE(readRecord(layoutOf("(3i3)"), "  1abcdef", target).ok());
  EXPECT_EQ(value, 1);
}

TEST(ReadRecord, CharacterFields) {
  struct CharacterCase {
    std::string_view layout;
    std::string_view record;
    std::size_t bufferSize;
    std::string_view expected;
  };
  for (const CharacterCase &c : std::initializer_list<CharacterCase>{
           {"(a)", "ab", 5, "ab   "}, // a: as many as the buffer holds
           {"(a)", "abcdefg", 5, "abcde"},
           {"(a3)", "abcdef", 5, "abc  "}, // narrower than the buffer: left-justified
           {"(a6)", "abcdef", 3, "def"},   // wider: its rightmost characters
           {"(a6)", "abcd", 3, "d  "},     // … of the blank-padded record
           {"(1x,a2)", "xyz", 2, "yz"},
           {"(a)", "", 4, "    "},
       }) {
    // The filler '#' occurs in no expected text, so a character left unwritten shows up.
    std::string buffer(c.bufferSize, '#');
    const std::array<ReadTarget, 1> target = {std::span<char>(buffer)};
    ASSERT_TRUE(readRecord(layoutOf(c.layout), c.record, target).ok()) << c.layout;
    EXPECT_EQ(buffer, c.expected) << c.layout << " [" << c.record << ']';
  }
}

TEST(ReadRecord, APlainAIsAsWideAsItsBuffer) {
  std::string name(3, ' ');
  std::int32_t count = 0;
  const std::array<ReadTarget, 2> targets = {std::span<char>(name), &count};
  // The buffer's three characters set the width of the plain a, which is what makes i2 start at
  // column 4.
  ASSERT_TRUE(readRecord(layoutOf("(a,i2)"), "abc12", targets).ok());
  EXPECT_EQ(name, "abc");
  EXPECT_EQ(count, 12);
}

// A failure names the field's columns (1-based) and the characters present.
TEST(ReadRecord, AFailureNamesTheFieldsColumnsAndText) {
  // The columns describe the field as laid out, while the text stops where the record does. In the
  // second case the field spans columns 22 to 31, but the record ends at column 28, leaving the
  // seven characters ".1E+01E".
  struct FailureCase {
    std::string_view layout;
    std::string_view record;
    bool reals; // the targets are floats, else integers
    int targets;
    FieldProblem problem;
    int firstColumn;
    int lastColumn;
    std::string_view text;
  };
  for (const FailureCase &c : std::initializer_list<FailureCase>{
           {"(1x,f8.4,6(1x,e10.4))", " 1.5ab    0.1E+01", true, 2, FieldProblem::NotANumber, 2, 9,
            "1.5ab   "},
           {"(1x,f8.4,6(1x,e10.4))", "   1.5000 0.1000E+01 .1E+01E", true, 3,
            FieldProblem::NotANumber, 22, 31, ".1E+01E"},
           {"(i5,i5)", "    1  1x", false, 2, FieldProblem::NotAnInteger, 6, 10, "  1x"},
           {"(i3,i3)", "  1 2.5", false, 2, FieldProblem::NotAnInteger, 4, 6, " 2."},
           {"(i11)", "2147483648", false, 1, FieldProblem::IntegerOutOfRange, 1, 11, "2147483648"},
           {"(i3)", "  1", false, 2, FieldProblem::TooManyValues, 4, 4, ""},
       }) {
    std::array<float, 4> reals{};
    std::array<std::int32_t, 4> integers{};
    std::vector<ReadTarget> targets;
    for (int i = 0; i < c.targets; ++i) {
      if (c.reals)
        targets.emplace_back(&reals[static_cast<std::size_t>(i)]);
      else
        targets.emplace_back(&integers[static_cast<std::size_t>(i)]);
    }
    const ReadResult result = readRecord(layoutOf(c.layout), c.record, targets);
    EXPECT_EQ(result.problem, c.problem) << c.layout << " [" << c.record << ']';
    EXPECT_EQ(result.firstColumn, c.firstColumn) << c.layout << " [" << c.record << ']';
    EXPECT_EQ(result.lastColumn, c.lastColumn) << c.layout << " [" << c.record << ']';
    EXPECT_EQ(result.text, c.text) << c.layout << " [" << c.record << ']';
  }
}

TEST(ReadRecord, RefusesControlCharactersInTextAndMismatchedTargets) {
  std::string buffer(4, ' ');
  const std::array<ReadTarget, 1> text = {std::span<char>(buffer)};
  // The columns reported are those of the whole a4 field, 2 to 5, not of the tab alone in column
  // 3.
  const ReadResult control = readRecord(layoutOf("(1x,a4)"), "xa\tbc", text);
  EXPECT_EQ(control.problem, FieldProblem::ControlCharacter);
  EXPECT_EQ(control.firstColumn, 2);
  EXPECT_EQ(control.lastColumn, 5);
  float real = 0.0f;
  std::int32_t integer = 0;
  const std::array<ReadTarget, 1> realTarget = {&real};
  const std::array<ReadTarget, 1> integerTarget = {&integer};
  // The text "  1" is readable as a number in each case, so the refusal comes from the target's
  // type: an i field does not convert to a float, nor an f field to an integer.
  EXPECT_EQ(readRecord(layoutOf("(i3)"), "  1", realTarget).problem, FieldProblem::WrongTarget);
  EXPECT_EQ(readRecord(layoutOf("(f3.1)"), "  1", integerTarget).problem,
            FieldProblem::WrongTarget);
  EXPECT_EQ(readRecord(layoutOf("(a3)"), "  1", integerTarget).problem, FieldProblem::WrongTarget);
}

TEST(ReadRecord, EveryProblemHasItsOwnMessage) {
  std::set<std::string_view> messages;
  for (FieldProblem problem :
       {FieldProblem::None, FieldProblem::NotANumber, FieldProblem::NotAnInteger,
        FieldProblem::IntegerOutOfRange, FieldProblem::ControlCharacter, FieldProblem::WrongTarget,
        FieldProblem::TooManyValues})
    messages.insert(describeFieldProblem(problem));
  // The set merges equal messages, so two problems sharing one would leave fewer than seven.
  EXPECT_EQ(messages.size(), 7u);
}

// ---- Writing ----------------------------------------------------------------

std::vector<std::string> linesOf(std::string_view layout, std::vector<WriteValue> values,
                                 WriteStatus expected = WriteStatus::Written) {
  std::vector<std::string> lines;
  // Each line is copied into a string, so the result stays valid after the writer returns. Lines
  // are returned whatever the status.
  const WriteStatus status = writeRecords(layoutOf(layout), std::span<const WriteValue>(values),
                                          [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(status, expected) << layout;
  return lines;
}

using Lines = std::vector<std::string>;

TEST(WriteRecords, TheLayoutRestartsOnANewLineWhenValuesOutlastIt) {
  const std::vector<float> values = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  Lines lines;
  ASSERT_EQ(writeRecords(layoutOf("(5e10.4)"), std::span<const float>(values),
                         [&](std::string_view line) { lines.emplace_back(line); }),
            WriteStatus::Written);
  // Five ten-character fields fill the first line with no blanks between them; the two remaining
  // values start the layout again.
  EXPECT_EQ(lines,
            (Lines{"0.1000E+010.2000E+010.3000E+010.4000E+010.5000E+01", "0.6000E+010.7000E+01"}));
  EXPECT_EQ(linesOf("(i1)", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}),
            (Lines{"1", "2", "3"}));
}

TEST(WriteRecords, TheLineEndsBeforeTheNextValueDescriptor) {
  const WriteValue one = std::int64_t{1};
  const WriteValue two = std::int64_t{2};
  const WriteValue three = std::int64_t{3};
  EXPECT_EQ(linesOf("(i3,' |',i3,' |')", {one}), (Lines{"  1 |"}));
  EXPECT_EQ(linesOf("(i3,' |',i3,' |')", {one, two}), (Lines{"  1 |  2 |"}));
  EXPECT_EQ(linesOf("(i3,' |',i3,' |')", {one, two, three}), (Lines{"  1 |  2 |", "  3 |"}));
  // The restart goes back to the start of the layout, not to the repeated group: the third value
  // gets the 1x blank again, giving "  3/" rather than " 3/".
  EXPECT_EQ(linesOf("(1x,2(i2,'/'))", {one, two, three}), (Lines{"  1/ 2/", "  3/"}));
}

// Output stops at the first value descriptor, so 'never' is not reached, and skipped columns are
// written as blanks even at the end of a line.
TEST(WriteRecords, NoValuesWriteOneLineOfTheLeadingTexts) {
  EXPECT_EQ(linesOf("(5e10.4)", {}), (Lines{""}));
  EXPECT_EQ(linesOf("('title',i3,'never')", {}), (Lines{"title"}));
  EXPECT_EQ(linesOf("(1x,i3)", {}), (Lines{" "}));
  EXPECT_EQ(linesOf("('a',2x)", {}), (Lines{"a  "}));
}

TEST(WriteRecords, FieldsOfEveryKindAreAdjacent) {
  // Text wider than its field keeps its leftmost characters, "long" in a2 giving "lo", and
  // narrower text is right-justified, "ab" in a4 giving "  ab". Reading does the opposite in both
  // cases.
  EXPECT_EQ(linesOf("(i3,f5.1,a,a1,a4,a2,'!',2x,e9.2)",
                    {std::int64_t{7}, 1.5f, std::string_view("abc"), std::string_view("xyz"),
                     std::string_view("ab"), std::string_view("long"), -0.5f}),
            (Lines{"  7  1.5abcx  ablo!  -0.50E+00"}));
  // A quote doubled inside a text delimited by the same quote stands for one.
  EXPECT_EQ(linesOf("('it''s ',i1,\" \"\"q\"\"\")", {std::int64_t{5}}), (Lines{"it's 5 \"q\""}));
  EXPECT_EQ(linesOf("(a)", {std::string_view("")}), (Lines{""}));
}

TEST(WriteRecords, RefusesValuesTheLayoutCannotTake) {
  linesOf("(i3)", {1.5f}, WriteStatus::WrongValue);
  linesOf("(f5.1)", {std::int64_t{1}}, WriteStatus::WrongValue);
  linesOf("(e10.4)", {std::string_view("1")}, WriteStatus::WrongValue);
  linesOf("(a)", {1.5f}, WriteStatus::WrongValue);
  // Restarting such a layout would never use up the value, so it is refused before a line is
  // produced.
  EXPECT_TRUE(linesOf("('x')", {1.5f}, WriteStatus::NoValueDescriptor).empty());
  const std::string wide(kMaxLineLength + 1, 'x');
  linesOf("(a)", {std::string_view(wide)}, WriteStatus::LineTooLong);
  // A line of exactly kMaxLineLength is accepted; the single blank of a following 1x is enough to
  // exceed it.
  const std::string full(kMaxLineLength, 'x');
  EXPECT_EQ(linesOf("(a)", {std::string_view(full)}), (Lines{full}));
  linesOf("(a,1x)", {std::string_view(full)}, WriteStatus::LineTooLong);
}

TEST(WriteRecordToBuffer, FillsFromColumnOneAndBlankPadsTheRest) {
  struct BufferCase {
    std::string_view layout;
    std::vector<WriteValue> values;
    std::size_t size;
    WriteStatus status;
    std::string_view expected; // checked when written
  };
  // The field's width counts, not its digits: 42 in i5 needs five characters and is refused by a
  // buffer of four. A second value for "(i3)" would need a second line, which a buffer cannot
  // take.
  const std::vector<BufferCase> cases = {
      {"(i3,a)",
       {std::int64_t{42}, std::string_view("ab")},
       12,
       WriteStatus::Written,
       " 42ab       "},
      {"(i3)", {std::int64_t{42}}, 3, WriteStatus::Written, " 42"},
      {"(i3)", {}, 5, WriteStatus::Written, "     "},
      {"('x',i3)", {}, 4, WriteStatus::Written, "x   "},
      {"(i5)", {std::int64_t{42}}, 4, WriteStatus::LineTooLong, ""},
      {"(i3)", {std::int64_t{1}, std::int64_t{2}}, 8, WriteStatus::MoreThanOneLine, ""},
      {"(i3)", {1.5f}, 8, WriteStatus::WrongValue, ""},
  };
  for (const BufferCase &c : cases) {
    std::string buffer(c.size, '#');
    EXPECT_EQ(writeRecordToBuffer(layoutOf(c.layout), c.values, std::span<char>(buffer)), c.status)
        << c.layout;
    // After a refusal the buffer's contents are left unchecked, so callers can't rely on them from
    // this test.
    if (c.status == WriteStatus::Written) {
      EXPECT_EQ(buffer, c.expected) << c.layout;
    }
  }
}

} // namespace
} // namespace zk
