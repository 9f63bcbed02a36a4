// A circle with an integer centre and radius.
#pragma once

#include <vector>

#include "geometry/box.h"

struct TCircle {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Radius = 0;

  static TCircle Create(int32_t X, int32_t Y, int32_t Radius) { return {X, Y, Radius}; }

  TPoint Center() const { return {X, Y}; }
  TBox Bounds() const { return {X - Radius, Y - Radius, X + Radius, Y + Radius}; }
  double Circumference() const;
  double Area() const;
  // The rim counts as inside.
  bool Contains(TPoint P) const;
  // The rim point at an angle clockwise from straight up.
  TPoint PointAtDegrees(double Degrees) const;
  TCircle Expand(int32_t Amount) const { return {X, Y, Radius + Amount}; }
  TCircle Offset(TPoint P) const { return {X + P.X, Y + P.Y, Radius}; }
  // Uniform over the disc.
  TPoint RandomPoint() const;
  // Crowded toward the centre.
  TPoint RandomPointCenter() const;

  friend bool operator==(const TCircle&, const TCircle&) = default;
};

using TCircleArray = std::vector<TCircle>;
