/*
 * Pins down the text of numbers in columns of fixed width, in exponent form, in fixed form and as
 * integers, down to the blanks, signs and asterisks. The tables of real numbers go through
 * expectWritten, which has each case written into a buffer of exactly the field's width and
 * compares the whole of it; integers have a loop of their own. A value that does not fit fills its
 * field with asterisks. The last test has no table: it steps through the float range and compares
 * the same writers with exactMantissa and snprintf.
 */
#include "format/number_fields.h"
#include "support/exact_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace zk {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kLargest = std::numeric_limits<float>::max();
// 2^-149, about 1.4013e-45, the least float above zero.
constexpr float kSmallestSubnormal = 0x1p-149f;

// Selects the writer in written(): E for the exponent form, F for the fixed one.
enum class Edit { E, F };

struct RealCase {
  float value;
  Edit edit;
  int width;
  // Digits after the point. In the exponent form these are all the significant digits, since the
  // mantissa starts behind "0.".
  int decimals;
  std::string_view expected;
};

// The field as written; a '?' left over would be a column the writer skipped.
std::string written(const RealCase &c) {
  // The writers get only a pointer and the width, so the buffer must have its full size before the
  // call.
  std::string field(static_cast<std::size_t>(c.width), '?');
  if (c.edit == Edit::E)
    writeExponentField(c.value, c.width, c.decimals, field.data());
  else
    writeFixedField(c.value, c.width, c.decimals, field.data());
  return field;
}

// EXPECT rather than ASSERT, so one wrong case does not hide the rest of its table. A failure
// names the case in the form "e10.4 of 12.34".
void expectWritten(std::initializer_list<RealCase> cases) {
  for (const RealCase &c : cases)
    EXPECT_EQ(written(c), c.expected)
        << (c.edit == Edit::E ? 'e' : 'f') << c.width << '.' << c.decimals << " of " << c.value;
}

TEST(ExponentField, MantissaBetweenOneTenthAndOne) {
  // The exponent is chosen so that the first digit after the point is not zero: 12.34 is 0.1234 ×
  // 10^2. Without a sign the full form takes decimals + 6 columns, here 10; wider fields are
  // padded on the left.
  expectWritten({
      {12.34f, Edit::E, 10, 4, "0.1234E+02"},
      {1.0f, Edit::E, 10, 4, "0.1000E+01"},
      {0.1f, Edit::E, 10, 4, "0.1000E+00"},
      {0.09999f, Edit::E, 10, 4, "0.9999E-01"},
      {1234567.0f, Edit::E, 12, 5, " 0.12346E+07"},
      {1.0f / 3.0f, Edit::E, 16, 9, " 0.333333343E+00"},
      {1.0f / 3.0f, Edit::E, 14, 2, "      0.33E+00"},
      {1e10f, Edit::E, 8, 1, " 0.1E+11"},
  });
}

TEST(ExponentField, NegativeValuesDropTheLeadingZeroWhenTheFieldIsFull) {
  // With 4 decimals, "-0.1234E+02" needs 11 columns. At 10 the zero before the point goes, and at
  // 9 even "-.1000E+01" is too long, so asterisks appear. A positive value still fits in 9.
  expectWritten({
      {-12.34f, Edit::E, 10, 4, "-.1234E+02"},
      {-12.34f, Edit::E, 11, 4, "-0.1234E+02"},
      {-1.0f, Edit::E, 9, 2, "-0.10E+01"},
      {1.0f, Edit::E, 9, 4, ".1000E+01"},
      {-1.0f, Edit::E, 9, 4, "*********"},
      {-1.0f, Edit::E, 8, 1, "-0.1E+01"},
  });
}

TEST(ExponentField, RoundingCarriesIntoTheExponent) {
  // The exact binary value decides, not the decimal typed here: 0.99995 would be a tie that rounds
  // up, but the float lies just below it and keeps its nines. When all digits carry, the exponent
  // goes up by one: 0.99999E-10 to two digits is 1.00E-10, written 0.10E-09.
  expectWritten({
      {9.9995f, Edit::E, 10, 4, "0.1000E+02"}, // 9.99950027…
      {9.9994f, Edit::E, 10, 4, "0.9999E+01"},
      {0.99995f, Edit::E, 10, 4, "0.9999E+00"}, // 0.99994999…
      {0.99999994f, Edit::E, 10, 4, "0.1000E+01"},
      {-9.9995f, Edit::E, 10, 4, "-.1000E+02"},
      {9.5f, Edit::E, 9, 1, "  0.1E+02"},
      {9.9999e-11f, Edit::E, 10, 2, "  0.10E-09"},
  });
}

