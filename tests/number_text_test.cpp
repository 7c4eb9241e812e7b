// Numbers as text for pictures and captions.

#include "format/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zk {
namespace {

TEST(NumberText, ACoordinateHasAtMostTwoDecimalsAndNoMinusZero) {
  struct Case {
    double value;
    const char *text;
  };
  // -0.004 rounds to zero and must lose its sign as well. The double nearest 0.005 lies just above
  // the tie and so gives 0.01. From 1e12 on the exponent form takes over, and values that are not
  // finite become 0.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {-0.004, "0"},
      {12.5, "12.5"},
      {100.0, "100"},
      {-3.14159, "-3.14"},
      {0.005, "0.01"},
      {999999999999.0, "999999999999"},
      {1e12, "1e+12"},
      {-2.5e15, "-2.5e+15"},
      {std::numeric_limits<double>::infinity(), "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(std::string_view(coordinateText(c.value))), c.text) << c.value;
}

TEST(NumberText, IntegersFloatsAndGeneralNumbers) {
  // The least 64-bit integer is written as a difference because 9223372036854775808 alone fits no
  // signed 64-bit type.
  EXPECT_EQ(std::string_view(integerText(-9223372036854775807 - 1)), "-9223372036854775808");
  // The shortest digits that identify the float, not those of 0.1f widened to double.
  EXPECT_EQ(std::string_view(shortestText(0.1f)), "0.1");
  EXPECT_EQ(std::string_view(shortestText(-0.0f)), "0") << "never -0";
  EXPECT_EQ(std::string_view(shortestText(-0.0)), "0") << "never -0";
  EXPECT_EQ(std::string_view(shortestText(-std::numeric_limits<float>::max())), "-3.4028235e+38");
  // The second argument counts significant digits, not decimals.
  EXPECT_EQ(std::string_view(generalText(123456.5, 7)), "123456.5");
  EXPECT_EQ(std::string_view(generalText(123456.5, 3)), "1.23e+05");
  EXPECT_EQ(std::string_view(generalText(-std::numeric_limits<double>::max(), 17)),
            "-1.7976931348623157e+308");
}

} // namespace
} // namespace zk
