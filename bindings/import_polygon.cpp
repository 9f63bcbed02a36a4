#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/planar.h"

void ImportPolygon(TTavikScript& script) {
  using TPoly = const TPolygon&;
  static constexpr TDeclaration table[] = {
      Type("TPolygon", "array of TPoint"),
      Type("TPolygonArray", "array of TPolygon"),
      Func<"function TPolygon.Bounds: TBox", [](TPoly p) { return p.Bounds(); }>(),
      Func<"function TPolygon.Mean: TPoint", [](TPoly p) { return p.Mean(); }>(),
      Func<"function TPolygon.Area: Double", [](TPoly p) { return p.Area(); }>(),
      Func<"function TPolygon.IsConvex: Boolean", [](TPoly p) { return p.IsConvex(); }>(),
      Func<"function TPolygon.Contains(p: TPoint): Boolean", [](TPoly p, TPoint q) { return p.Contains(q); }>(),
      Func<"function TPolygon.ContainsLine(a1, a2: TPoint): Boolean",
           [](TPoly p, TPoint a, TPoint b) { return p.ContainsLine(a, b); }>(),
      Func<"function TPolygon.NearestEdge(P: TPoint): TPoint", [](TPoly p, TPoint q) { return p.NearestEdge(q); }>(),
      Func<"function TPolygon.Expand(Amount: Integer): TPolygon", [](TPoly p, int32_t n) { return p.Expand(n); }>(),
      Func<"function TPolygon.Triangulate(MinArea: Single; MaxDepth: Int32): TTriangleArray;",
           [](TPoly p, float minArea, int32_t depth) { return p.Triangulate(minArea, depth); }>(),
      Func<"function TPolygon.DouglasPeucker(Epsilon: Double): TPolygon;", [](TPoly p, double e) { return p.DouglasPeucker(e); }>(),
      Func<"procedure TPolygon.FurthestPoints(out A, B: TPoint);",
           [](TPoly p, TPoint& a, TPoint& b) { p.FurthestPoints(a, b); }>(),
      Func<"function TPolygon.Connect: TPointArray", [](TPoly p) { return p.Connect(); }>(),
      Func<"operator in(Left: TPoint; Right: TPolygon): Boolean;", [](TPoint q, TPoly p) { return p.Contains(q); }>(),
  };
  Declare(script, table);
}
