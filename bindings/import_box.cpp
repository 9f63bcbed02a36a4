/*
 * Gives scripts their operations on boxes and arrays of boxes. One constant table pairs each
 * script header with the C++ callable behind it, and ImportBox hands that table to Declare. A
 * script call arrives at the callable with Self first, unless the routine is static, and is passed
 * on to a TBox method or to a free function over TBoxArray. A few answers, such as the sizes, the
 * centre and the corner points, are worked out here. Self comes in as a const reference
 * throughout, so a script changes its own box only by assigning the result.
 */
#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/boxarray.h"

namespace {

// Both edges belong to the box: with X1 = 2 and X2 = 5 the columns 2 and 5 are inside and 6 is
// not. A box whose X2 is below its X1 contains no point. The Contains method and the in operator
// share this test, so they cannot disagree.
bool BoxContains(const TBox& b, TPoint p) { return b.X1 <= p.X && p.X <= b.X2 && b.Y1 <= p.Y && p.Y <= b.Y2; }

// Width and height in 32 bits, as the record's own arithmetic gives them.
int32_t BoxWidth(const TBox& b) { return static_cast<int32_t>(static_cast<uint32_t>(b.X2) - static_cast<uint32_t>(b.X1) + 1u); }
// The + 1 counts both edge rows: Y1 = 10 and Y2 = 19 give 10, and Y1 = Y2 gives 1. The subtraction
// is done unsigned because signed overflow is undefined in C++, while unsigned arithmetic wraps. A
// box over the full 32-bit range therefore wraps to 0, and one with Y2 two below Y1 gives -1.
int32_t BoxHeight(const TBox& b) { return static_cast<int32_t>(static_cast<uint32_t>(b.Y2) - static_cast<uint32_t>(b.Y1) + 1u); }

}  // namespace

