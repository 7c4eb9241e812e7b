// The kernel sets this build holds, best first and the portable one last,
// and the one the run uses: the best this processor offers, or the one
// ZK_VECTOR_PATH names. The processor's features are read on first use,
// never by a namespace-scope initialiser, so that any caller, a static
// initialiser of another file included, finds the choice made.
#pragma once

#include "kernels/kernel_set.h"

#include <cstdint>
#include <span>
#include <string>

namespace zk {

inline constexpr const char *kVectorPathVariable = "ZK_VECTOR_PATH";

// Every set built, best first, each with every entry filled (an entry a
// target has no kernel of its own for is the next lower target's).
std::span<const KernelSet> kernelSets();

// The portable set, the last of kernelSets().
const KernelSet &portableKernels();

// The ProcessorFeature bits of this processor, read on the first call.
std::uint32_t processorFeatures();

// Whether this processor offers the features `set` needs.
bool runsHere(const KernelSet &set);

// The set `forced` names (null or empty: none is named), or with none named
// the best set that runs with `features`; null with `failure`, one line
// naming ZK_VECTOR_PATH, when `forced` names no set, or one that `features`
// do not run (or that this build, for another processor, lacks).
const KernelSet *chooseKernels(const char *forced, std::uint32_t features, std::string &failure);

// The set chosen on first use by chooseKernels from ZK_VECTOR_PATH; where
// that refuses the value, the best that runs here (the converter refuses
// such a value before it starts).
const KernelSet &activeKernels();

} // namespace zk
