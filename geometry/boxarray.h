// Operations on arrays of boxes: grids, packing, sorting, merging and the set
// operations. Every operation returns a new array.
#pragma once

#include "core/base.h"
#include "geometry/box.h"

// Columns x Rows boxes row by row; each spans Width + 1 by Height + 1 pixels,
// so with a spacing of 0 neighbours share their border column and row.
// Zero or negative counts give an empty array.
TBoxArray CreateBoxArray(TPoint Start, int32_t Columns, int32_t Rows, int32_t Width, int32_t Height, TPoint Spacing);

// The boxes moved, keeping sizes and array order, so they lie side by side in
// a near-square area from (0, 0).
TBoxArray Pack(const TBoxArray& Boxes);

// A copy sorted by the weights; unsorted when the counts differ.
TBoxArray Sort(const TBoxArray& Boxes, const TIntegerArray& Weights, bool LowToHigh = true);
TBoxArray Sort(const TBoxArray& Boxes, const TDoubleArray& Weights, bool LowToHigh = true);
// Ascending by the distance from From to each centre.
TBoxArray SortFrom(const TBoxArray& Boxes, TPoint From);
TBoxArray SortByX(const TBoxArray& Boxes, bool LowToHigh = true);
TBoxArray SortByY(const TBoxArray& Boxes, bool LowToHigh = true);
TBoxArray SortByWidth(const TBoxArray& Boxes, bool LowToHigh = true);
TBoxArray SortByHeight(const TBoxArray& Boxes, bool LowToHigh = true);
TBoxArray SortByArea(const TBoxArray& Boxes, bool LowToHigh = true);

// All boxes combined; (0, 0, 0, 0) for none.
TBox Merge(const TBoxArray& Boxes);
TPointArray Centers(const TBoxArray& Boxes);
TBoxArray Offset(const TBoxArray& Boxes, TPoint P);
TBoxArray Expand(const TBoxArray& Boxes, int32_t SizeMod);
TBoxArray Expand(const TBoxArray& Boxes, int32_t WidMod, int32_t HeiMod);
// Index of the first box containing P, -1 when none does.
int32_t ContainsPoint(const TBoxArray& Boxes, TPoint P);

// First occurrence of each box, in input order.
TBoxArray Unique(const TBoxArray& Boxes);
// Every box of the longer array (order and repeats kept) that occurs in the
// shorter; Boxes counts as the shorter on equal lengths.
TBoxArray Intersection(const TBoxArray& Boxes, const TBoxArray& Other);
// First occurrence of each box of Boxes that Other lacks.
TBoxArray Difference(const TBoxArray& Boxes, const TBoxArray& Other);
// First occurrences of the boxes in exactly one of the arrays: Boxes' first.
TBoxArray SymDifference(const TBoxArray& Boxes, const TBoxArray& Other);
