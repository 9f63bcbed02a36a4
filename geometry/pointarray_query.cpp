/*
 * Selects points with one-pass predicates and answers distance questions about point sets. The
 * Extract and Exclude functions for boxes, quads, polygons and rings differ just in the test they
 * pass to Filter. A pie slice is a half-plane filter followed by ExtractDist, and its exclusion
 * inverts that result over the bounds. ReduceByDistance and the PointsNearby overloads build a
 * kd-tree, while the remaining searches scan the array. Distances are compared as 64-bit squares
 * where possible, so no root is needed.
 */
#include "geometry/pointarray_query.h"

#include <algorithm>
#include <cmath>

#include "geometry/kdpointtree.h"
#include "geometry/pointarray.h"
#include "geometry/pointarray_setops.h"
#include "geometry/same_value.h"

namespace {

// Room for the whole input is reserved up front to avoid regrowth, then given back, since a narrow
// filter may keep few points.
template <class Keep>
TPointArray Filter(const TPointArray& points, Keep keep) {
  TPointArray result;
  result.reserve(points.size());
  for (TPoint p : points)
    if (keep(p)) result.push_back(p);
  result.shrink_to_fit();
  return result;
}

// Squares are formed in 64 bits because an int32 square already overflows at a gap of 46341. The
// sum fits as long as both gaps stay below 2^31.
inline int64_t SquaredDistance(TPoint a, TPoint b) {
  const int64_t dx = int64_t{a.X} - b.X, dy = int64_t{a.Y} - b.Y;
  return dx * dx + dy * dy;
}

// An angle wrapped into [0, 360): the quotient in Single, the rest in extended
// precision, the result kept as a Single.
double WrapDegrees(float degrees) {
  // Truncation goes towards zero, so the remainder keeps the sign of the input and a negative one
  // needs a full turn added: 450 gives 90, -90 gives 270.
  const float turns = std::trunc(degrees / 360.0f);
  double wrapped = static_cast<float>(static_cast<long double>(degrees) - static_cast<long double>(turns) * 360);
  if (wrapped < 0) wrapped += 360;
  return wrapped;
}

constexpr long double DEG_TO_RAD = 3.14159265358979323846264338327950288L / 180;

// The cosine and sine of a compass angle turned back by 90 degrees, the
// direction of a slice's bounding ray in the half-plane tests. Quarter turns
// come out exact and the two halves of each quadrant mirror each other, so
// that points on a ray along an axis or a diagonal test as exactly on it
// (a plain radian conversion leaves a residue of either sign there).
void RayDirection(double degrees, double& c, double& s) {
  // Compass 0 becomes 270 here, quadrant 3 with rest 0, and yields c = 0, s = -1, which points up
  // with Y downwards. Compass 90 becomes 0 and yields (1, 0), to the right.
  long double r = std::fmod(static_cast<long double>(degrees) - 90, 360.0L);
  if (r < 0) r += 360;
  const int quadrant = static_cast<int>(r / 90) & 3;
  const long double rest = r - 90.0L * quadrant;
  double sr, cr;
  if (rest == 0) {
    sr = 0;
    cr = 1;
  } else if (rest == 45) {
    sr = cr = std::sqrt(0.5);
  } else if (rest < 45) {
    sr = static_cast<double>(std::sin(rest * DEG_TO_RAD));
    cr = static_cast<double>(std::cos(rest * DEG_TO_RAD));
  } else {
    // Angles above 45 are computed from their complement, so 60 uses the very same sine and cosine
    // values as 30 with the roles exchanged.
    sr = static_cast<double>(std::cos((90 - rest) * DEG_TO_RAD));
    cr = static_cast<double>(std::sin((90 - rest) * DEG_TO_RAD));
  }
  // Turns the first-quadrant pair by whole quarter turns through swaps and sign changes alone,
  // which adds no rounding error.
  switch (quadrant) {
    case 0: c = cr; s = sr; break;
    case 1: c = -sr; s = cr; break;
    case 2: c = -cr; s = -sr; break;
    default: c = sr; s = -cr; break;
  }
}

}  // namespace

TPointArray ExtractBox(const TPointArray& Points, const TBox& Box) {
  return Filter(Points, [&](TPoint p) { return Box.Contains(p); });
}

TPointArray ExcludeBox(const TPointArray& Points, const TBox& Box) {
  return Filter(Points, [&](TPoint p) { return !Box.Contains(p); });
}

TPointArray ExtractQuad(const TPointArray& Points, const TQuad& Quad) {
  return Filter(Points, [&](TPoint p) { return Quad.Contains(p); });
}

