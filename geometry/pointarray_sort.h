// Orderings of point arrays, all through the one weighted quicksort (not
// stable). Each returns a sorted copy.
#pragma once

#include "core/base.h"
#include "geometry/point.h"

// Unsorted copy when the weights do not match the points one to one.
TPointArray Sort(const TPointArray& Points, const TIntegerArray& Weights, bool LowToHigh = true);
TPointArray Sort(const TPointArray& Points, const TSingleArray& Weights, bool LowToHigh = true);
TPointArray Sort(const TPointArray& Points, const TDoubleArray& Weights, bool LowToHigh = true);
// Ascending by squared distance, kept in 32 bits (it wraps beyond 46340).
TPointArray SortFrom(const TPointArray& Points, TPoint From);
// Around Center by whole degrees, starting at StartDegrees (0 is straight
// above), clockwise or counter-clockwise.
TPointArray SortCircular(const TPointArray& Points, TPoint Center, int32_t StartDegrees, bool Clockwise);
TPointArray SortByX(const TPointArray& Points, bool LowToHigh = true);
TPointArray SortByY(const TPointArray& Points, bool LowToHigh = true);
// Row by row: True gives top to bottom, left to right; the default False the
// reverse (last row first, each right to left).
TPointArray SortByRow(const TPointArray& Points, bool Reverse = false);
TPointArray SortByColumn(const TPointArray& Points, bool Reverse = false);
// One group per distinct Y, top to bottom, each left to right.
T2DPointArray Rows(const TPointArray& Points);
// One group per distinct X, left to right, each top to bottom.
T2DPointArray Columns(const TPointArray& Points);
