/*
 * Derives shape measures from the convex hull of a point array. ConvexHull discards interior
 * points, sorts the rest and builds the outline in two passes; Density, FurthestPoints and
 * MinAreaRect then work on that smaller outline. QuadFromPoints and the quad Merge are thin layers
 * over MinAreaRect.
 */
#include "geometry/pointarray_hull.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/rounding.h"
#include "geometry/same_value.h"

namespace {

// The sign tells the turn at o from a to b: o = (0, 0), a = (1, 0), b = (0, 1) gives 1, swapping a
// and b gives -1, and points on one line give 0. Coordinates are widened before subtracting, so
// the differences cannot overflow.
inline int64_t Cross(TPoint o, TPoint a, TPoint b) {
  return (int64_t{a.X} - o.X) * (int64_t{b.Y} - o.Y) - (int64_t{a.Y} - o.Y) * (int64_t{b.X} - o.X);
}

constexpr long double HALF_PI = 1.5707963267948966;
constexpr long double PI = 3.14159265358979323846264338327950288L;

}  // namespace

TPolygon ConvexHull(const TPointArray& Points) {
  if (Points.size() <= 3) return TPolygon(Points);
  // Points strictly inside the quadrilateral of the four extreme points can
  // be no hull vertex; dropping them first leaves little to sort.
  TPoint left = Points[0], top = left, right = left, bottom = left;
  for (TPoint p : Points) {
    if (p.X < left.X) left = p;
    if (p.X > right.X) right = p;
    if (p.Y < top.Y) top = p;
    if (p.Y > bottom.Y) bottom = p;
  }
  std::vector<uint64_t> keys;
  keys.reserve(Points.size());
  for (TPoint p : Points) {
    // Strict tests keep points lying on an edge. If two neighbouring extremes coincide, their
    // product is 0 and nothing is dropped.
    if (Cross(left, top, p) > 0 && Cross(top, right, p) > 0 && Cross(right, bottom, p) > 0 && Cross(bottom, left, p) > 0)
      continue;
    keys.push_back(uint64_t{static_cast<uint32_t>(p.X) ^ 0x80000000u} << 32 | (static_cast<uint32_t>(p.Y) ^ 0x80000000u));
  }
  // The chain needs the points ordered by X and, on equal X, by Y (ordered by
  // X alone, a column of points could leave some outside the hull): one
  // 64-bit key per point, X then Y, both biased to unsigned.
  std::sort(keys.begin(), keys.end());
  TPointArray s(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    s[i] = {static_cast<int32_t>(static_cast<uint32_t>(keys[i] >> 32) ^ 0x80000000u),
            static_cast<int32_t>(static_cast<uint32_t>(keys[i]) ^ 0x80000000u)};
  TPointArray h(2 * s.size());
  size_t k = 0;
  // Popping on zero as well as on negative turns removes repeated points and points in the middle
  // of an edge: (0, 0), (1, 0), (2, 0) leaves the two ends.
  for (TPoint p : s) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p) <= 0) --k;
    h[k++] = p;
  }
  // The second pass walks back from the next-to-last point, and this limit stops it from popping
  // the end of the first chain.
  const size_t t = k + 1;
  for (size_t i = s.size() - 1; i-- > 0;) {
    while (k >= t && Cross(h[k - 2], h[k - 1], s[i]) <= 0) --k;
    h[k++] = s[i];
  }
  h.resize(k - 1);  // the last vertex repeats the first
  return TPolygon(std::move(h));
}

double Density(const TPointArray& Points) {
  if (Points.empty()) return 0;
  float v = static_cast<float>(static_cast<double>(Points.size()) / ConvexHull(Points).Area());
  // A hull of zero area makes the quotient infinite, which also ends up as 1.
  if (v >= 1 || std::isnan(v)) v = 1;
  return v;
}

void FurthestPoints(const TPointArray& Points, TPoint& A, TPoint& B) {
  if (Points.size() < 2) {
    A = B = Points.empty() ? TPoint{} : Points[0];
    return;
  }
  A = Points[0];
  B = Points[1];
  // The two points furthest apart in a set are hull vertices, so searching the hull is enough.
  if (Points.size() > 2) ConvexHull(Points).FurthestPoints(A, B);
}

TQuad MinAreaRect(const TPointArray& Points) {
  if (Points.size() < 2) return {};
  const TPolygon h = ConvexHull(Points);
  const size_t n = h.size();

  // One orientation per hull edge, the closing edge last; repeats dropped.
  TDoubleArray angles;
  // A smallest enclosing rectangle has a side along some hull edge, so trying the edge directions
  // suffices.
  for (size_t i = 0; i < n; ++i) {
    const double theta = static_cast<double>(h[i].AngleBetween(h[(i + 1) % n]) * PI / 180);
    if (std::none_of(angles.begin(), angles.end(), [&](double a) { return SameDouble(a, theta); }))
      angles.push_back(theta);
  }

  double best = DBL_MAX, bc = 0, be = 0, bf = 0, min1 = 0, max1 = 0, min2 = 0, max2 = 0;
  for (double theta : angles) {
    // c is the cosine of theta, e its negated sine and f its sine, so p and q below are
    // coordinates along and across the edge. At 90 degrees p = Y and q = -X.
    const double c = static_cast<double>(std::cos(static_cast<long double>(theta)));
    const double e = static_cast<double>(std::cos(theta + HALF_PI));
    const double f = static_cast<double>(std::cos(theta - HALF_PI));
    double lo1 = h[0].X * c + h[0].Y * f, hi1 = lo1;
    double lo2 = h[0].X * e + h[0].Y * c, hi2 = lo2;
    for (TPoint v : h) {
      const double p = v.X * c + v.Y * f, q = v.X * e + v.Y * c;
      if (p > hi1) hi1 = p;
      else if (p < lo1) lo1 = p;
      if (q > hi2) hi2 = q;
      else if (q < lo2) lo2 = q;
    }
    const double area = (hi2 - lo2) * (hi1 - lo1);
    // On equal areas the orientation of the earlier edge stays.
    if (area < best) {
      best = area;
      bc = c, be = e, bf = f;
      min1 = lo1, max1 = hi1, min2 = lo2, max2 = hi2;
    }
  }
  // Turns rectangle coordinates back into the original axes, rounding just here.
  auto corner = [&](double u, double v) { return TPoint{RoundToInt32(bc * u + be * v), RoundToInt32(bf * u + bc * v)}; };
  return {corner(min1, min2), corner(max1, min2), corner(max1, max2), corner(min1, max2)};
}

TQuad QuadFromPoints(const TPointArray& Points) { return MinAreaRect(Points); }

TQuad Merge(const TQuadArray& Quads) {
  TPointArray corners;
  corners.reserve(4 * Quads.size());
  for (const TQuad& q : Quads) corners.insert(corners.end(), {q.Top, q.Right, q.Bottom, q.Left});
  return MinAreaRect(corners);
}
