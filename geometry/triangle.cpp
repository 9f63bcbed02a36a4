#include "geometry/triangle.h"

#include <cmath>
#include <numbers>

#include "geometry/planar.h"
#include "geometry/polygon.h"
#include "geometry/random.h"

bool TTriangle::Contains(TPoint P) const { return PointInTriangle(P, A, B, C); }

TPoint TTriangle::NearestEdge(TPoint P) const {
  const std::array<TPoint, 2> edges[] = {{A, B}, {B, C}, {C, A}};
  return NearestOnEdges(P, edges);
}

TTriangle TTriangle::Expand(int32_t Amount) const {
  TPolygon poly{A, B, C};
  const int64_t cross = (int64_t{B.X} - A.X) * (int64_t{C.Y} - A.Y) - (int64_t{B.Y} - A.Y) * (int64_t{C.X} - A.X);
  if (cross < 0) std::swap(poly[0], poly[2]);
  const TPolygon grown = poly.Expand(Amount);
  return {grown[0], grown[1], grown[2]};
}

TCircle TTriangle::Circumcircle() const {
  const float m1x = (float(A.X) + float(B.X)) * 0.5f, m1y = (float(A.Y) + float(B.Y)) * 0.5f;
  const float m2x = (float(A.X) + float(C.X)) * 0.5f, m2y = (float(A.Y) + float(C.Y)) * 0.5f;
  const long double halfPi = std::numbers::pi_v<long double> / 2;
  const float t1 = static_cast<float>(std::atan2(static_cast<long double>(A.Y) - B.Y, static_cast<long double>(A.X) - B.X) - halfPi);
  const float t2 = static_cast<float>(std::atan2(static_cast<long double>(A.Y) - C.Y, static_cast<long double>(A.X) - C.X) - halfPi);
  const float s1 = std::sin(t1), c1 = std::cos(t1), s2 = std::sin(t2), c2 = std::cos(t2);
  const float d = c1 * s2 - s1 * c2;
  if (std::fabs(d) < 0.001f) return {};
  const float t = ((m1y - m2y) * c2 - (m1x - m2x) * s2) / d;
  const float cx = m1x + t * c1, cy = m1y + t * s1;
  const float dx = cx - float(A.X), dy = cy - float(A.Y);
  return {RoundToInt32(cx), RoundToInt32(cy), static_cast<int32_t>(::Ceil(std::sqrt(dx * dx + dy * dy)))};
}

namespace {

TPoint Barycentric(const TTriangle& t, double r1, double r2) {
  const double s = std::sqrt(r1);
  const double a = 1 - s, b = s * (1 - r2), c = s * r2;
  return {RoundToInt32(a * t.A.X + b * t.B.X + c * t.C.X), RoundToInt32(a * t.A.Y + b * t.B.Y + c * t.C.Y)};
}

}  // namespace

TPoint TTriangle::RandomPoint() const {
  const double r1 = ::Random();
  const double r2 = ::Random();
  return Barycentric(*this, r1, r2);
}

TPoint TTriangle::RandomPointCenter() const {
  const double r1 = RandomMean(0.0, 1.0);
  const double r2 = RandomMean(0.0, 1.0);
  return Barycentric(*this, r1, r2);
}
