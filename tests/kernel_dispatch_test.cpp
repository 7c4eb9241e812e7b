// The kernel sets' one list and the choice among them: by the processor's
// features, or forced by ZK_VECTOR_PATH.
#include "kernels/dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace zk {
namespace {

// A kernel called from this file's static initialiser, before main and in
// no particular order with the other files' initialisers: the choice is made
// on that first use, so the call finds a kernel.
std::size_t linesReadAtStart() {
  const std::string line =
      "   0.0100 0.4356E-01 0.2370E-01 -.3368E-01 -.5031E-02 0.2659E-01 -.1848E-01\n";
  float time = 0.0f;
  float amplitudes[6] = {};
  std::size_t length = 0;
  return activeKernels().readUsualLines(line, 1, &time, amplitudes, length);
}
const std::size_t kLinesReadAtStart = linesReadAtStart();

TEST(KernelSets, ChosenOnFirstUseEvenFromAStaticInitialiser) {
  EXPECT_EQ(kLinesReadAtStart, 1u);
  EXPECT_TRUE(runsHere(activeKernels()));
}

// Best first: each set needs every feature the set after it needs, the
// portable one none; names unique; every entry filled, an empty slot of a
// target by a lower one's kernel.
TEST(KernelSets, OrderedBestFirstEveryEntryFilled) {
  const auto sets = kernelSets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(&sets.back(), &portableKernels());
  EXPECT_STREQ(portableKernels().name, "portable");
  EXPECT_EQ(portableKernels().features, 0u);
  EXPECT_TRUE(runsHere(portableKernels()));
  std::set<std::string> names;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const KernelSet &set = sets[i];
    SCOPED_TRACE(set.name);
    EXPECT_TRUE(names.insert(set.name).second);
    if (i + 1 < sets.size()) {
      EXPECT_EQ(sets[i + 1].features & ~set.features, 0u);
      EXPECT_NE(sets[i + 1].features, set.features);
    }
    EXPECT_NE(set.readUsualLines, nullptr);
    EXPECT_NE(set.writeExponentLines, nullptr);
    EXPECT_NE(set.combineAndRotate, nullptr);
    EXPECT_NE(set.prepareColumn, nullptr);
    EXPECT_NE(set.decimateToColumns, nullptr);
    EXPECT_NE(set.placePathPoints, nullptr);
  }
}

// The choice for each value of ZK_VECTOR_PATH and each processor: the set's
// name, or the one line that refuses the value. A set that this build lacks
// (another processor's) is refused as one the processor lacks.
TEST(KernelSets, ChoiceByTheVariableAndTheProcessor) {
  struct Case {
    const char *forced;
    std::uint32_t features;
    std::string chosen; // a name, or the failure
  };
  constexpr std::uint32_t kAll = kFeatureAvx2 | kFeatureAvx512;
  const std::string variable = "environment variable ZK_VECTOR_PATH ";
  const std::string unknown = ": no such kernel set (avx512, avx2, portable)";
  const bool x86 = kernelSets().size() > 1;
  const std::string best = x86 ? "avx512" : "portable";
  const std::string second = x86 ? "avx2" : "portable";
  const auto lacked = [&](const char *name) {
    return variable + "\"" + name + "\": this processor lacks the " + name + " kernels";
  };
  const Case cases[] = {
      {nullptr, kAll, best},
      {"", kAll, best},
      {nullptr, kFeatureAvx2, second},
      {nullptr, kFeatureAvx512, "portable"}, // AVX-512 without AVX2: no such processor
      {nullptr, 0, "portable"},
      {"portable", kAll, "portable"},
      {"portable", 0, "portable"},
      {"avx2", kAll, x86 ? "avx2" : lacked("avx2")},
      {"avx2", kFeatureAvx2, x86 ? "avx2" : lacked("avx2")},
      {"avx2", 0, lacked("avx2")},
      {"avx512", kAll, x86 ? "avx512" : lacked("avx512")},
      {"avx512", kFeatureAvx2, lacked("avx512")},
      {"avx512", kFeatureAvx512, lacked("avx512")},
      {"sse2", kAll, variable + "\"sse2\"" + unknown},
      {"AVX512", kAll, variable + "\"AVX512\"" + unknown},
      {"avx2 ", kAll, variable + "\"avx2 \"" + unknown},
      {"\x1b[1m", kAll, variable + "\"\\x1b[1m\"" + unknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.forced ? c.forced : "(unset)") + " with features " +
                 std::to_string(c.features));
    std::string failure;
    const KernelSet *set = chooseKernels(c.forced, c.features, failure);
    EXPECT_EQ(set != nullptr ? std::string(set->name) : failure, c.chosen);
    EXPECT_EQ(set == nullptr, !failure.empty());
  }
}

} // namespace
} // namespace zk
