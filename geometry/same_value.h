// Equality of floating-point values within the run-time library's tolerance,
// as angle and value comparisons of the geometry code use it.
#pragma once

#include <algorithm>
#include <cmath>

// |a - b| <= max(1e-12 * min(|a|, |b|), 1e-12).
inline bool SameDouble(double a, double b) {
  const double tolerance = std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
  return std::fabs(a - b) <= tolerance;
}
