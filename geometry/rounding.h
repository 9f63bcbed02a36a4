// Rounding shared by all geometry code: positions round to the nearest integer
// with ties to even, and float-to-integer conversions never invoke undefined
// behaviour on values out of range (they saturate, NaN gives 0).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Saturating conversion of an already integral value.
inline int64_t SaturateToInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Nearest integer, ties to even (the default floating-point rounding mode).
inline int64_t Round(double v) { return SaturateToInt64(std::nearbyint(v)); }
// Toward zero.
inline int64_t Trunc(double v) { return SaturateToInt64(std::trunc(v)); }
inline int64_t Ceil(double v) { return SaturateToInt64(std::ceil(v)); }
inline int64_t Floor(double v) { return SaturateToInt64(std::floor(v)); }

// Coordinates are 32-bit; results outside that range wrap like the integer
// arithmetic they stand in for.
inline int32_t RoundToInt32(double v) { return static_cast<int32_t>(Round(v)); }
inline int32_t TruncToInt32(double v) { return static_cast<int32_t>(Trunc(v)); }
