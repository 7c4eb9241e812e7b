// The kernel sets the tests compare with the portable one: every set this
// build holds but the portable one, those this processor lacks left out and
// named once on standard output.
#pragma once

#include "kernels/dispatch.h"

#include <cstdio>
#include <vector>

namespace zk {

inline const std::vector<const KernelSet *> &vectorKernelSets() {
  static const std::vector<const KernelSet *> sets = [] {
    std::vector<const KernelSet *> offered;
    for (const KernelSet &set : kernelSets()) {
      if (&set == &portableKernels())
        continue;
      if (runsHere(set))
        offered.push_back(&set);
      else
        std::printf("skipped: this processor lacks the %s kernels\n", set.name);
    }
    return offered;
  }();
  return sets;
}

// The vector sets, then the portable one.
inline std::vector<const KernelSet *> everyKernelSet() {
  std::vector<const KernelSet *> sets = vectorKernelSets();
  sets.push_back(&portableKernels());
  return sets;
}

} // namespace zk
