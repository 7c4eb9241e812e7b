#include "output/section/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zk {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct TextCase {
  std::string bytes;
  std::string text;
};

TEST(XmlText, EscapesMarkupAndReplacesWhatIsNoXmlCharacter) {
  const TextCase cases[] = {
      {"ZOTREMA model crust1", "ZOTREMA model crust1"},
      {R"(a & b <c> "d" 'e')", "a &amp; b &lt;c&gt; &quot;d&quot; 'e'"},
      {"]]>", "]]&gt;"},
      {"\x01\t\n\r\x1f", kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
      {"\x7f", "\x7f"},
      // Well-formed UTF-8 of two, three and four bytes passes unchanged.
      {"\xC2\xB0 \xE2\x82\xAC \xF0\x9F\x8C\x8D \xEF\xBF\xBD",
       "\xC2\xB0 \xE2\x82\xAC \xF0\x9F\x8C\x8D \xEF\xBF\xBD"},
      // Stray continuation bytes and leads that never begin a sequence.
      {"\x80\xBF\xC0\xC1\xF5\xFF", std::string() + kReplacement + kReplacement + kReplacement +
                                       kReplacement + kReplacement + kReplacement},
      // A sequence cut off, at the end and before an ASCII byte.
      {"x\xE2\x82", "x" + kReplacement + kReplacement},
      {"\xE2\x82"
       "a",
       kReplacement + kReplacement + "a"},
      // Overlong forms, surrogates, U+FFFE and U+FFFF, beyond U+10FFFF.
      {"\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
      {"\xF0\x8F\xBF\xBF", kReplacement + kReplacement + kReplacement + kReplacement},
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", std::string() + kReplacement + kReplacement + kReplacement +
                                       kReplacement + kReplacement + kReplacement},
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      // The last characters of the planes that are allowed.
      {"\xED\x9F\xBF\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xF4\x8F\xBF\xBF"},
      {std::string("a\0b", 3), "a" + kReplacement + "b"},
  };
  for (const TextCase &c : cases)
    EXPECT_EQ(xmlText(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

} // namespace
} // namespace zk
