#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/planar.h"

namespace {

using TT = const TTriangle&;

TPoint Centroid(TT t) {
  return {static_cast<int32_t>((int64_t{t.A.X} + t.B.X + t.C.X) / 3), static_cast<int32_t>((int64_t{t.A.Y} + t.B.Y + t.C.Y) / 3)};
}

int64_t SquaredLength(TPoint a, TPoint b) {
  const int64_t dx = int64_t{a.X} - b.X, dy = int64_t{a.Y} - b.Y;
  return dx * dx + dy * dy;
}

// The nearest point on the sides A-B, B-C, C-A; the earlier side on a tie.
TPoint NearestEdge(TT t, TPoint p) {
  const std::array<TPoint, 2> sides[] = {{t.A, t.B}, {t.B, t.C}, {t.C, t.A}};
  return NearestOnEdges(p, sides);
}

// The vertex opposite the longest side (BC, then CA, then AB on a tie) and
// whether that side is longer than the other two together, squared.
bool IsObtuse(TT t, TPoint& opposite) {
  const int64_t bc = SquaredLength(t.B, t.C), ca = SquaredLength(t.C, t.A), ab = SquaredLength(t.A, t.B);
  if (bc >= ca && bc >= ab) {
    opposite = t.A;
    return bc > ca + ab;
  }
  if (ca >= ab) {
    opposite = t.B;
    return ca > bc + ab;
  }
  opposite = t.C;
  return ab > bc + ca;
}

// The circle through the corners, in Single: the perpendiculars of AB and
// AC through their midpoints meet at the centre.
TCircle Circumcircle(TT t) {
  const float m1x = (float(t.A.X) + t.B.X) / 2, m1y = (float(t.A.Y) + t.B.Y) / 2;
  const float m2x = (float(t.A.X) + t.C.X) / 2, m2y = (float(t.A.Y) + t.C.Y) / 2;
  const float halfPi = std::numbers::pi_v<float> / 2;
  const float t1 = std::atan2(float(t.A.Y) - t.B.Y, float(t.A.X) - t.B.X) - halfPi;
  const float t2 = std::atan2(float(t.A.Y) - t.C.Y, float(t.A.X) - t.C.X) - halfPi;
  const float c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
  const float d = c1 * s2 - s1 * c2;
  if (std::fabs(d) < 0.001f) return {0, 0, 0};
  const float k = ((m1y - m2y) * c2 - (m1x - m2x) * s2) / d;
  const float cx = m1x + k * c1, cy = m1y + k * s1;
  const float radius = std::hypot(cx - float(t.A.X), cy - float(t.A.Y));
  return {RoundToInt32(cx), RoundToInt32(cy), static_cast<int32_t>(std::ceil(radius))};
}

// The centre weighs each corner by the opposite side; a triangle without
// extent is its corner with radius 0.
TCircle Incircle(TT t) {
  const float a = std::hypot(float(t.B.X) - t.C.X, float(t.B.Y) - t.C.Y);
  const float b = std::hypot(float(t.A.X) - t.C.X, float(t.A.Y) - t.C.Y);
  const float c = std::hypot(float(t.A.X) - t.B.X, float(t.A.Y) - t.B.Y);
  const float sum = a + b + c;
  if (sum == 0) return {t.A.X, t.A.Y, 0};
  const TPoint centre{RoundToInt32((a * t.A.X + b * t.B.X + c * t.C.X) / sum),
                      RoundToInt32((a * t.A.Y + b * t.B.Y + c * t.C.Y) / sum)};
  const TPoint edge = NearestEdge(t, centre);
  return {centre.X, centre.Y, RoundToInt32(std::hypot(double(edge.X) - centre.X, double(edge.Y) - centre.Y))};
}

int64_t TwiceArea(TT t) {
  return std::llabs(int64_t{t.A.X} * (int64_t{t.B.Y} - t.C.Y) + int64_t{t.B.X} * (int64_t{t.C.Y} - t.A.Y) +
                    int64_t{t.C.X} * (int64_t{t.A.Y} - t.B.Y));
}

// The point whose barycentric weights are the squared opposite sides,
// a² : b² : c², rounded half to even; (0, 0) for a triangle without area.
TPoint SymmedianPoint(TT t) {
  if (TwiceArea(t) == 0) return {0, 0};
  const long double a2 = SquaredLength(t.B, t.C), b2 = SquaredLength(t.C, t.A), c2 = SquaredLength(t.A, t.B);
  const long double sum = a2 + b2 + c2;
  return {RoundToInt32(static_cast<double>((a2 * t.A.X + b2 * t.B.X + c2 * t.C.X) / sum)),
          RoundToInt32(static_cast<double>((a2 * t.A.Y + b2 * t.B.Y + c2 * t.C.Y) / sum))};
}

}  // namespace

