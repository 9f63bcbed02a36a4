/*
 * Declares the circle type to scripts, together with its array type, methods, properties and in
 * operator. ImportCircle passes one constant table to Declare, and each call from a script then
 * goes through a small lambda to a TCircle method, or to a free function where a set of points is
 * involved. Circles are taken by const reference, so Expand and Offset hand back a new one.
 */
#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/pointarray_hull.h"
#include "geometry/pointarray_shape.h"

void ImportCircle(TTavikScript& script) {
  using TCirc = const TCircle&;
  // The lambdas receive the script's record as a TCircle, so its three Integer fields must match
  // the C++ struct in order and size. Circumference, Area, Center and Bounds are not fields: they
  // are computed at each read and have no setter.
  static constexpr TDeclaration table[] = {
      Type<TCircle>("TCircle", "record X, Y, Radius: Integer; end;"),
      Type("TCircleArray", "array of TCircle;"),
      Func<"function TCircle.Create(X, Y, Radius: Integer): TCircle; static; overload",
           [](int32_t x, int32_t y, int32_t r) { return TCircle::Create(x, y, r); }>(),
      Func<"function TCircle.CreateFromPoints(Points: TPointArray): TCircle; static; overload",
           [](const TPointArray& points) { return CircleFromPoints(points); }>(),
      Func<"function TCircle.Contains(P: TPoint): Boolean", [](TCirc c, TPoint p) { return c.Contains(p); }>(),
      Func<"function TCircle.PointAtDegrees(Degrees: Double): TPoint;", [](TCirc c, double d) { return c.PointAtDegrees(d); }>(),
      Func<"function TCircle.RandomPoint: TPoint", [](TCirc c) { return c.RandomPoint(); }>(),
      Func<"function TCircle.RandomPointCenter: TPoint", [](TCirc c) { return c.RandomPointCenter(); }>(),
      Func<"function TCircle.Circularity(TPA: TPointArray): Double",
           [](TCirc c, const TPointArray& points) { return Circularity(c, points); }>(),
      Func<"function TCircle.Expand(Amount: Integer): TCircle", [](TCirc c, int32_t n) { return c.Expand(n); }>(),
      Func<"function TCircle.Offset(P: TPoint): TCircle", [](TCirc c, TPoint p) { return c.Offset(p); }>(),
      Property<"TCircle", "Circumference", "Double", [](TCirc c) { return c.Circumference(); }, nullptr>(),
      Property<"TCircle", "Area", "Double", [](TCirc c) { return c.Area(); }, nullptr>(),
      Property<"TCircle", "Center", "TPoint", [](TCirc c) { return c.Center(); }, nullptr>(),
      Property<"TCircle", "Bounds", "TBox", [](TCirc c) { return c.Bounds(); }, nullptr>(),
      Func<"operator in(Left: TPoint; Right: TCircle): Boolean;", [](TPoint p, TCirc c) { return c.Contains(p); }>(),
  };
  Declare(script, table);
}
