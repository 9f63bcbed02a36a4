// A triangle with integer corners.
#pragma once

#include <vector>

#include "geometry/circle.h"
#include "geometry/point.h"

struct TTriangle {
  TPoint A, B, C;

  static TTriangle Create(TPoint A, TPoint B, TPoint C) { return {A, B, C}; }

  // Edges and corners count as inside.
  bool Contains(TPoint P) const;
  // Nearest point on the edges A-B, B-C, C-A; ties keep the earlier edge.
  TPoint NearestEdge(TPoint P) const;
  // Grown outwards by Amount pixels whatever the winding. The corners come
  // back rotated by one: A of the result is the moved B.
  TTriangle Expand(int32_t Amount) const;
  // The circle through the three corners; (0, 0, 0) when they are collinear.
  TCircle Circumcircle() const;
  // Uniform over the triangle.
  TPoint RandomPoint() const;
  // Drawn toward the middle.
  TPoint RandomPointCenter() const;

  friend bool operator==(const TTriangle&, const TTriangle&) = default;
};

using TTriangleArray = std::vector<TTriangle>;