TPointArray ExcludeQuad(const TPointArray& Points, const TQuad& Quad) {
  return Filter(Points, [&](TPoint p) { return !Quad.Contains(p); });
}

TPointArray ExtractPolygon(const TPointArray& Points, const TPolygon& Polygon) {
  return Filter(Points, [&](TPoint p) { return Polygon.Contains(p); });
}

TPointArray ExcludePolygon(const TPointArray& Points, const TPolygon& Polygon) {
  return Filter(Points, [&](TPoint p) { return !Polygon.Contains(p); });
}

TPointArray ExtractDist(const TPointArray& Points, TPoint Center, float MinDist, float MaxDist) {
  // The squares lose the sign, so a limit of -5 acts like 5. An offset of (3, 4) has d2 = 25 and
  // passes for limits 5 to 10.
  const double min2 = MinDist * MinDist, max2 = MaxDist * MaxDist;
  return Filter(Points, [&](TPoint p) {
    const double d2 = static_cast<double>(SquaredDistance(p, Center));
    return min2 <= d2 && d2 <= max2;
  });
}

TPointArray ExcludeDist(const TPointArray& Points, TPoint Center, double MinDist, double MaxDist) {
  // These limits are doubles and are squared as such, unlike the Single squares in ExtractDist, so
  // for limits with many digits the two functions can place the boundary slightly differently.
  const double min2 = MinDist * MinDist, max2 = MaxDist * MaxDist;
  return Filter(Points, [&](TPoint p) {
    const double d2 = static_cast<double>(SquaredDistance(p, Center));
    return d2 <= min2 || d2 >= max2;
  });
}

TPointArray ExtractPie(const TPointArray& Points, float StartDegree, float EndDegree, float MinRadius,
                       float MaxRadius, TPoint Center) {
  double s = WrapDegrees(StartDegree), e = WrapDegrees(EndDegree);
  if (SameDouble(s, e)) return ExtractDist(Points, Center, MinRadius, MaxRadius);
  if (EndDegree < StartDegree) std::swap(s, e);
  // Puts the end behind the start when the slice crosses the top: 350 to 370 wraps to 350 and 10,
  // and the end becomes 370 again, a slice of 20 degrees.
  if (s > e) e += 360;
  // A slice wider than a half turn is taken as the complement of the narrow
  // rest, which the two half-plane tests can describe.
  const bool wide = std::max(s, e) - std::min(s, e) > 180;
  // Turning both rays by 180 degrees flips the signs of a and b, so the test below describes the
  // rest outside the slice and the comparison with wide inverts it. For 0 to 270 the rest is the
  // upper left quarter, and everything else is taken.
  if (wide) {
    s += 180;
    e += 180;
  }
  double c1, s1, c2, s2;
  RayDirection(s, c1, s1);
  RayDirection(e, c2, s2);
  const TPointArray taken = Filter(Points, [&](TPoint p) {
    const double dx = static_cast<double>(p.X) - Center.X, dy = static_cast<double>(p.Y) - Center.Y;
    // The sign of a tells on which side of the starting ray the point lies, that of b the same for
    // the ending ray. For 0 to 90 they reduce to a = dx and b = dy, so a > 0 and b < 0 picks the
    // upper right quarter.
    const double a = c1 * dy - s1 * dx, b = c2 * dy - s2 * dx;
    return (a > 0 && b < 0) != wide;
  });
  return ExtractDist(taken, Center, MinRadius, MaxRadius);
}

TPointArray ExcludePie(const TPointArray& Points, float StartDegree, float EndDegree, float MinRadius,
                       float MaxRadius, TPoint Center) {
  if (Points.empty()) return {};
  return Invert(ExtractPie(Points, StartDegree, EndDegree, MinRadius, MaxRadius, Center), Bounds(Points));
}

TPointArray ExcludePoints(const TPointArray& Self, const TPointArray& Points) { return Difference(Self, Points); }

