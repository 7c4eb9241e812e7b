/*
 * Parses format strings and checks the resulting items, the unquoted text and the refusal of bad
 * input.
 */
#include "format/layout.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

TEST(Layout, ExpandsGroupsAndKeepsDescriptorRepeats) {
  Layout layout;
  ASSERT_TRUE(parseLayout("(1x,f8.4,6(1x,e10.4))", layout));
  // 1x and f8.4 give two items, the group's pair six times gives twelve: 2 + 12 = 14.
  ASSERT_EQ(layout.count, 14);
  EXPECT_EQ(layout.items[0].kind, DescriptorKind::Skip);
  EXPECT_EQ(layout.items[1].kind, DescriptorKind::Fixed);
  EXPECT_EQ(layout.items[1].width, 8);
  EXPECT_EQ(layout.items[1].decimals, 4);
  EXPECT_EQ(layout.items[13].kind, DescriptorKind::Exponent);
  ASSERT_TRUE(parseLayout("(5e10.4)", layout));
  // The 5 repeats a descriptor, not a group, so one item carries it; the earlier 14 are gone.
  ASSERT_EQ(layout.count, 1);
  EXPECT_EQ(layout.items[0].repeat, 5);
}

TEST(Layout, KeepsQuotedTextWithDoubledQuotes) {
  Layout layout;
  ASSERT_TRUE(parseLayout("('0,',i3,'it''s',\"x\")", layout));
  ASSERT_EQ(layout.count, 4);
  EXPECT_EQ(descriptorText(layout, layout.items[0]), "0,");
  EXPECT_EQ(descriptorText(layout, layout.items[2]), "it's");
  EXPECT_EQ(descriptorText(layout, layout.items[3]), "x");
}

TEST(Layout, RefusesMalformedOrOversizedLayouts) {
  // "(999(999(i9)))" is balanced but would expand to 998001 items.
  for (const char *bad : {"", "1x", "(", "(1x", "(i)", "(f8)", "(e10.0)", "(q5)", "(0x)", "(i5,)",
                          "('open)", "(2000x)", "(999(999(i9)))", "(i5) junk"}) {
    Layout layout;
    EXPECT_FALSE(parseLayout(bad, layout)) << bad;
  }
}

} // namespace
} // namespace zk
