/*
 * Carries out the polygon operations on the vertex array the type inherits, treating the last
 * vertex as joined to the first. Turns and orientation are read from the sign of cross products
 * computed in 64 bits. Expand rebuilds the corners from shifted edges, DouglasPeucker splits index
 * ranges at the vertex furthest from a chord, and Triangulate cuts ears in passes until at most
 * three vertices remain or a pass finds none.
 */
#include "geometry/polygon.h"

#include <cmath>

#include "geometry/planar.h"
#include "geometry/pointarray.h"
#include "geometry/pointarray_setops.h"

namespace {

// Positive when o, a, b turn clockwise on screen: (0, 0), (1, 0), (0, 1) gives 1. Its size is
// twice the triangle's area.
int64_t Cross(TPoint o, TPoint a, TPoint b) {
  return (int64_t{a.X} - o.X) * (int64_t{b.Y} - o.Y) - (int64_t{a.Y} - o.Y) * (int64_t{b.X} - o.X);
}

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// Twice the signed area: positive when the vertices run clockwise on the
// screen (Y downwards).
double SignedDoubleArea(const TPointArray& p) {
  double sum = 0;
  // j trails i and starts at the last vertex, which brings in the closing edge; for no vertices
  // its wrapped value is never used.
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    sum += static_cast<double>(int64_t{p[j].X} * p[i].Y - int64_t{p[j].Y} * p[i].X);
  return sum;
}

struct TSinglePoint {
  float X, Y;
};

}  // namespace

// The leading :: is needed because the member's own name would otherwise be found first.
TBox TPolygon::Bounds() const { return ::Bounds(*this); }

TPoint TPolygon::Mean() const { return ::Mean(*this); }

double TPolygon::Area() const {
  if (empty()) return 0;
  return std::fabs(SignedDoubleArea(*this)) * 0.5;
}

bool TPolygon::Contains(TPoint P) const { return PointInPolygon(P, *this); }

TPoint TPolygon::NearestEdge(TPoint P) const {
  if (empty()) return {};
  const TPolygon& p = *this;
  float best = 16777215;
  TPoint result = p[0];
  for (size_t i = 0; i < size(); ++i) {
    TPoint nearest;
    const float d = static_cast<float>(DistToLine(P, p[i], p[(i + 1) % size()], nearest));
    if (d < best) {
      best = d;
      result = nearest;
    }
  }
  return result;
}

bool TPolygon::IsConvex() const {
  const size_t n = size();
  if (n < 3) return false;
  const TPolygon& p = *this;
  // The reference is truncated to 32 bits, as the product with it was 32-bit.
  const int ref = Sign(static_cast<int32_t>(Cross(p[0], p[1], p[2])));
  for (size_t i = 0; i < n; ++i)
    if (Sign(Cross(p[i], p[(i + 1) % n], p[(i + 2) % n])) * ref <= 0) return false;
  return true;
}

bool TPolygon::ContainsLine(TPoint A1, TPoint A2) const {
  if (empty()) return false;
  const TPolygon& p = *this;
  for (size_t i = 0; i < size(); ++i) {
    const TPoint e1 = p[i], e2 = p[(i + 1) % size()];
    if (LinesIntersect(A1, A2, e1, e2) && !(A1 == e1 || A1 == e2 || A2 == e1 || A2 == e2)) return false;
  }
  return true;
}

TPolygon TPolygon::Expand(int32_t Amount) const {
  const size_t n = size();
  if (n < 2) return *this;
  const TPolygon& p = *this;
  std::vector<std::pair<TSinglePoint, TSinglePoint>> edges(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t m = (i + 1) % n;
    // The direction of the edge's normal. For (0, 0) to (10, 0) theta is 270 degrees, so Amount 2
    // moves the edge to Y = -2, up and out of a clockwise polygon.
    const long double theta =
        std::atan2(static_cast<long double>(p[i].Y) - p[m].Y, static_cast<long double>(p[i].X) - p[m].X) + 1.5707963267948966L;
    const double s = static_cast<double>(std::sin(theta)), c = static_cast<double>(std::cos(theta));
    edges[i] = {{static_cast<float>(p[i].X + Amount * c), static_cast<float>(p[i].Y + Amount * s)},
                {static_cast<float>(p[m].X + Amount * c), static_cast<float>(p[m].Y + Amount * s)}};
  }
  TPolygon result(n);
  for (size_t k = 0; k < n; ++k) {
    const auto& [a1, a2] = edges[k];
    const auto& [b1, b2] = edges[(k + 1) % n];
    // The new corner is where the lines A * X + B * Y = C of two successive shifted edges cross,
    // solved by Cramer's rule. Nearly parallel edges have no usable crossing, so the shifted end
    // point stands in.
    const float A1 = a1.Y - a2.Y, B1 = a2.X - a1.X, C1 = a2.X * a1.Y - a1.X * a2.Y;
    const float A2 = b1.Y - b2.Y, B2 = b2.X - b1.X, C2 = b2.X * b1.Y - b1.X * b2.Y;
    const double d = double(A1) * B2 - double(B1) * A2;
    if (std::fabs(d) <= 0.001)
      result[k] = {RoundToInt32(a2.X), RoundToInt32(a2.Y)};
    else
      result[k] = {RoundToInt32((double(C1) * B2 - double(B1) * C2) / d), RoundToInt32((double(A1) * C2 - double(C1) * A2) / d)};
  }
  return result;
}

