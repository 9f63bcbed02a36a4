#include <algorithm>
#include <cmath>

#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/planar.h"
#include "geometry/pointarray_hull.h"

namespace {

using TQ = const TQuad&;

bool QuadContains(TQ q, TPoint p) {
  return PointInTriangle(p, q.Top, q.Bottom, q.Right) || PointInTriangle(p, q.Top, q.Left, q.Bottom);
}

// The corner with the least Y (then least X; the earlier on a full tie)
// becomes Top, the others follow in their cyclic order.
TQuad QuadNormalize(TQ q) {
  const TPoint corners[4] = {q.Top, q.Right, q.Bottom, q.Left};
  int first = 0;
  for (int i = 1; i < 4; ++i)
    if (corners[i].Y < corners[first].Y || (corners[i].Y == corners[first].Y && corners[i].X < corners[first].X)) first = i;
  return {corners[first], corners[(first + 1) % 4], corners[(first + 2) % 4], corners[(first + 3) % 4]};
}

double Length(TPoint a, TPoint b) { return std::sqrt(std::pow(double(a.X) - b.X, 2) + std::pow(double(a.Y) - b.Y, 2)); }
long double SideLength(TPoint a, TPoint b) { return std::hypot(static_cast<long double>(a.X) - b.X, static_cast<long double>(a.Y) - b.Y); }

// A length rounded as a Single, ties to even.
int32_t RoundSingle(double length) { return RoundToInt32(static_cast<float>(length)); }

TBox QuadBounds(TQ q) {
  const TPoint c[4] = {q.Top, q.Right, q.Bottom, q.Left};
  TBox b{c[0].X, c[0].Y, c[0].X, c[0].Y};
  for (const TPoint& p : c) b = {std::min(b.X1, p.X), std::min(b.Y1, p.Y), std::max(b.X2, p.X), std::max(b.Y2, p.Y)};
  return b;
}

}  // namespace

void ImportQuad(TTavikScript& script) {
  using TQA = const TQuadArray&;
  static constexpr TDeclaration table[] = {
      Func<"function TQuad.Create(ATop, ARight, ABottom, ALeft: TPoint): TQuad; static; overload",
           [](TPoint t, TPoint r, TPoint b, TPoint l) { return TQuad{t, r, b, l}; }>(),
      Func<"function TQuad.CreateFromBox(Box: TBox): TQuad; static; overload", [](const TBox& b) {
        return TQuad{{b.X1, b.Y1}, {b.X2, b.Y1}, {b.X2, b.Y2}, {b.X1, b.Y2}};
      }>(),
      Func<"function TQuad.CreateFromPoints(Points: TPointArray): TQuad; static; overload",
           [](const TPointArray& points) { return MinAreaRect(points); }>(),
      Func<"function TQuad.Rotate(Angle: Double): TQuad", [](TQ q, double a) { return q.Rotate(a); }>(),
      Func<"function TQuad.Contains(P: TPoint): Boolean", &QuadContains>(),
      Func<"function TQuad.Offset(P: TPoint): TQuad",
           [](TQ q, TPoint p) { return TQuad{q.Top + p, q.Right + p, q.Bottom + p, q.Left + p}; }>(),
      Func<"function TQuad.Expand(Amount: Integer): TQuad", [](TQ q, int32_t n) { return q.Expand(n); }>(),
      Func<"function TQuad.NearestEdge(P: TPoint): TPoint", [](TQ q, TPoint p) { return q.NearestEdge(p); }>(),
      Func<"function TQuad.Normalize: TQuad", &QuadNormalize>(),
      Func<"function TQuad.RandomPoint: TPoint", [](TQ q) { return q.RandomPoint(); }>(),
      Func<"function TQuad.RandomPointCenter: TPoint", [](TQ q) { return q.RandomPointCenter(); }>(),
      Property<"TQuad", "Area", "Integer", [](TQ q) {
        return RoundSingle(Length(q.Right, q.Bottom)) * RoundSingle(Length(q.Bottom, q.Left));
      }, nullptr>(),
      Property<"TQuad", "Corners", "TPointArray", [](TQ q) { return TPointArray{q.Top, q.Right, q.Bottom, q.Left}; }, nullptr>(),
      Property<"TQuad", "Bounds", "TBox", &QuadBounds, nullptr>(),
      Property<"TQuad", "ShortSideLen", "Integer", [](TQ q) {
        return RoundToInt32(static_cast<double>(std::min(SideLength(q.Left, q.Bottom), SideLength(q.Left, q.Top))));
      }, nullptr>(),
      Property<"TQuad", "LongSideLen", "Integer", [](TQ q) {
        return RoundToInt32(static_cast<double>(std::max(SideLength(q.Left, q.Bottom), SideLength(q.Left, q.Top))));
      }, nullptr>(),
      Property<"TQuad", "Mean", "TPoint", [](TQ q) {
        const int64_t x = int64_t{q.Top.X} + q.Right.X + q.Bottom.X + q.Left.X;
        const int64_t y = int64_t{q.Top.Y} + q.Right.Y + q.Bottom.Y + q.Left.Y;
        return TPoint{static_cast<int32_t>(x / 4), static_cast<int32_t>(y / 4)};
      }, nullptr>(),
      Func<"function TQuadArray.Merge: TQuad;", [](TQA a) { return Merge(a); }>(),
      Func<"function TQuadArray.Means: TPointArray;", [](TQA a) { return Means(a); }>(),
      Func<"function TQuadArray.Offset(P: TPoint): TQuadArray;", [](TQA a, TPoint p) { return Offset(a, p); }>(),
      Func<"function TQuadArray.Expand(SizeMod: Integer): TQuadArray;", [](TQA a, int32_t n) { return Expand(a, n); }>(),
      Func<"function TQuadArray.ContainsPoint(P: TPoint): Integer;", [](TQA a, TPoint p) { return ContainsPoint(a, p); }>(),
      Func<"function TQuadArray.SortFrom(From: TPoint): TQuadArray", [](TQA a, TPoint p) { return SortFrom(a, p); }>(),
      Func<"function TQuadArray.SortByShortSide(LowToHigh: Boolean = True): TQuadArray",
           [](TQA a, bool up) { return SortByShortSide(a, up); }>(),
      Func<"function TQuadArray.SortByLongSide(LowToHigh: Boolean = True): TQuadArray",
           [](TQA a, bool up) { return SortByLongSide(a, up); }>(),
      Func<"function TQuadArray.SortByArea(LowToHigh: Boolean = True): TQuadArray;",
           [](TQA a, bool up) { return SortByArea(a, up); }>(),
      Func<"operator in(Left: TPoint; Right: TQuad): Boolean;", [](TPoint p, TQ q) { return QuadContains(q, p); }>(),
  };
  Declare(script, table);
}
