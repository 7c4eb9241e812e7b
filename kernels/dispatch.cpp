#include "kernels/dispatch.h"

#include "format/message_text.h"
#include "kernels/portable/portable_kernels.h"

#if ZK_X86_64_KERNELS
#include "kernels/avx2/avx2_kernels.h"
#include "kernels/avx512/avx512_kernels.h"
#endif

#include <array>
#include <cstdlib>
#include <string_view>

namespace zk {
namespace {

#if ZK_X86_64_KERNELS
// `set` with each empty entry taken from `lower`; only the x86-64 list has
// sets above the portable one.
KernelSet filledFrom(KernelSet set, const KernelSet &lower) {
  if (set.readUsualLines == nullptr)
    set.readUsualLines = lower.readUsualLines;
  if (set.writeExponentLines == nullptr)
    set.writeExponentLines = lower.writeExponentLines;
  if (set.combineAndRotate == nullptr)
    set.combineAndRotate = lower.combineAndRotate;
  if (set.prepareColumn == nullptr)
    set.prepareColumn = lower.prepareColumn;
  if (set.decimateToColumns == nullptr)
    set.decimateToColumns = lower.decimateToColumns;
  if (set.placePathPoints == nullptr)
    set.placePathPoints = lower.placePathPoints;
  return set;
}
#endif

// The one ordered list: best first, the portable set always last. Built on
// first use, not at namespace scope: a function's address is no constant
// where the sanitizers check pointers, and no other file's initialiser may
// find the list empty. The tests check that every entry is filled.
std::span<const KernelSet> orderedKernelSets() {
#if ZK_X86_64_KERNELS
  static const KernelSet avx2Set = filledFrom(avx2::kKernels, portable::kKernels);
  static const std::array sets = {filledFrom(avx512::kKernels, avx2Set), avx2Set,
                                  portable::kKernels};
#else
  static const std::array sets = {portable::kKernels};
#endif
  return sets;
}

std::uint32_t readProcessorFeatures() {
  std::uint32_t features = 0;
#if ZK_X86_64_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"))
    features |= kFeatureAvx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi"))
    features |= kFeatureAvx512;
#endif
  return features;
}

// Every target's name, built here or not, best first.
constexpr const char *kTargetNames[] = {"avx512", "avx2", "portable"};

std::string targetNames() {
  std::string names;
  for (const char *name : kTargetNames)
    names += std::string(names.empty() ? "" : ", ") + name;
  return names;
}

bool runsWith(const KernelSet &set, std::uint32_t features) {
  return (set.features & ~features) == 0;
}

} // namespace

std::span<const KernelSet> kernelSets() {
  return orderedKernelSets();
}

const KernelSet &portableKernels() {
  return orderedKernelSets().back();
}

std::uint32_t processorFeatures() {
  static const std::uint32_t features = readProcessorFeatures();
  return features;
}

bool runsHere(const KernelSet &set) {
  return runsWith(set, processorFeatures());
}

const KernelSet *chooseKernels(const char *forced, std::uint32_t features, std::string &failure) {
  if (forced == nullptr || *forced == '\0') {
    for (const KernelSet &set : orderedKernelSets())
      if (runsWith(set, features))
        return &set;
    return &portableKernels();
  }
  const std::string_view name = forced;
  const std::string named =
      "environment variable " + std::string(kVectorPathVariable) + " " + quoted(name);
  for (const KernelSet &set : orderedKernelSets())
    if (name == set.name && runsWith(set, features))
      return &set;
  for (const char *target : kTargetNames)
    if (name == target) {
      failure = named + ": this processor lacks the " + target + " kernels";
      return nullptr;
    }
  failure = named + ": no such kernel set (" + targetNames() + ")";
  return nullptr;
}

const KernelSet &activeKernels() {
  static const KernelSet *const chosen = [] {
    std::string failure;
    const KernelSet *set =
        chooseKernels(std::getenv(kVectorPathVariable), processorFeatures(), failure);
    return set != nullptr ? set : chooseKernels(nullptr, processorFeatures(), failure);
  }();
  return *chosen;
}

} // namespace zk
