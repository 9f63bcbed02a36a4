// Script layouts of the geometry types that are not plain records.
#pragma once

#include "bindings/binding.h"
#include "geometry/polygon.h"
#include "geometry/quad.h"

// A width and height, as TBox.Size gives them.
struct TSize {
  int32_t Width, Height;
};

template <>
struct TScriptValue<TPolygon> : TDerivedArrayValue<TPolygon, TPointArray> {};

// The shared records keep the field order and widths scripts declare.
static_assert(sizeof(TPoint) == 8 && offsetof(TPoint, X) == 0 && offsetof(TPoint, Y) == 4);
static_assert(sizeof(TBox) == 16 && offsetof(TBox, X1) == 0 && offsetof(TBox, Y1) == 4 && offsetof(TBox, X2) == 8 &&
              offsetof(TBox, Y2) == 12);
static_assert(sizeof(TQuad) == 32 && offsetof(TQuad, Top) == 0 && offsetof(TQuad, Right) == 8 &&
              offsetof(TQuad, Bottom) == 16 && offsetof(TQuad, Left) == 24);
static_assert(sizeof(TTriangle) == 24 && offsetof(TTriangle, A) == 0 && offsetof(TTriangle, B) == 8 &&
              offsetof(TTriangle, C) == 16);
static_assert(sizeof(TSize) == 8 && offsetof(TSize, Height) == 4);
static_assert(sizeof(TCircle) == 12 && offsetof(TCircle, X) == 0 && offsetof(TCircle, Y) == 4 &&
              offsetof(TCircle, Radius) == 8);
