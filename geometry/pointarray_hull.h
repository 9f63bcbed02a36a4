// The convex hull of a point array and the shape measures built on it:
// density, the pair of points furthest apart and the minimum-area rectangle.
#pragma once

#include "geometry/polygon.h"
#include "geometry/quad.h"

// Monotone chain: the vertices clockwise on screen (Y downwards), starting at
// the leftmost point (the topmost of those); collinear and repeated points are dropped.
// Three or fewer points come back as they are.
TPolygon ConvexHull(const TPointArray& Points);
// Length / hull area, at most 1; 0 for no points, 1 for a hull of no area.
double Density(const TPointArray& Points);
// The two points furthest apart; one point gives that point twice, none
// gives (0, 0) twice.
void FurthestPoints(const TPointArray& Points, TPoint& A, TPoint& B);
// The smallest-area rectangle around the points with a side along a hull
// edge; four (0, 0) corners below two points.
TQuad MinAreaRect(const TPointArray& Points);
// TQuad.CreateFromPoints: MinAreaRect under the quad's name.
TQuad QuadFromPoints(const TPointArray& Points);
// MinAreaRect of all corners, quad by quad in the order Top, Right, Bottom, Left.
TQuad Merge(const TQuadArray& Quads);
