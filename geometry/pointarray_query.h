// Filtering and summarising point sets: keep or drop the points inside a box,
// quad, polygon, distance ring or pie slice, thin a cloud by distance, find
// points of one array near another, and the nearest, furthest and extreme
// points. Results keep the input order and repeated points unless stated.
#pragma once

#include "geometry/box.h"
#include "geometry/polygon.h"
#include "geometry/quad.h"

TPointArray ExtractBox(const TPointArray& Points, const TBox& Box);
TPointArray ExcludeBox(const TPointArray& Points, const TBox& Box);
TPointArray ExtractQuad(const TPointArray& Points, const TQuad& Quad);
TPointArray ExcludeQuad(const TPointArray& Points, const TQuad& Quad);
TPointArray ExtractPolygon(const TPointArray& Points, const TPolygon& Polygon);
TPointArray ExcludePolygon(const TPointArray& Points, const TPolygon& Polygon);

// MinDist^2 <= d^2 <= MaxDist^2 with the squares in Single.
TPointArray ExtractDist(const TPointArray& Points, TPoint Center, float MinDist, float MaxDist);
// d^2 <= MinDist^2 or d^2 >= MaxDist^2: a point exactly on a limit is kept by
// both ExtractDist and ExcludeDist.
TPointArray ExcludeDist(const TPointArray& Points, TPoint Center, double MinDist, double MaxDist);

// Compass degrees: 0 up, 90 right; a slice runs clockwise from the first angle
// to the second. Equal angles (after wrapping into [0, 360)) select no slice,
// only the distance ring. A slice of at most 180 degrees leaves out its two
// bounding rays and the centre; a wider one takes them.
TPointArray ExtractPie(const TPointArray& Points, float StartDegree, float EndDegree, float MinRadius,
                       float MaxRadius, TPoint Center);
// Every position of the bounds of Points that ExtractPie does not return,
// points of Points or not, row by row.
TPointArray ExcludePie(const TPointArray& Points, float StartDegree, float EndDegree, float MinRadius,
                       float MaxRadius, TPoint Center);

// The points of Self that do not occur in Points.
TPointArray ExcludePoints(const TPointArray& Self, const TPointArray& Points);

// A subset in which no two points lie within Dist of each other, in the order
// of a kd-tree over the distinct points. One point gives that point.
TPointArray ReduceByDistance(const TPointArray& Points, int32_t Dist);

// Points of Self in the ring (inside or on the outer circle or ellipse, not
// strictly inside the inner one) around some point of Other; each point of Self
// at most once, for the first point of Other that reaches it.
TPointArray PointsNearby(const TPointArray& Self, const TPointArray& Other, double MinDist, double MaxDist);
TPointArray PointsNearby(const TPointArray& Self, const TPointArray& Other, double MinDistX, double MinDistY,
                         double MaxDistX, double MaxDistY);

bool IsPointNearby(const TPointArray& Points, TPoint Other, double MinDist, double MaxDist);
bool IsPointNearby(const TPointArray& Points, TPoint Other, double MinDistX, double MinDistY, double MaxDistX,
                   double MaxDistY);

// The first of equally near (far) points; (0, 0) for none.
TPoint NearestPoint(const TPointArray& Points, TPoint Other);
TPoint FurthestPoint(const TPointArray& Points, TPoint Other);

// Rightmost, bottom-most, leftmost and topmost point, the first on ties; four
// (0, 0) for none.
TPointArray Extremes(const TPointArray& Points);
