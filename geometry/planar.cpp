#include "geometry/planar.h"

#include <cmath>
#include <numbers>

namespace {

TPoint RotateWith(TPoint p, double s, double c, double cx, double cy) {
  const double x = p.X - cx, y = p.Y - cy;
  return {RoundToInt32((x * c + cx) - y * s), RoundToInt32(y * c + (x * s + cy))};
}

int Orientation(TPoint u, TPoint v, TPoint w) {
  const int64_t d = (int64_t{v.X} - u.X) * (int64_t{w.Y} - u.Y) - (int64_t{w.X} - u.X) * (int64_t{v.Y} - u.Y);
  return (d > 0) - (d < 0);
}

double Hypot(double a, double b) {
  const long double la = a, lb = b;
  return static_cast<double>(std::sqrt(la * la + lb * lb));
}

// 32-bit wrapping arithmetic, as the segment test is specified in it.
int32_t Sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

}  // namespace

TPoint TPoint::Rotate(double Radians, double CX, double CY) const {
  return RotateWith(*this, std::sin(Radians), std::cos(Radians), CX, CY);
}

TPoint TPoint::Rotate(double Radians, TPoint Center) const { return Rotate(Radians, Center.X, Center.Y); }

double TPoint::AngleBetween(TPoint Other) const {
  const long double dx = static_cast<long double>(Other.X) - X, dy = static_cast<long double>(Other.Y) - Y;
  const float a = static_cast<float>((180.0L / std::numbers::pi_v<long double>) * std::atan2(dy, dx) - 90.0L);
  const float r = a - std::floor(a / 360.0f) * 360.0f;
  return r;
}

TPointArray RotatePoints(const TPointArray& Points, double Radians, double CX, double CY) {
  const double s = std::sin(Radians), c = std::cos(Radians);
  TPointArray result(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) result[i] = RotateWith(Points[i], s, c, CX, CY);
  return result;
}

double DeltaAngle(double DegreesA, double DegreesB, double R) {
  const double a = (DegreesA - DegreesB) + R * 0.5;
  return a - std::floor(a / R) * R - R * 0.5;
}

double DistToLine(TPoint P, TPoint P1, TPoint P2, TPoint& Nearest) {
  Nearest = P1;
  const int32_t dx = Sub32(P2.X, P1.X), dy = Sub32(P2.Y, P1.Y);
  const int32_t len = static_cast<int32_t>(static_cast<uint32_t>(Mul32(dx, dx)) + static_cast<uint32_t>(Mul32(dy, dy)));
  if (len == 0) return Hypot(double(P.X) - P1.X, double(P.Y) - P1.Y);
  const int64_t num = (int64_t{P.X} - P1.X) * dx + (int64_t{P.Y} - P1.Y) * dy;
  const float t = static_cast<float>(static_cast<double>(num) / len);
  if (t < 0) return Hypot(double(P.X) - P1.X, double(P.Y) - P1.Y);
  if (t > 1) {
    Nearest = P2;
    return Hypot(double(P.X) - P2.X, double(P.Y) - P2.Y);
  }
  Nearest = {RoundToInt32(static_cast<float>(dx) * t + static_cast<float>(P1.X)),
             RoundToInt32(static_cast<float>(dy) * t + static_cast<float>(P1.Y))};
  return Hypot(double(P.X) - Nearest.X, double(P.Y) - Nearest.Y);
}

