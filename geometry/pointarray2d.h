// Operations on arrays of point groups: sorting by a weight per group,
// shifting, filtering by size or by the sides of the minimum-area rectangle,
// bounds, means, merging, the smallest and largest group, and the points
// common to all groups. Results hold copies of the kept groups in their order.
#pragma once

#include "geometry/box.h"
#include "geometry/matrix.h"

T2DPointArray Offset(const T2DPointArray& Groups, TPoint P);

// The comparator reads "the group's length is <KeepIf> Len".
T2DPointArray ExtractSize(const T2DPointArray& Groups, int32_t Len, EComparator KeepIf);
T2DPointArray ExtractSizeEx(const T2DPointArray& Groups, int32_t MinLen, int32_t MaxLen);
T2DPointArray ExcludeSize(const T2DPointArray& Groups, int32_t Len, EComparator RemoveIf);
T2DPointArray ExcludeSizeEx(const T2DPointArray& Groups, int32_t MinLen, int32_t MaxLen);
// By the short and long side of each group's minimum-area rectangle.
T2DPointArray ExtractDimensions(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide,
                                int32_t MaxShortSide, int32_t MaxLongSide);
T2DPointArray ExtractDimensionsEx(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide);
T2DPointArray ExcludeDimensions(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide,
                                int32_t MaxShortSide, int32_t MaxLongSide);
T2DPointArray ExcludeDimensionsEx(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide);

// The box around every point of every group; empty groups do not count, and
// (0, 0, 0, 0) when there is no point at all.
TBox Bounds(const T2DPointArray& Groups);
// One entry per group, empty groups included.
TBoxArray BoundsArray(const T2DPointArray& Groups);
TPoint Mean(const T2DPointArray& Groups);
TPointArray Means(const T2DPointArray& Groups);
TPointArray Merge(const T2DPointArray& Groups);
// The first group with the fewest (most) points; empty for no groups.
TPointArray Smallest(const T2DPointArray& Groups);
TPointArray Largest(const T2DPointArray& Groups);
// Each point common to every group once; a single group comes back as it is.
TPointArray Intersection(const T2DPointArray& Groups);

// Sorts by the weighted quicksort (not stable); a Sort with the wrong number
// of weights returns the groups unsorted.
T2DPointArray Sort(const T2DPointArray& Groups, const TIntegerArray& Weights, bool LowToHigh = true);
T2DPointArray Sort(const T2DPointArray& Groups, const TDoubleArray& Weights, bool LowToHigh = true);
// Ascending by |length - Size|.
T2DPointArray SortFromSize(const T2DPointArray& Groups, int32_t Size);
// Ascending by the squared distance from From to each group's point at Index
// (kept in 32 bits); a group without that point raises.
T2DPointArray SortFromIndex(const T2DPointArray& Groups, TPoint From, int32_t Index = 0);
// Empty groups dropped, then ascending by the squared distance (in 32 bits)
// from From to each first point, on both axes or on one.
T2DPointArray SortFromFirstPoint(const T2DPointArray& Groups, TPoint From);
T2DPointArray SortFromFirstPointX(const T2DPointArray& Groups, TPoint From);
T2DPointArray SortFromFirstPointY(const T2DPointArray& Groups, TPoint From);
// Ascending by the squared distance from From to each group's mean point.
T2DPointArray SortFrom(const T2DPointArray& Groups, TPoint From);
T2DPointArray SortByArea(const T2DPointArray& Groups, bool LowToHigh);
T2DPointArray SortBySize(const T2DPointArray& Groups, bool LowToHigh);
T2DPointArray SortByDensity(const T2DPointArray& Groups, bool LowToHigh);
// By X1 (Y1) of each group's bounds.
T2DPointArray SortByX(const T2DPointArray& Groups, bool LowToHigh);
T2DPointArray SortByY(const T2DPointArray& Groups, bool LowToHigh);
T2DPointArray SortByShortSide(const T2DPointArray& Groups, bool LowToHigh);
T2DPointArray SortByLongSide(const T2DPointArray& Groups, bool LowToHigh);
