// An axis-aligned rectangle of pixels with both corners inclusive: the box
// (10, 10, 19, 19) holds 10 x 10 pixels. No operation normalises a box unless
// it says so. The box (-1, -1, -1, -1) means "the whole image or target"
// wherever an area is taken; nothing here treats it specially.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"

struct TBox;
using TBoxArray = std::vector<TBox>;

struct TBox {
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;

  static TBox Create(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { return {X1, Y1, X2, Y2}; }
  static TBox Create(TPoint Center, int32_t XRad, int32_t YRad) {
    return {Center.X - XRad, Center.Y - YRad, Center.X + XRad, Center.Y + YRad};
  }

  int32_t Width() const { return static_cast<int32_t>(int64_t{X2} - X1 + 1); }
  int32_t Height() const { return static_cast<int32_t>(int64_t{Y2} - Y1 + 1); }
  int64_t Area() const { return int64_t{Width()} * Height(); }
  TPoint Center() const {
    return {static_cast<int32_t>((int64_t{X1} + X2 + 1) / 2), static_cast<int32_t>((int64_t{Y1} + Y2 + 1) / 2)};
  }
  TPoint TopLeft() const { return {X1, Y1}; }
  TPoint TopRight() const { return {X2, Y1}; }
  TPoint BottomLeft() const { return {X1, Y2}; }
  TPoint BottomRight() const { return {X2, Y2}; }

  bool Contains(TPoint P) const { return X1 <= P.X && P.X <= X2 && Y1 <= P.Y && P.Y <= Y2; }

  TBox Expand(int32_t SizeMod) const { return Expand(SizeMod, SizeMod); }
  TBox Expand(int32_t WidMod, int32_t HeiMod) const { return {X1 - WidMod, Y1 - HeiMod, X2 + WidMod, Y2 + HeiMod}; }
  TBox Expand(int32_t SizeMod, const TBox& MaxBounds) const { return Expand(SizeMod).Clip(MaxBounds); }
  TBox Expand(int32_t WidMod, int32_t HeiMod, const TBox& MaxBounds) const {
    return Expand(WidMod, HeiMod).Clip(MaxBounds);
  }
  TBox Offset(TPoint P) const { return {X1 + P.X, Y1 + P.Y, X2 + P.X, Y2 + P.Y}; }
  // The least and greatest coordinates of both boxes, whether normal or not.
  TBox Combine(const TBox& Other) const;
  // Every coordinate clamped into Other, the lower bound applied first.
  TBox Clip(const TBox& Other) const;
  TBox Normalize() const;
  // (X1, Y1), (X2, Y1), (X2, Y2), (X1, Y2).
  TPointArray Corners() const;

  // The parts of Space outside this box, as up to eight boxes around it;
  // pieces one pixel wide or high are dropped.
  TBoxArray Invert(const TBox& Space) const;
  // Rows x Cols cells, row by row. Starts round up and ends truncate, so a
  // column or row can fall between two cells.
  TBoxArray Partition(int32_t Rows, int32_t Cols) const;
  // The nearest point on the box's outline; ties go to the top edge over a
  // side, to Y1 over Y2 and to X1 over X2.
  TPoint NearestEdge(TPoint P) const;
  // Where the segment from P to the centre crosses the outline; P itself when
  // it crosses nothing.
  TPoint Intersect(TPoint P) const;

  // X = RandomRange(X1, X2), then Y = RandomRange(Y1, Y2): never the right
  // column or bottom row of a box larger than one pixel.
  TPoint RandomPoint() const;
  // Crowded toward the centre.
  TPoint RandomPointCenter() const;

  friend bool operator==(const TBox&, const TBox&) = default;
};

inline TBox Box(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { return {X1, Y1, X2, Y2}; }
inline TBox Box(TPoint Mid, int32_t XRad, int32_t YRad) { return TBox::Create(Mid, XRad, YRad); }

// Hash-map key defaults: the box's 16 bytes.
template <>
struct TDictionaryKey<TBox> : TRawBytesDictionaryKey<TBox> {};