// The table holds routines and properties but no types, so TBox, TBoxArray, TPoint and the other
// types its headers name must be known to the script before this runs.
void ImportBox(TTavikScript& script) {
  // The lambdas are there to pick an overload: Expand and Sort exist in several forms, and the
  // exact parameter types choose one. The parameters must follow the header's order, with Self in
  // front. The nullptr in each Property stands where a setter would go, so Width, Center and the
  // rest can only be read. Area widens to 64 bits before multiplying, as 100000 by 100000 gives
  // 10000000000, too much for 32 bits.
  static constexpr TDeclaration table[] = {
      Func<"function Box(X1, Y1, X2, Y2: Integer): TBox; overload",
           [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return TBox::Create(x1, y1, x2, y2); }>(),
      Func<"function Box(Mid: TPoint; XRad, YRad: Integer): TBox; overload",
           [](TPoint mid, int32_t xRad, int32_t yRad) { return Box(mid, xRad, yRad); }>(),
      Func<"function TBox.Create(X1, Y1, X2, Y2: Integer): TBox; static; overload;",
           [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return TBox::Create(x1, y1, x2, y2); }>(),
      Func<"function TBox.Create(Center: TPoint; XRad, YRad: Integer): TBox; static; overload;",
           [](TPoint mid, int32_t xRad, int32_t yRad) { return Box(mid, xRad, yRad); }>(),
      Func<"function TBox.Expand(SizeMod: Integer): TBox; overload;",
           [](const TBox& b, int32_t m) { return b.Expand(m); }>(),
      Func<"function TBox.Expand(SizeMod: Integer; MaxBounds: TBox): TBox; overload;",
           [](const TBox& b, int32_t m, const TBox& max) { return b.Expand(m, max); }>(),
      Func<"function TBox.Expand(WidMod, HeiMod: Integer): TBox; overload;",
           [](const TBox& b, int32_t w, int32_t h) { return b.Expand(w, h); }>(),
      Func<"function TBox.Expand(WidMod, HeiMod: Integer; MaxBounds: TBox): TBox; overload;",
           [](const TBox& b, int32_t w, int32_t h, const TBox& max) { return b.Expand(w, h, max); }>(),
      Func<"function TBox.Contains(Point: TPoint): Boolean;", &BoxContains>(),
      Func<"function TBox.Partition(Rows, Cols: Integer): TBoxArray;",
           [](const TBox& b, int32_t rows, int32_t cols) { return b.Partition(rows, cols); }>(),
      Func<"function TBox.Offset(P: TPoint): TBox; overload;", [](const TBox& b, TPoint p) { return b.Offset(p); }>(),
      Func<"function TBox.Combine(Other: TBox): TBox;", [](const TBox& b, const TBox& o) { return b.Combine(o); }>(),
      Func<"function TBox.Invert(Space: TBox): TBoxArray;", [](const TBox& b, const TBox& s) { return b.Invert(s); }>(),
      Func<"function TBox.NearestEdge(P: TPoint): TPoint;", [](const TBox& b, TPoint p) { return b.NearestEdge(p); }>(),
      Func<"function TBox.Intersect(P: TPoint): TPoint;", [](const TBox& b, TPoint p) { return b.Intersect(p); }>(),
      Func<"function TBox.Clip(Other: TBox): TBox", [](const TBox& b, const TBox& o) { return b.Clip(o); }>(),
      Func<"function TBox.Normalize: TBox", [](const TBox& b) { return b.Normalize(); }>(),
      Func<"function TBox.Corners: TPointArray;", [](const TBox& b) { return b.Corners(); }>(),
      Property<"TBox", "Width", "Integer", &BoxWidth, nullptr>(),
      Property<"TBox", "Height", "Integer", &BoxHeight, nullptr>(),
      Property<"TBox", "Center", "TPoint", [](const TBox& b) {
        // The sum is taken in 64 bits because two large coordinates would overflow 32, while their
        // half fits again. The + 1 settles an even width on the right of the two middle columns: 0
        // and 3 give 4 / 2 = 2, and 0 and 4 give 5 / 2 = 2.
        return TPoint{static_cast<int32_t>((int64_t{b.X1} + b.X2 + 1) / 2), static_cast<int32_t>((int64_t{b.Y1} + b.Y2 + 1) / 2)};
      }, nullptr>(),
      Property<"TBox", "Area", "Int64", [](const TBox& b) { return int64_t{BoxWidth(b)} * BoxHeight(b); }, nullptr>(),
      Property<"TBox", "Size", "TSize", [](const TBox& b) { return TSize{BoxWidth(b), BoxHeight(b)}; }, nullptr>(),
      Func<"function TBox.RandomPoint: TPoint", [](const TBox& b) { return b.RandomPoint(); }>(),
      Func<"function TBox.RandomPointCenter: TPoint", [](const TBox& b) { return b.RandomPointCenter(); }>(),
      Func<"property TBox.TopLeft: TPoint;", [](const TBox& b) { return TPoint{b.X1, b.Y1}; }>(),
      Func<"property TBox.TopRight: TPoint;", [](const TBox& b) { return TPoint{b.X2, b.Y1}; }>(),
      Func<"property TBox.BottomLeft: TPoint;", [](const TBox& b) { return TPoint{b.X1, b.Y2}; }>(),
      Func<"property TBox.BottomRight: TPoint;", [](const TBox& b) { return TPoint{b.X2, b.Y2}; }>(),

      Func<"function TBoxArray.Create(Start: TPoint; Columns, Rows, Width, Height: Integer; Spacing: TPoint): TBoxArray; static;",
           [](TPoint start, int32_t columns, int32_t rows, int32_t width, int32_t height, TPoint spacing) {
             // Four neighbouring arguments are plain integers, so the compiler would not notice a
             // swap. The order is columns, rows, width, height, in the header, the lambda and this
             // call alike.
             return CreateBoxArray(start, columns, rows, width, height, spacing);
           }>(),
      Func<"function TBoxArray.Pack: TBoxArray;", [](const TBoxArray& a) { return Pack(a); }>(),
      Func<"function TBoxArray.Sort(Weights: TIntegerArray; LowToHigh: Boolean = True): TBoxArray; overload",
           [](const TBoxArray& a, const TIntegerArray& w, bool up) { return Sort(a, w, up); }>(),
      Func<"function TBoxArray.Sort(Weights: TDoubleArray; LowToHigh: Boolean = True): TBoxArray; overload",
           [](const TBoxArray& a, const TDoubleArray& w, bool up) { return Sort(a, w, up); }>(),
      Func<"function TBoxArray.SortFrom(From: TPoint): TBoxArray", [](const TBoxArray& a, TPoint p) { return SortFrom(a, p); }>(),
      Func<"function TBoxArray.SortByX(LowToHigh: Boolean = True): TBoxArray",
           [](const TBoxArray& a, bool up) { return SortByX(a, up); }>(),
      Func<"function TBoxArray.SortByY(LowToHigh: Boolean = True): TBoxArray",
           [](const TBoxArray& a, bool up) { return SortByY(a, up); }>(),
      Func<"function TBoxArray.SortByWidth(LowToHigh: Boolean = True): TBoxArray",
           [](const TBoxArray& a, bool up) { return SortByWidth(a, up); }>(),
      Func<"function TBoxArray.SortByHeight(LowToHigh: Boolean = True): TBoxArray",
           [](const TBoxArray& a, bool up) { return SortByHeight(a, up); }>(),
      Func<"function TBoxArray.SortByArea(LowToHigh: Boolean = True): TBoxArray;",
           [](const TBoxArray& a, bool up) { return SortByArea(a, up); }>(),
      Func<"function TBoxArray.Merge: TBox;", [](const TBoxArray& a) { return Merge(a); }>(),
      Func<"function TBoxArray.Centers: TPointArray;", [](const TBoxArray& a) { return Centers(a); }>(),
      Func<"function TBoxArray.Offset(P: TPoint): TBoxArray;", [](const TBoxArray& a, TPoint p) { return Offset(a, p); }>(),
      Func<"function TBoxArray.Expand(SizeMod: Integer): TBoxArray; overload;",
           [](const TBoxArray& a, int32_t m) { return Expand(a, m); }>(),
      Func<"function TBoxArray.Expand(WidMod, HeiMod: Integer): TBoxArray; overload;",
           [](const TBoxArray& a, int32_t w, int32_t h) { return Expand(a, w, h); }>(),
      Func<"function TBoxArray.ContainsPoint(P: TPoint): Integer;",
           [](const TBoxArray& a, TPoint p) { return ContainsPoint(a, p); }>(),

      Func<"operator in(Left: TPoint; Right: TBox): Boolean;", [](TPoint p, const TBox& b) { return BoxContains(b, p); }>(),
  };
  Declare(script, table);
}
