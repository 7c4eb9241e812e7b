#include "output/written_names.h"

#include <gtest/gtest.h>

#include <memory>

namespace zk {
namespace {

// The name of file `i`: distinct for every i below 3 × 10^7.
TraceFileName nameNumber(int i) {
  return makeTraceFileName(20000 + i / 3 / 1000 % 10000, 2000 + i / 3 % 1000, "enz"[i % 3]);
}

// Every name a full run can write is found once written and not before; a
// name recorded again is not stored twice; names never written, ten for each
// slot (so that every search passes names of other slots), are not found;
// beyond the capacity nothing more is remembered.
TEST(WrittenNames, FindsEveryNameOfAFullRunAndNoOther) {
  const auto written = std::make_unique<WrittenNames>();
  for (int i = 0; i < kMaxTraceFiles; ++i) {
    ASSERT_FALSE(wasWrittenBefore(*written, nameNumber(i))) << i;
    recordWrittenName(*written, nameNumber(i));
    recordWrittenName(*written, nameNumber(i));
    ASSERT_TRUE(wasWrittenBefore(*written, nameNumber(i))) << i;
  }
  EXPECT_EQ(written->count, kMaxTraceFiles);
  for (int i = 0; i < kMaxTraceFiles; ++i)
    ASSERT_TRUE(wasWrittenBefore(*written, nameNumber(i))) << i;
  for (int i = kMaxTraceFiles; i < 10 * kWrittenNameSlots; ++i)
    ASSERT_FALSE(wasWrittenBefore(*written, nameNumber(i))) << i;
  recordWrittenName(*written, nameNumber(kMaxTraceFiles));
  EXPECT_EQ(written->count, kMaxTraceFiles);
  EXPECT_FALSE(wasWrittenBefore(*written, nameNumber(kMaxTraceFiles)));
}

} // namespace
} // namespace zk