TPointArray ReduceByDistance(const TPointArray& Points, int32_t Dist) {
  if (Points.size() < 2) return Points;
  // Repeats are removed first, so the tree holds each position once.
  TPointArray unique = Unique(Points);
  TKDPointTree tree = TKDPointTree::Create(unique);
  const int64_t dist2 = int64_t{Dist} * Dist;
  TPointArray result;
  result.reserve(1024);
  for (const TKDPointNode& node : tree.Data) {
    // The node is read by reference, so marks set earlier in this loop are seen. A point that gets
    // here is further than Dist from all points kept so far, as any closer one would have hidden
    // it.
    if (node.idden) continue;
    const TPoint p = node.Split;
    // The box is clamped to the int32 range, because a wrapped corner near the limits would turn
    // it inside out.
    const TBox around{static_cast<int32_t>(std::max<int64_t>(int64_t{p.X} - Dist, INT32_MIN)),
                      static_cast<int32_t>(std::max<int64_t>(int64_t{p.Y} - Dist, INT32_MIN)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t{p.X} + Dist, INT32_MAX)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t{p.Y} + Dist, INT32_MAX))};
    // The box query only preselects; the circle decides. With Dist 5 an offset of (3, 4) is hidden
    // (25 >= 25), while (4, 4) lies in the box but stays (32 > 25).
    for (int32_t index : tree.RawRangeQuery(around))
      if (dist2 >= SquaredDistance(tree.Data[index].Split, p)) tree.Data[index].idden = 1;
    result.push_back(p);
  }
  return result;
}

TPointArray PointsNearby(const TPointArray& Self, const TPointArray& Other, double MinDist, double MaxDist) {
  return PointsNearby(Self, Other, MinDist, MinDist, MaxDist, MaxDist);
}

TPointArray PointsNearby(const TPointArray& Self, const TPointArray& Other, double MinDistX, double MinDistY,
                         double MaxDistX, double MaxDistY) {
  if (Self.empty() || Other.empty()) return {};
  TPointArray copy = Self;
  TKDPointTree tree = TKDPointTree::Create(copy);
  TPointArray result;
  result.reserve(1024);
  for (TPoint q : Other) {
    // The same tree serves each q in turn and nothing here removes duplicates, so returning a
    // point at most once depends entirely on this query. The result is grouped by the points of
    // Other.
    const TPointArray found = tree.RangeQueryEx(q, MinDistX, MinDistY, MaxDistX, MaxDistY, true);
    result.insert(result.end(), found.begin(), found.end());
  }
  return result;
}

bool IsPointNearby(const TPointArray& Points, TPoint Other, double MinDist, double MaxDist) {
  for (TPoint p : Points) {
    // The distance is rounded to Single before it meets the double limits, which can decide cases
    // that lie very close to a limit.
    const float d = static_cast<float>(std::sqrt(static_cast<double>(SquaredDistance(p, Other))));
    if (MinDist <= d && d <= MaxDist) return true;
  }
  return false;
}

bool IsPointNearby(const TPointArray& Points, TPoint Other, double MinDistX, double MinDistY, double MaxDistX,
                   double MaxDistY) {
  const float minX = static_cast<float>(MinDistX), minY = static_cast<float>(MinDistY);
  const float maxX = static_cast<float>(MaxDistX), maxY = static_cast<float>(MaxDistY);
  for (TPoint p : Points) {
    const float dx = static_cast<float>(std::llabs(int64_t{p.X} - Other.X));
    const float dy = static_cast<float>(std::llabs(int64_t{p.Y} - Other.Y));
    // Each axis must fall within its own limits, so this accepts four corner rectangles, not an
    // elliptical ring as PointsNearby does. With limits 2 to 5 on both axes the offset (3, 0)
    // fails, because 0 is below the minimum in Y.
    if (minX <= dx && dx <= maxX && minY <= dy && dy <= maxY) return true;
  }
  return false;
}

TPoint NearestPoint(const TPointArray& Points, TPoint Other) {
  if (Points.empty()) return {};
  TPoint best = Points[0];
  int64_t bestD2 = SquaredDistance(best, Other);
  for (TPoint p : Points)
    if (const int64_t d2 = SquaredDistance(p, Other); d2 < bestD2) {
      best = p;
      bestD2 = d2;
    }
  return best;
}

TPoint FurthestPoint(const TPointArray& Points, TPoint Other) {
  if (Points.empty()) return {};
  TPoint best = Points[0];
  int64_t bestD2 = SquaredDistance(best, Other);
  for (TPoint p : Points)
    if (const int64_t d2 = SquaredDistance(p, Other); d2 > bestD2) {
      best = p;
      bestD2 = d2;
    }
  return best;
}

TPointArray Extremes(const TPointArray& Points) {
  if (Points.empty()) return TPointArray(4);
  // All four slots start at the first point, so left never exceeds right and top never exceeds
  // bottom. That is why one point cannot improve both ends of an axis, and the else branches below
  // miss nothing.
  TPointArray r(4, Points[0]);
  for (TPoint p : Points) {
    if (p.X > r[0].X) r[0] = p;
    else if (p.X < r[2].X) r[2] = p;
    if (p.Y > r[1].Y) r[1] = p;
    else if (p.Y < r[3].Y) r[3] = p;
  }
  return r;
}
