// A four-cornered shape such as a rotated rectangle, corners in order round
// the shape.
#pragma once

#include <vector>

#include "geometry/box.h"

struct TQuad {
  TPoint Top, Right, Bottom, Left;

  // PointInTriangle of (Top, Bottom, Right) or of (Top, Left, Bottom).
  bool Contains(TPoint P) const;
  TBox Bounds() const;
  // Rounded lengths of the sides Left-Bottom and Left-Top.
  int32_t ShortSideLen() const;
  int32_t LongSideLen() const;
  // The corner with the least Y (then least X) first, cyclic order kept.
  TQuad Normalize() const;
  // Turned about the integer mean of its corners, then normalised.
  TQuad Rotate(double Angle) const;
  // Grown outwards; the corners come back shifted by one (the new Top is the
  // moved Right corner) and are not normalised.
  TQuad Expand(int32_t Amount) const;
  // Nearest point on Top-Left, Left-Bottom, Bottom-Right, Right-Top; ties keep
  // the earlier edge.
  TPoint NearestEdge(TPoint P) const;
  // Random points inside, treating the quad as a rotated rectangle.
  TPoint RandomPoint() const;
  TPoint RandomPointCenter() const;
  // The integer mean of the corners, truncating toward zero.
  TPoint Mean() const;

  friend bool operator==(const TQuad&, const TQuad&) = default;
};

using TQuadArray = std::vector<TQuad>;

TPointArray Means(const TQuadArray& Quads);
TQuadArray Offset(const TQuadArray& Quads, TPoint P);
TQuadArray Expand(const TQuadArray& Quads, int32_t SizeMod);
int32_t ContainsPoint(const TQuadArray& Quads, TPoint P);
TQuadArray SortFrom(const TQuadArray& Quads, TPoint From);
TQuadArray SortByShortSide(const TQuadArray& Quads, bool LowToHigh = true);
TQuadArray SortByLongSide(const TQuadArray& Quads, bool LowToHigh = true);
TQuadArray SortByArea(const TQuadArray& Quads, bool LowToHigh = true);
