// The floating-point environment the conversions rely on: every float and
// double operation rounded to its own precision, to nearest, and kept as
// written. Each header whose inline arithmetic depends on it includes this
// one, so that a translation unit built otherwise fails to compile rather
// than giving other digits.
#pragma once

#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0, "float and double operations must not be evaluated wider");

#ifdef __FAST_MATH__
#error "the conversions need exact IEEE arithmetic: build without -ffast-math"
#endif
