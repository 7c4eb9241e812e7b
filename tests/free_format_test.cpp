#include "format/free_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zk {
namespace {

struct FreeCase {
  std::string_view text;
  FreeIntegerStatus status;
  std::int32_t value; // checked when read
  std::string_view firstValue;
};

TEST(FreeInteger, TheFirstValueOfTheText) {
  for (const FreeCase &c : std::initializer_list<FreeCase>{
           // A value ends at a blank, a comma, a slash or the end.
           {"42", FreeIntegerStatus::Read, 42, "42"},
           {"   42   ", FreeIntegerStatus::Read, 42, "42"},
           {"42 17", FreeIntegerStatus::Read, 42, "42"},
           {"42,17", FreeIntegerStatus::Read, 42, "42"},
           {"42/17", FreeIntegerStatus::Read, 42, "42"},
           {"-7,", FreeIntegerStatus::Read, -7, "-7"},
           {"+3", FreeIntegerStatus::Read, 3, "+3"},
           {"-2147483648", FreeIntegerStatus::Read, -2147483647 - 1, "-2147483648"},
           // An empty value before a comma, or a slash, leaves the integer unchanged.
           {",5", FreeIntegerStatus::Unchanged, 0, ""},
           {"   , 5", FreeIntegerStatus::Unchanged, 0, ""},
           {"/", FreeIntegerStatus::Unchanged, 0, ""},
           {"  / 5", FreeIntegerStatus::Unchanged, 0, ""},
           // An all-blank text, and a first value that is no integer, fail.
           {"", FreeIntegerStatus::Blank, 0, ""},
           {"     ", FreeIntegerStatus::Blank, 0, ""},
           {"4x 5", FreeIntegerStatus::Invalid, 0, "4x"},
           {"4.5", FreeIntegerStatus::Invalid, 0, "4.5"},
           {"+", FreeIntegerStatus::Invalid, 0, "+"},
           {"-,3", FreeIntegerStatus::Invalid, 0, "-"},
           {"\t7", FreeIntegerStatus::Invalid, 0, "\t7"},
           {"2147483648", FreeIntegerStatus::OutOfRange, 0, "2147483648"},
       }) {
    const FreeInteger result = readFreeInteger(c.text);
    EXPECT_EQ(result.status, c.status) << '[' << c.text << ']';
    EXPECT_EQ(result.text, c.firstValue) << '[' << c.text << ']';
    if (c.status == FreeIntegerStatus::Read) {
      EXPECT_EQ(result.value, c.value) << '[' << c.text << ']';
    }
  }
}

} // namespace
} // namespace zk