double DistToLine(TPoint P, TPoint P1, TPoint P2) {
  const int32_t dx = Sub32(P2.X, P1.X), dy = Sub32(P2.Y, P1.Y);
  const int32_t len = static_cast<int32_t>(static_cast<uint32_t>(Mul32(dx, dx)) + static_cast<uint32_t>(Mul32(dy, dy)));
  if (len == 0) return Hypot(double(P.X) - P1.X, double(P.Y) - P1.Y);
  const int64_t num = (int64_t{P.X} - P1.X) * dx + (int64_t{P.Y} - P1.Y) * dy;
  const float t = static_cast<float>(static_cast<double>(num) / len);
  if (t < 0) return Hypot(double(P.X) - P1.X, double(P.Y) - P1.Y);
  if (t > 1) return Hypot(double(P.X) - P2.X, double(P.Y) - P2.Y);
  const float nx = static_cast<float>(P1.X) + static_cast<float>(dx) * t;
  const float ny = static_cast<float>(P1.Y) + static_cast<float>(dy) * t;
  return Hypot(double(P.X) - nx, double(P.Y) - ny);
}

TPoint NearestOnEdges(TPoint P, std::span<const std::array<TPoint, 2>> Edges) {
  double best = 0;
  TPoint result{};
  for (size_t i = 0; i < Edges.size(); ++i) {
    TPoint nearest;
    const double d = DistToLine(P, Edges[i][0], Edges[i][1], nearest);
    if (i == 0 || d < best) {
      best = d;
      result = nearest;
    }
  }
  return result;
}

bool PointInTriangle(TPoint P, TPoint A, TPoint B, TPoint C) {
  const int s1 = Orientation(A, B, P), s2 = Orientation(B, C, P), s3 = Orientation(C, A, P);
  const bool hasNeg = s1 < 0 || s2 < 0 || s3 < 0;
  const bool hasPos = s1 > 0 || s2 > 0 || s3 > 0;
  return !(hasNeg && hasPos);
}

bool LinesIntersect(TPoint P1, TPoint P2, TPoint Q1, TPoint Q2, TPoint& Where) {
  const int32_t ax = Sub32(P2.X, P1.X), ay = Sub32(P2.Y, P1.Y);
  const int32_t bx = Sub32(Q1.X, Q2.X), by = Sub32(Q1.Y, Q2.Y);

  const auto [pxLo, pxHi] = std::minmax(P1.X, P2.X);
  const auto [qxLo, qxHi] = std::minmax(Q1.X, Q2.X);
  if (pxHi < qxLo || qxHi < pxLo) return false;
  const auto [pyLo, pyHi] = std::minmax(P1.Y, P2.Y);
  const auto [qyLo, qyHi] = std::minmax(Q1.Y, Q2.Y);
  if (pyHi < qyLo || qyHi < pyLo) return false;

  const int32_t cx = Sub32(P1.X, Q1.X), cy = Sub32(P1.Y, Q1.Y);
  const int32_t f = Sub32(Mul32(ay, bx), Mul32(ax, by));
  const int32_t d = Sub32(Mul32(by, cx), Mul32(bx, cy));
  const int32_t e = Sub32(Mul32(ax, cy), Mul32(ay, cx));
  if (f > 0) {
    if (d < 0 || d > f || e < 0 || e > f) return false;
  } else {
    if (d > 0 || d < f || e > 0 || e < f) return false;
  }
  if (f != 0) {
    const double t = static_cast<double>(d) / f;
    Where = {static_cast<int32_t>(P1.X + Round(ax * t)), static_cast<int32_t>(P1.Y + Round(ay * t))};
  } else {
    Where = Q1;
  }
  return true;
}

bool LinesIntersect(TPoint P1, TPoint P2, TPoint Q1, TPoint Q2) {
  TPoint where;
  return LinesIntersect(P1, P2, Q1, Q2, where);
}

bool PointInPolygon(TPoint P, const TPointArray& Poly) {
  const size_t n = Poly.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const TPoint pi = Poly[i], pj = Poly[j];
    if ((pi.Y <= P.Y && P.Y < pj.Y) || (pj.Y <= P.Y && P.Y < pi.Y)) {
      const double x = static_cast<double>((int64_t{pj.X} - pi.X) * (int64_t{P.Y} - pi.Y)) / (int64_t{pj.Y} - pi.Y);
      if (x > static_cast<double>(int64_t{P.X} - pi.X)) inside = !inside;
    }
  }
  return inside;
}
