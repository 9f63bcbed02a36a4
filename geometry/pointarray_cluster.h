// Cutting a point array into groups: by transitive nearness within an ellipse
// (Split, Cluster), around anchor points (Partition) and by the cells of a
// grid (PartitionEx). Self is never changed.
#pragma once

#include "geometry/box.h"

// Two points are near when dy^2 * xRad^2 + dx^2 * yRad^2 <= xRad^2 * yRad^2,
// evaluated in Single; a zero radius keeps the test defined.
//
// List-based and quadratic: the first group starts from Self[0], later ones
// from whatever point the swap-removals leave first; repeated points are kept.
T2DPointArray Split(const TPointArray& Points, float xRad, float yRad);
T2DPointArray Split(const TPointArray& Points, float Rad);
// The same groups; from 700 points on a grid flood fill, whose groups come in
// the order of their first point, whose points come in the fill's order and
// which keeps one occurrence of a repeated point. The grid looks only within
// Round(radius) on each axis; a negative radius counts as its magnitude.
T2DPointArray Cluster(const TPointArray& Points, float xRad, float yRad);
T2DPointArray Cluster(const TPointArray& Points, float Rad);
// Where the fill from 700 points on keeps the present points: a grid over the
// bounds, or a sorted set for points spread thinly over a large area. Both
// give the same result; AUTO picks by the bounds' area. Exposed so the two can
// be tested against each other.
enum class EClusterMemory { AUTO, GRID, SPARSE };
T2DPointArray Cluster(const TPointArray& Points, float xRad, float yRad, EClusterMemory Memory);

// Each point joins the first group whose first point (the anchor) lies within
// the box of half-sizes Width, Height (or the circle of radius Dist) around
// it, else it opens a new group.
T2DPointArray Partition(const TPointArray& Points, int32_t Width, int32_t Height);
T2DPointArray Partition(const TPointArray& Points, int32_t Dist);

// Groups by the cells of a grid of BoxWidth x BoxHeight cells whose corner is
// at or above-left of StartPoint, non-empty cells row by row. Box sizes below
// 1 raise.
T2DPointArray PartitionEx(const TPointArray& Points, TPoint StartPoint, int32_t BoxWidth, int32_t BoxHeight);
T2DPointArray PartitionEx(const TPointArray& Points, int32_t BoxWidth, int32_t BoxHeight);
