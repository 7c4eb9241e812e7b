// Reading the values of the runstring's options.

#include "app/option_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zk {
namespace {

// Either letters or failure is empty, and an empty failure is what marks a list that must be read.
struct ComponentListCase {
  std::string text;
  std::string letters; // "" when refused
  std::string failure; // "" when read
};

TEST(OptionValues, ComponentListsTakeEachKnownLetterOnce) {
  // Accepted letters keep the order given, and capitals are unknown. A refusal quotes the whole
  // offending character, so the two bytes of é stay together, and a newline is shown as \x0a to
  // keep the message on one line.
  const ComponentListCase cases[] = {
      {"enz", "enz", ""},
      {"zrt", "zrt", ""},
      {"t", "t", ""},
      {"tnrze", "tnrze", ""},
      {"", "",
       R"(option --sac-components "": no component; give letters from enzrt, each at most once)"},
      {"zrx", "",
       R"(option --sac-components "zrx": unknown component "x"; give letters from enzrt, each at most once)"},
      {"zrz", "",
       R"(option --sac-components "zrz": component "z" given twice; give letters from enzrt, each at most once)"},
      {"z\xc3\xa9", "",
       "option --sac-components \"z\xc3\xa9\": unknown component \"\xc3\xa9\"; give letters from "
       "enzrt, each at most once"},
      {"E", "",
       R"(option --sac-components "E": unknown component "E"; give letters from enzrt, each at most once)"},
      {"e,n", "",
       R"(option --sac-components "e,n": unknown component ","; give letters from enzrt, each at most once)"},
      {std::string("e\nz", 3), "",
       R"(option --sac-components "e\x0az": unknown component "\x0a"; give letters from enzrt, each at most once)"},
  };
  for (const ComponentListCase &c : cases) {
    // Fresh for each case, so that a message left over from a refused list cannot reach the next
    // one.
    ComponentList list;
    std::string failure;
    const bool read = readComponentList("--sac-components", c.text, list, failure);
    EXPECT_EQ(read, c.failure.empty()) << c.text;
    EXPECT_EQ(failure, c.failure) << c.text;
    // A refused list's contents are not checked; only its message counts.
    if (read) {
      EXPECT_EQ(list.text(), c.letters);
    }
  }
}

// The record section's values as read; their refusals run end to end in the
// bad-input table.
TEST(OptionValues, SectionOptionsReadTheirValues) {
  // The options hold plain text, and readOutputRequest turns all of it into typed values in one
  // call.
  CommandOptions options;
  options.sectionFile = "s.svg";
  options.sectionComponents = "zrt";
  options.sectionReduce = "6.5";
  // The kind of scaling, then its exponent after the colon.
  options.sectionScale = "distance:-0.5";
  options.sectionGain = "2e1";
  // An end left out is infinite: "-5:" starts at -5 s and has no upper end, and ":600" below has
  // no lower one.
  options.sectionTime = "-5:";
  options.sectionDistance = ":600";
  options.sectionFill = true;
  options.sectionFilter = "bandpass:0.5:+2e1";
  options.sectionOrder = "azimuth";
  options.sectionLines = "6.1,3.5,+8";
  OutputRequest request;
  std::string failure;
  // Everything below reads the request, so a refusal ends the test here with its message.
  ASSERT_TRUE(readOutputRequest(options, request, failure)) << failure;
  const SectionOptions &section = request.section;
  EXPECT_TRUE(section.given);
  EXPECT_EQ(section.panels.text(), "zrt");
  EXPECT_EQ(section.reduction, 6.5);
  EXPECT_EQ(section.scale, SectionScale::distance);
  EXPECT_EQ(section.exponent, -0.5);
  EXPECT_EQ(section.gain, 20.0);
  EXPECT_EQ(section.time.from, -5.0);
  EXPECT_TRUE(std::isinf(section.time.to));
  EXPECT_TRUE(std::isinf(section.distance.from) && section.distance.from < 0);
  EXPECT_EQ(section.distance.to, 600.0);
  EXPECT_TRUE(section.fill);
  EXPECT_EQ(section.filter.kind, FilterKind::bandpass);
  EXPECT_EQ(section.filter.low, 0.5);
  EXPECT_EQ(section.filter.high, 20.0);
  EXPECT_EQ(section.order, SectionOrder::azimuth);
  // Checked before the velocities are indexed.
  ASSERT_EQ(section.lines.count, 3);
  // 6.1 has no exact binary form; exact equality holds because the text must be read as the same
  // nearest double as the literal.
  EXPECT_EQ(section.lines.velocities[0], 6.1);
  EXPECT_EQ(section.lines.velocities[1], 3.5);
  EXPECT_EQ(section.lines.velocities[2], 8.0);

  // Without any of them, today's picture.
  CommandOptions plain;
  plain.sectionFile = "s.svg";
  // The same request is used again on purpose: the second reading has to put every setting back to
  // its default, or the lines and panels from above would still be there.
  ASSERT_TRUE(readOutputRequest(plain, request, failure)) << failure;
  // The file's name alone does not count as given; it takes one of the other section options.
  EXPECT_FALSE(request.section.given);
  EXPECT_FALSE(request.section.time.given());
  EXPECT_EQ(request.section.panels.text(), "enz");
  EXPECT_EQ(request.section.scale, SectionScale::trace);
  EXPECT_EQ(request.section.filter.kind, FilterKind::none);
  EXPECT_EQ(request.section.order, SectionOrder::distance);
  EXPECT_EQ(request.section.lines.count, 0);

  // The one-corner kinds, and the velocities' most.
  options.sectionFilter = "lowpass:2";
  options.sectionLines = "1,2,3,4,5,6,7,8";
  ASSERT_TRUE(readOutputRequest(options, request, failure)) << failure;
  EXPECT_EQ(request.section.filter.kind, FilterKind::lowpass);
  // A filter with one corner keeps it in low, the highpass below included.
  EXPECT_EQ(request.section.filter.low, 2.0);
  EXPECT_EQ(request.section.lines.count, 8);
  options.sectionFilter = "highpass:1e-2";
  ASSERT_TRUE(readOutputRequest(options, request, failure)) << failure;
  EXPECT_EQ(request.section.filter.kind, FilterKind::highpass);
  EXPECT_EQ(request.section.filter.low, 0.01);
}

// Numbers are read as the runstring reads them: a leading "+" is allowed once.
TEST(OptionValues, NumbersMayCarryALeadingPlus) {
  // The sign may stand only once and needs a number after it, so "+" alone and every pair of signs
  // are refused. The text must also be used up: "+6x" fails on the x.
  const struct {
    const char *text;
    bool read;
  } cases[] = {{"+6", true},   {"6", true},    {"+.5", true},  {"+", false},
               {"++6", false}, {"+-6", false}, {"-+6", false}, {"+6x", false}};
  for (const auto &c : cases) {
    CommandOptions options;
    options.sectionFile = "s.svg";
    // The reduction speed stands in for the options that take a number.
    options.sectionReduce = c.text;
    OutputRequest request;
    std::string failure;
    EXPECT_EQ(readOutputRequest(options, request, failure), c.read) << c.text << ": " << failure;
  }
}

TEST(OptionValues, EveryLetterNamesItsColumn) {
  // Columns count from 1 in the order e, n, z, r, t, which leaves 0 free to mean an unknown
  // letter.
  EXPECT_EQ(componentColumn('e'), 1);
  EXPECT_EQ(componentColumn('n'), 2);
  EXPECT_EQ(componentColumn('z'), 3);
  EXPECT_EQ(componentColumn('r'), 4);
  EXPECT_EQ(componentColumn('t'), 5);
  EXPECT_EQ(componentColumn('x'), 0);
  // Worth its own check, as a search through a C string would find this character at the
  // terminator.
  EXPECT_EQ(componentColumn('\0'), 0);
}

} // namespace
} // namespace zk