void ImportTriangle(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Func<"function TTriangle.Create(A, B, C: TPoint): TTriangle; static",
           [](TPoint a, TPoint b, TPoint c) { return TTriangle{a, b, c}; }>(),
      Func<"function TTriangle.Centroid(): TPoint", &Centroid>(),
      Func<"function TTriangle.SymmedianPoint(): TPoint", &SymmedianPoint>(),
      Func<"function TTriangle.Incenter(): TPoint", [](TT t) { return Incircle(t).Center(); }>(),
      Func<"function TTriangle.Rotate(Angle: Double): TTriangle", [](TT t, double angle) {
        const TPoint c = Centroid(t);
        return TTriangle{t.A.Rotate(angle, c.X, c.Y), t.B.Rotate(angle, c.X, c.Y), t.C.Rotate(angle, c.X, c.Y)};
      }>(),
      Func<"function TTriangle.Contains(P: TPoint): Boolean", [](TT t, TPoint p) { return PointInTriangle(p, t.A, t.B, t.C); }>(),
      Func<"function TTriangle.Offset(P: TPoint): TTriangle", [](TT t, TPoint p) { return TTriangle{t.A + p, t.B + p, t.C + p}; }>(),
      Func<"function TTriangle.Expand(Amount: Int32): TTriangle", [](TT t, int32_t n) { return t.Expand(n); }>(),
      Func<"function TTriangle.NearestEdge(P: TPoint): TPoint", &NearestEdge>(),
      Func<"function TTriangle.IsObtuse(): Boolean; overload", [](TT t) {
        TPoint unused;
        return IsObtuse(t, unused);
      }>(),
      Func<"function TTriangle.IsObtuse(out P: TPoint): Boolean; overload", [](TT t, TPoint& p) { return IsObtuse(t, p); }>(),
      Func<"function TTriangle.Circumcircle(): TCircle", &Circumcircle>(),
      Func<"function TTriangle.Incircle(): TCircle", &Incircle>(),
      Func<"function TTriangle.RandomPoint: TPoint", [](TT t) { return t.RandomPoint(); }>(),
      Func<"function TTriangle.RandomPointCenter: TPoint", [](TT t) { return t.RandomPointCenter(); }>(),
      Property<"TTriangle", "Area", "Integer",
               [](TT t) { return static_cast<int32_t>(std::ceil(static_cast<double>(TwiceArea(t)) * 0.5)); }, nullptr>(),
      Property<"TTriangle", "Corners", "TPointArray", [](TT t) { return TPointArray{t.A, t.B, t.C}; }, nullptr>(),
      Property<"TTriangle", "Bounds", "TBox", [](TT t) {
        return TBox{std::min({t.A.X, t.B.X, t.C.X}), std::min({t.A.Y, t.B.Y, t.C.Y}), std::max({t.A.X, t.B.X, t.C.X}),
                    std::max({t.A.Y, t.B.Y, t.C.Y})};
      }, nullptr>(),
      Property<"TTriangle", "Mean", "TPoint", &Centroid, nullptr>(),
      Func<"operator in(Left: TPoint; Right: TTriangle): Boolean;",
           [](TPoint p, TT t) { return PointInTriangle(p, t.A, t.B, t.C); }>(),
  };
  Declare(script, table);
}