// Values exactly representable with a 5 just past the last digit written.
TEST(ExponentField, ExactTiesRoundToEven) {
  // 12345 is 0.1234|5, where the even 4 stays; 12355 is 0.1235|5, where the odd 5 goes up to 6.
  expectWritten({
      {12345.0f, Edit::E, 10, 4, "0.1234E+05"},
      {12355.0f, Edit::E, 10, 4, "0.1236E+05"},
      {1234.5f, Edit::E, 10, 4, "0.1234E+04"},
      {1235.5f, Edit::E, 10, 4, "0.1236E+04"},
      {-12345.0f, Edit::E, 10, 4, "-.1234E+05"},
      {0.0078125f, Edit::E, 10, 4, "0.7812E-02"},
      {99999.5f, Edit::E, 12, 5, " 0.10000E+06"}, // a tie that carries
      {99999.5f, Edit::E, 10, 4, "0.1000E+06"},
      {0.25f, Edit::E, 8, 1, " 0.2E+00"},
      {0.75f, Edit::E, 8, 1, " 0.8E+00"},
  });
}

TEST(ExponentField, ZeroAndTheEndsOfTheRange) {
  // Zero has no first nonzero digit and gets the exponent +00, while minus zero keeps its sign and
  // so loses its leading zero at width 10. The 30-decimal case asks for the true digits of 2^-149,
  // not for zeros once a float's precision is used up.
  expectWritten({
      {0.0f, Edit::E, 10, 4, "0.0000E+00"},
      {-0.0f, Edit::E, 10, 4, "-.0000E+00"},
      {0.0f, Edit::E, 12, 5, " 0.00000E+00"},
      {kSmallestSubnormal, Edit::E, 10, 4, "0.1401E-44"},
      {-kSmallestSubnormal, Edit::E, 10, 4, "-.1401E-44"},
      {0x1p-126f, Edit::E, 10, 4, "0.1175E-37"},
      {kLargest, Edit::E, 10, 4, "0.3403E+39"},
      {-kLargest, Edit::E, 12, 5, "-0.34028E+39"},
      {kSmallestSubnormal, Edit::E, 36, 30, "0.140129846432481707092372958329E-44"},
  });
}

TEST(FixedField, DecimalsAndTheOptionalZero) {
  // The point stays even without decimals, as in "3.". The zero before it goes only when the field
  // is full: 0.5 with three decimals is ".500" in 4 columns, but -0.5 needs 5 for "-.500".
  expectWritten({
      {0.01f, Edit::F, 10, 6, "  0.010000"},
      {-0.01f, Edit::F, 10, 6, " -0.010000"},
      {1.5f, Edit::F, 8, 4, "  1.5000"},
      {-1234.5677f, Edit::F, 10, 4, "-1234.5677"},
      {0.5f, Edit::F, 3, 1, "0.5"},
      {-0.5f, Edit::F, 3, 1, "-.5"},
      {0.5f, Edit::F, 4, 3, ".500"},
      {-0.5f, Edit::F, 5, 3, "-.500"},
      {-0.5f, Edit::F, 4, 3, "****"},
      {3.0f, Edit::F, 6, 0, "    3."},
      {0.4f, Edit::F, 2, 0, "0."},
      {-0.4f, Edit::F, 3, 0, "-0."},
  });
}

TEST(FixedField, RoundingTiesAndCarries) {
  // Whether a value fits is known only after rounding: 9.9996 has one digit before the point, but
  // to three decimals it becomes 10.000, which is 6 columns and too long for 5.
  expectWritten({
      {0.0078125f, Edit::F, 10, 6, "  0.007812"}, // 2^-7: a tie, to even
      {0.0234375f, Edit::F, 10, 6, "  0.023438"},
      {0.25f, Edit::F, 5, 1, "  0.2"},
      {0.75f, Edit::F, 5, 1, "  0.8"},
      {-0.25f, Edit::F, 5, 1, " -0.2"},
      {2.5f, Edit::F, 5, 0, "   2."},
      {3.5f, Edit::F, 5, 0, "   4."},
      {0.03125f, Edit::F, 8, 4, "  0.0312"},
      {0.09375f, Edit::F, 8, 4, "  0.0938"},
      {9.95f, Edit::F, 5, 1, "  9.9"}, // 9.94999980…
      {99.96f, Edit::F, 5, 1, "100.0"},
      {0.99999994f, Edit::F, 10, 6, "  1.000000"},
      {999.99994f, Edit::F, 10, 6, "999.999939"},
      {9.9994f, Edit::F, 5, 3, "9.999"},
      {9.9996f, Edit::F, 5, 3, "*****"},
      {99.9999f, Edit::F, 6, 3, "******"}, // 99.99990081…: the carry widens it
  });
}

TEST(FixedField, ZeroTinyAndTooWide) {
  // A negative value that rounds to zero keeps its minus sign. The largest float has 39 digits
  // before the point, so with the point it just fills 40 columns.
  expectWritten({
      {0.0f, Edit::F, 10, 6, "  0.000000"},
      {-0.0f, Edit::F, 10, 6, " -0.000000"},
      {-1e-7f, Edit::F, 10, 6, " -0.000000"},
      {kSmallestSubnormal, Edit::F, 10, 6, "  0.000000"},
      {5e-7f, Edit::F, 10, 6, "  0.000000"}, // 4.99999998…e-7
      {999.5f, Edit::F, 10, 6, "999.500000"},
      {-999.5f, Edit::F, 10, 6, "**********"},
      {1000.0f, Edit::F, 10, 6, "**********"},
      {999.96f, Edit::F, 5, 1, "*****"},
      {kLargest, Edit::F, 10, 6, "**********"},
      {kLargest, Edit::F, 40, 0, "340282346638528859811704183484516925440."},
  });
}

