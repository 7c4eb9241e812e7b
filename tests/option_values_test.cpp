// Reading the values of the runstring's options.

#include "app/option_values.h"

#include <gtest/gtest.h>

#include <string>

namespace zk {
namespace {

struct ComponentListCase {
  std::string text;
  std::string letters; // "" when refused
  std::string failure; // "" when read
};

TEST(OptionValues, ComponentListsTakeEachKnownLetterOnce) {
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
      {"E", "",
       R"(option --sac-components "E": unknown component "E"; give letters from enzrt, each at most once)"},
      {"e,n", "",
       R"(option --sac-components "e,n": unknown component ","; give letters from enzrt, each at most once)"},
      {std::string("e\nz", 3), "",
       R"(option --sac-components "e\x0az": unknown component "\x0a"; give letters from enzrt, each at most once)"},
  };
  for (const ComponentListCase &c : cases) {
    ComponentList list;
    std::string failure;
    const bool read = readComponentList("--sac-components", c.text, list, failure);
    EXPECT_EQ(read, c.failure.empty()) << c.text;
    EXPECT_EQ(failure, c.failure) << c.text;
    if (read) {
      EXPECT_EQ(list.text(), c.letters);
    }
  }
}

TEST(OptionValues, EveryLetterNamesItsColumn) {
  EXPECT_EQ(componentColumn('e'), 1);
  EXPECT_EQ(componentColumn('n'), 2);
  EXPECT_EQ(componentColumn('z'), 3);
  EXPECT_EQ(componentColumn('r'), 4);
  EXPECT_EQ(componentColumn('t'), 5);
  EXPECT_EQ(componentColumn('x'), 0);
  EXPECT_EQ(componentColumn('\0'), 0);
}

} // namespace
} // namespace zk