TPolygon TPolygon::DouglasPeucker(double Epsilon) const {
  TPolygon result;
  if (empty()) return result;
  const TPolygon& p = *this;
  // Depth-first over index ranges, left part first, without recursion so long
  // outlines cannot exhaust the stack.
  std::vector<std::pair<size_t, size_t>> pending{{0, size() - 1}};
  while (!pending.empty()) {
    const auto [lo, hi] = pending.back();
    pending.pop_back();
    double dmax = 0;
    size_t index = lo;
    for (size_t i = lo + 1; i <= hi; ++i) {
      const double d = DistToLine(p[i], p[lo], p[hi]);
      if (d > dmax) {
        dmax = d;
        index = i;
      }
    }
    // With nothing farther than 0 there is nothing to split at; a negative
    // Epsilon would otherwise split the same range forever.
    if (Epsilon >= dmax || index == lo) {
      result.push_back(p[lo]);
      result.push_back(p[hi]);
      continue;
    }
    // The right part is pushed first so that the left one is popped first, which keeps the
    // vertices in outline order. index is above lo here, so index - 1 stays within the range.
    pending.push_back({index, hi});
    pending.push_back({lo, index - 1});
  }
  return result;
}

void TPolygon::FurthestPoints(TPoint& A, TPoint& B) const {
  const size_t n = size();
  if (n == 0) {
    A = B = {};
    return;
  }
  const TPolygon& p = *this;
  if (n == 1) {
    A = B = p[0];
    return;
  }
  size_t b = 1;
  int64_t best = 0;
  for (size_t i = 0; i < n; ++i) {
    // b only moves forward, and only while the next vertex is strictly further from the line
    // through this edge; if equality were enough, it could circle forever.
    const TPoint pi = p[i], next = p[(i + 1) % n];
    while (std::llabs(Cross(pi, next, p[b])) < std::llabs(Cross(pi, next, p[(b + 1) % n]))) b = (b + 1) % n;
    const int64_t dx = int64_t{pi.X} - p[b].X, dy = int64_t{pi.Y} - p[b].Y;
    const int64_t d = dx * dx + dy * dy;
    if (d > best) {
      A = pi;
      B = p[b];
      best = d;
    }
  }
}

TTriangleArray TPolygon::Triangulate(float MinArea, int32_t MaxDepth) const {
  TTriangleArray result;
  if (empty()) return result;
  // Ears are corners that turn clockwise in the working order, so vertices
  // given counter-clockwise are reversed into it. Vertices given clockwise are
  // already in it: reversing them too would find no ear and no triangle.
  const bool clockwise = size() > 3 && SignedDoubleArea(*this) > 0;
  TPointArray pts = clockwise ? TPointArray(*this) : Reverse(*this);
  TPointArray tmp(size());
  for (int32_t pass = 1;; ++pass) {
    // The last three vertices become a triangle without the MinArea test.
    if (pts.size() <= 3) {
      if (pts.size() == 3) result.push_back({pts[0], pts[1], pts[2]});
      break;
    }
    const size_t n = pts.size();
    size_t j = 0;
    bool found = false;
    while (j + 1 < n) {
      const TPoint a = pts[j], b = pts[(j + 1) % n], c = pts[(j + 2) % n];
      // The diagonal is tested against the whole polygon, not against what is left in pts.
      if (Cross(a, b, c) >= 0 && ContainsLine(a, c)) {
        if (pass >= MaxDepth || TPolygon{a, b, c}.Area() > MinArea) result.push_back({a, b, c});
        tmp[j] = a;
        // c overwrites the ear's tip b and is met again as the next a, so it stands twice until
        // Unique removes the repeat; that is how pts shrinks. With MinArea 0 a clockwise square A,
        // B, C, D yields ABC and CDA in one pass, leaving only A and C.
        tmp[j + 1] = c;
        j += 2;
        found = true;
      } else {
        tmp[j] = a;
        j += 1;
      }
    }
    if (!found) break;
    std::copy(tmp.begin(), tmp.begin() + static_cast<ptrdiff_t>(j), pts.begin());
    pts = Unique(pts);
  }
  return result;
}

TPointArray TPolygon::Connect() const { return ::Connect(*this); }