TEST(NonFiniteField, SpelledOutRightJustifiedOrAsterisks) {
  for (Edit edit : {Edit::E, Edit::F}) {
    // Infinity is spelled out from 9 columns on for either sign, so at 8 even the positive one is
    // "Inf". NaN never shows a sign. The number of decimals plays no part.
    expectWritten({
        {kNaN, edit, 10, 4, "       NaN"},
        {-kNaN, edit, 10, 4, "       NaN"},
        {kNaN, edit, 3, 1, "NaN"},
        {kNaN, edit, 2, 1, "**"},
        {kInfinity, edit, 10, 4, "  Infinity"},
        {-kInfinity, edit, 10, 4, " -Infinity"},
        {kInfinity, edit, 9, 1, " Infinity"},
        {-kInfinity, edit, 9, 1, "-Infinity"},
        {kInfinity, edit, 8, 1, "     Inf"},
        {-kInfinity, edit, 8, 1, "    -Inf"},
        {kInfinity, edit, 3, 1, "Inf"},
        {-kInfinity, edit, 4, 1, "-Inf"},
        {-kInfinity, edit, 3, 1, "***"},
        {kInfinity, edit, 2, 1, "**"},
    });
  }
}

TEST(IntegerField, RightJustifiedOrAsterisks) {
  struct IntegerCase {
    std::int64_t value;
    int width;
    std::string_view expected;
  };
  // The minus sign takes a column, so 999 fits in 3 and -100 does not. The last value is the least
  // 64-bit integer, whose magnitude no std::int64_t can hold.
  for (const IntegerCase &c : std::initializer_list<IntegerCase>{
           {42, 5, "   42"},
           {0, 1, "0"},
           {0, 3, "  0"},
           {-1234, 5, "-1234"},
           {12345, 5, "12345"},
           {-12345, 5, "*****"},
           {999, 3, "999"},
           {1000, 3, "***"},
           {-99, 3, "-99"},
           {-100, 3, "***"},
           {-2147483648, 11, "-2147483648"},
           {-2147483648, 10, "**********"},
           {std::numeric_limits<std::int64_t>::min(), 20, "-9223372036854775808"},
       }) {
    std::string field(static_cast<std::size_t>(c.width), '?');
    writeIntegerField(c.value, c.width, field.data());
    EXPECT_EQ(field, c.expected) << 'i' << c.width << " of " << c.value;
  }
}

// The digits and exponent of our field "[-][0].ddddE±xx".
ExactMantissa fromField(const std::string &field) {
  // Starting from the point skips the sign and the optional zero: "-.1234E+02" gives "1234" and 2.
  // The field must hold a finite number, as asterisks have neither point nor E.
  const std::size_t point = field.find('.');
  const std::size_t mark = field.find('E');
  return {field.substr(point + 1, mark - point - 1), std::stoi(field.substr(mark + 1))};
}

// Our digits come from std::to_chars; the C library's printf rounds the same
// exact binary values independently. Every 9973rd float of either sign.
TEST(NumberFields, DigitsMatchTheCLibraryAcrossTheFloatRange) {
  // The bit patterns below 0x7f800000, which is infinity, are the finite floats from zero upwards
  // in rising order, so the steps pass through the subnormals and every exponent.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 9973) {
    for (float value : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
      // Only bits 0 get here, as zero and minus zero; the tables above cover both.
      if (value == 0.0f)
        continue;
      for (int decimals : {4, 9}) {
        // Sign, zero, point, E, the exponent's sign and its two digits make 7, so no value turns
        // into asterisks.
        const std::string field = written({value, Edit::E, decimals + 7, decimals, ""});
        const ExactMantissa ours = fromField(field);
        const ExactMantissa reference = exactMantissa(value, decimals);
        ASSERT_EQ(ours.digits, reference.digits) << value << " in " << field;
        ASSERT_EQ(ours.exponent, reference.exponent) << value << " in " << field;
      }
      // Room for the longest text, 47 characters: a sign, 39 digits, the point and 6 decimals.
      char fixed[64];
      const int length = std::snprintf(fixed, sizeof fixed, "%10.6f", static_cast<double>(value));
      // printf widens a field that is too narrow, so a length above 10 stands for asterisks here.
      const std::string expected = length > 10 ? std::string(10, '*') : std::string(fixed);
      ASSERT_EQ(written({value, Edit::F, 10, 6, ""}), expected) << value;
    }
  }
}

} // namespace
} // namespace zk
