// Point arrays made from shapes, and the plain transforms on them. Every
// operation returns a new array; duplicates are kept unless stated.
#pragma once

#include "core/base.h"
#include "geometry/box.h"

// The line's pixels from Start to Stop, max(|dx|, |dy|) + 1 of them, stepped
// in 32-bit floats.
TPointArray CreateFromLine(TPoint Start, TPoint Stop);
// Midpoint circle outline, or the disc (radius 1 gives the full 3 x 3 square).
TPointArray CreateFromCircle(TPoint Center, int32_t Radius, bool Filled);
TPointArray CreateFromEllipse(TPoint Center, int32_t RadiusX, int32_t RadiusY, bool Filled);
// Border (a one-pixel-high or -wide box yields its points twice) or all pixels.
TPointArray CreateFromBox(const TBox& Box, bool Filled);
// Outline (Connect) or scan-line filling; the ring closes itself.
TPointArray CreateFromPolygon(const TPointArray& Poly, bool Filled);
// (X[i], Y[i]); raises when the lengths differ.
TPointArray CreateFromAxes(const TIntegerArray& X, const TIntegerArray& Y);

TPointArray Offset(const TPointArray& Points, TPoint P);
TPointArray Offset(const TPointArray& Points, int32_t X, int32_t Y);
// Every position of Bounds that is not a point of the array, row by row.
TPointArray Invert(const TPointArray& Points, const TBox& Bounds);
// Invert within the array's own bounds; an empty array gives an empty result.
TPointArray Invert(const TPointArray& Points);
// Closed outline through all points: each segment without its end point.
TPointArray Connect(const TPointArray& Points);
// Smallest box holding all points; (0, 0, 0, 0) for none.
TBox Bounds(const TPointArray& Points);
// Coordinate sums (wrapping in 32 bits) divided by the count; (0, 0) for none.
TPoint Mean(const TPointArray& Points);
TPointArray Rotate(const TPointArray& Points, double Radians, TPoint Center);
// Turned about the bounds' centre, with the gaps of the turned shape filled.
TPointArray RotateEx(const TPointArray& Points, double Radians);
TPointArray Reverse(const TPointArray& Points);
int32_t IndexOf(const TPointArray& Points, TPoint P);
TIntegerArray IndicesOf(const TPointArray& Points, TPoint P);
