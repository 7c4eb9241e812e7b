/*
 * Checks two writers of an int as decimal text against std::to_chars, and one of them also against
 * literals. The helpers turn the end pointer a writer returns into a string_view over the caller's
 * array, so a comparison covers both length and characters.
 */
#include "format/integer_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <climits>
#include <string_view>

namespace zk {
namespace {

std::string_view written(std::array<char, kLongestInteger> &room, int value) {
  return {room.data(), static_cast<std::size_t>(writeInteger(room.data(), value) - room.data())};
}

std::string_view reference(std::array<char, kLongestInteger> &room, int value) {
  return {room.data(),
          static_cast<std::size_t>(
              std::to_chars(room.data(), room.data() + room.size(), value).ptr - room.data())};
}

// Every value of each digit count's table branch, both signs, and the fallback past it.
TEST(IntegerText, MatchesToCharsForEverySmallValue) {
  // Two arrays, because both views still point into them when compared; with one, the second write
  // would replace the first text.
  std::array<char, kLongestInteger> ours{};
  std::array<char, kLongestInteger> theirs{};
  for (int value = -200000; value <= 200000; ++value)
    ASSERT_EQ(written(ours, value), reference(theirs, value)) << value;
}

TEST(IntegerText, WritesTheExtremesAndDigitCountBoundaries) {
  struct Case {
    int value;
    std::string_view expected;
  };
  // INT_MIN takes 11 characters, and its magnitude does not fit in an int, so plain negation would
  // overflow; -2147483647 can be negated.
  constexpr Case kCases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {-10, "-10"},
      {99, "99"},
      {100, "100"},
      {9999, "9999"},
      {10000, "10000"},
      {-9999, "-9999"},
      {-10000, "-10000"},
      {INT_MAX, "2147483647"},
      {INT_MIN, "-2147483648"},
      {-2147483647, "-2147483647"},
  };
  std::array<char, kLongestInteger> room{};
  for (const Case &c : kCases)
    EXPECT_EQ(written(room, c.value), c.expected) << c.value;
}

// The text as it is stored: its characters, whatever follows.
std::string_view shortWritten(std::array<char, 9> &room, int value) {
  // The pointer difference is the text length: -42 gives 3, and bytes past that are not compared.
  return {room.data(), static_cast<std::size_t>(
                           storeShortInteger(room.data(), shortInteger(value)) - room.data())};
}

TEST(IntegerText, ShortTextMatchesToCharsForEveryValueOfFourDigits) {
  std::array<char, 9> ours{};
  std::array<char, kLongestInteger> theirs{};
  for (int value = -9999; value <= 9999; ++value)
    ASSERT_EQ(shortWritten(ours, value), reference(theirs, value)) << value;
}

} // namespace
} // namespace zk
