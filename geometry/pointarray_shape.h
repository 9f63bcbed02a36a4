// Shape analysis of point arrays: the exact Euclidean distance transform, a
// quick skeleton on it, the enclosing circle and circularity, concave hulls,
// convexity defects, the median point and the split into coordinate arrays.
#pragma once

#include "geometry/circle.h"
#include "geometry/matrix.h"
#include "geometry/polygon.h"

enum class EConvexityDefects : uint8_t { NONE, ALL, MINIMAL };

// Rows and columns over the bounds grown by one pixel: 0 at every position
// that is not a point, and at every point the distance to the nearest such
// position. Empty for no points.
TSingleMatrix DistanceTransform(const TPointArray& Points);
// The ridge cells of the distance map plus the paths climbing to them.
TPointArray QuickSkeleton(const TPointArray& Points);

// An enclosing circle built from the convex hull (TCircle.CreateFromPoints
// is the same circle).
TCircle MinAreaCircle(const TPointArray& Points);
TCircle CircleFromPoints(const TPointArray& Points);
// How well Circle fits inside the convex hull of Points: the squared least
// distance from its centre to a hull edge over its squared radius. 0 below two
// hull points and for a circle of radius 0.
double Circularity(const TCircle& Circle, const TPointArray& Points);
// Circularity of MinAreaCircle against the points.
double Circularity(const TPointArray& Points);

// One concave outline, from the cell means of cells about 2 * Epsilon wide.
TPolygon ConcaveHull(const TPointArray& Points, double Epsilon = 2.5, int32_t kCount = 5);
// One concave outline per separate part; MaxLeap -1 picks a leap from the
// density of the cell means.
TPolygonArray ConcaveHullEx(const TPointArray& Points, double MaxLeap = -1, double Epsilon = 2);
// Points read as an ordered contour: the deepest contour point between
// consecutive hull vertices, and with ALL or MINIMAL the vertices too.
TPointArray ConvexityDefects(const TPointArray& Points, float Epsilon = 0,
                             EConvexityDefects Mode = EConvexityDefects::NONE);

// The per-axis median: the middle value for an odd count, the rounded mean of
// the two middle values for an even count; (0, 0) for no points.
TPoint Median(const TPointArray& Points);
void ToAxes(const TPointArray& Points, TIntegerArray& X, TIntegerArray& Y);
