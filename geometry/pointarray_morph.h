// Point arrays read as binary images over their bounds (the points are the
// shape, everything else is background): edge pixels, the traced ring around
// the shape, thinning, flood and row fills, erosion and growth. Each works on
// a grid over the bounds, so its cost is linear in the bounds' area.
#pragma once

#include "geometry/box.h"

// The points that are not interior (all eight neighbours set, not on the
// bounds' rim), in input order, repeats kept.
TPointArray Edges(const TPointArray& Points);
// The ring of background pixels around the shape holding the first point in
// row order, in tracing order; holes and other parts are not traced.
TPointArray Border(const TPointArray& Points);
// Zhang-Suen thinning where a deleted point has FMin..FMax set neighbours.
TPointArray Skeleton(const TPointArray& Points, int32_t FMin = 2, int32_t FMax = 6);
// The background positions of the bounds reachable from StartPoint, in the
// order of a depth-first walk; empty when StartPoint lies outside the bounds.
TPointArray FloodFill(const TPointArray& Points, TPoint StartPoint, bool EightWay);
// The points, then the row gaps whose midpoint lies inside the points taken
// as a polygon in their order. Meant for ordered outlines such as Connect's.
TPointArray ShapeFill(const TPointArray& Points);
// Without (with) Iterations outer layers, row by row. 0 gives an empty
// result; a negative count raises.
TPointArray Erode(const TPointArray& Points, int32_t Iterations);
TPointArray Grow(const TPointArray& Points, int32_t Iterations);

// A regular polygon: the first vertex at Center + (Size, Size), so the
// circumradius is Size * sqrt(2). Its outline, or the outline's ShapeFill.
// Sides below 1 raise.
TPointArray CreateFromSimplePolygon(TPoint Center, int32_t Sides, int32_t Size, bool Filled);
