// A polygon: vertices in order, closed implicitly (the last joins the first).
// It is a point array, so every point-array operation applies to it as well;
// its own methods are members so they do not collide with the point-array
// operations of the same name.
#pragma once

#include "geometry/box.h"
#include "geometry/triangle.h"

struct TPolygon : TPointArray {
  using TPointArray::TPointArray;
  TPolygon() = default;
  TPolygon(TPointArray Points) : TPointArray(std::move(Points)) {}

  TBox Bounds() const;
  TPoint Mean() const;
  // Shoelace area, whatever the orientation; 0 below three vertices.
  double Area() const;
  // Even-odd test.
  bool Contains(TPoint P) const;
  // Nearest point on the outline; (0, 0) for no vertices.
  TPoint NearestEdge(TPoint P) const;
  // Every corner turns the same way; collinear corners make it not convex.
  bool IsConvex() const;
  // The segment crosses no edge except at a shared end point. Whether the
  // segment lies inside is not looked at.
  bool ContainsLine(TPoint A1, TPoint A2) const;
  // Every edge moved sideways by Amount (outwards for clockwise vertices). The
  // result starts with the moved second vertex.
  TPolygon Expand(int32_t Amount) const;
  // Douglas-Peucker simplification.
  TPolygon DouglasPeucker(double Epsilon) const;
  // Two vertices furthest apart, by a rotating search meant for convex
  // polygons. A and B keep their values when every vertex is equal.
  void FurthestPoints(TPoint& A, TPoint& B) const;
  // Ear clipping in passes: ears at or below MinArea are cut away without a
  // triangle until pass MaxDepth. Either winding triangulates.
  TTriangleArray Triangulate(float MinArea, int32_t MaxDepth) const;
  // Every pixel of the closed outline, each vertex once.
  TPointArray Connect() const;
};

using TPolygonArray = std::vector<TPolygon>;
