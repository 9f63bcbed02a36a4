// A pixel position. X grows to the right, Y downwards.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base.h"
#include "core/containers.h"
#include "geometry/rounding.h"

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;

  // The point moved by a random offset in [Min, Max] on each axis (X drawn first).
  TPoint Random(int32_t Min, int32_t Max) const;
  TPoint Random(int32_t Value) const { return Random(-Value, Value); }

  // Turned about Center; a positive angle turns clockwise on the screen.
  TPoint Rotate(double Radians, TPoint Center) const;
  TPoint Rotate(double Radians, double CX, double CY) const;
  // Direction from this point to Other in degrees [0, 360): 0 straight below,
  // growing clockwise.
  double AngleBetween(TPoint Other) const;

  friend bool operator==(TPoint, TPoint) = default;
};

using TPointArray = std::vector<TPoint>;
using T2DPointArray = std::vector<TPointArray>;

inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }

// Row-major order: Y first, then X taken as unsigned, so a negative X sorts
// after every X >= 0 on the same row.
inline uint64_t PointOrderKey(TPoint p) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(p.Y) ^ 0x80000000u) << 32) | static_cast<uint32_t>(p.X);
}
inline bool operator<(TPoint l, TPoint r) { return PointOrderKey(l) < PointOrderKey(r); }
inline bool operator>(TPoint l, TPoint r) { return PointOrderKey(l) > PointOrderKey(r); }

// Coordinate arithmetic wraps in 32 bits.
inline TPoint operator+(TPoint l, TPoint r) {
  return {static_cast<int32_t>(static_cast<uint32_t>(l.X) + static_cast<uint32_t>(r.X)),
          static_cast<int32_t>(static_cast<uint32_t>(l.Y) + static_cast<uint32_t>(r.Y))};
}
inline TPoint operator-(TPoint l, TPoint r) {
  return {static_cast<int32_t>(static_cast<uint32_t>(l.X) - static_cast<uint32_t>(r.X)),
          static_cast<int32_t>(static_cast<uint32_t>(l.Y) - static_cast<uint32_t>(r.Y))};
}
inline TPoint& operator+=(TPoint& l, TPoint r) { return l = l + r; }
inline TPoint& operator-=(TPoint& l, TPoint r) { return l = l - r; }

inline TPoint operator*(TPoint l, double r) { return {RoundToInt32(l.X * r), RoundToInt32(l.Y * r)}; }
inline TPoint& operator*=(TPoint& l, double r) { return l = l * r; }

// Script "div": truncating toward zero.
inline TPoint operator/(TPoint l, int32_t n) {
  if (n == 0) RaiseTavikException("TPoint div: Division by zero");
  return {static_cast<int32_t>(int64_t{l.X} / n), static_cast<int32_t>(int64_t{l.Y} / n)};
}

// Hash-map key defaults: (X * 31) xor Y over the 32-bit coordinates.
template <>
struct TDictionaryKey<TPoint> {
  static uint32_t Hash(const TPoint& p) { return HashInt64Key(static_cast<uint32_t>(p.X), static_cast<uint32_t>(p.Y)); }
  static bool Equal(const TPoint& a, const TPoint& b) { return a == b; }
};
