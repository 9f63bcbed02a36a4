/*
 * Measures the shape of a point set by two routes. The distance transform and the skeleton paint
 * the points into a framed grid and work out each cell's distance to background, and the skeleton
 * then climbs that map from its peaks. The circle, circularity and convexity defects start from
 * the convex hull. The concave hulls replace the points by cell means, draw small convex hulls
 * around neighbouring means and trace the border of the drawing.
 */
#include "geometry/pointarray_shape.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry/kdpointtree.h"
#include "geometry/planar.h"
#include "geometry/pointarray.h"
#include "geometry/pointarray2d.h"
#include "geometry/pointarray_cluster.h"
#include "geometry/pointarray_hull.h"
#include "geometry/pointarray_morph.h"
#include "geometry/pointarray_query.h"
#include "geometry/rounding.h"
#include "geometry/triangle.h"
#include "geometry/work_grid.h"

namespace {

// The grid of the distance transform: the bounds with a one-cell frame of
// background, 1 at every point.
TWorkGrid<uint8_t> FramedGrid(const TPointArray& points, const char* operation) {
  // The frame puts background on all four sides of every point, so each row and column of the
  // transform has a distance of 0 to measure from.
  TWorkGrid<uint8_t> grid(Bounds(points), 1, 1, operation);
  grid.Mark(points, 1);
  return grid;
}

// Meijster, Roerdink and Hesselink's exact transform: per column the vertical
// distance to background, then per row the lower envelope of the parabolas.
TSingleMatrix ExactDistanceTransform(const TWorkGrid<uint8_t>& grid) {
  const int64_t w = grid.W, h = grid.H;
  // Vertical distances stay below w + h, so 32 bits hold them.
  std::vector<int32_t> g(static_cast<size_t>(w * h));
  // The column pass, run row after row so that memory is read in order.
  for (int64_t x = 0; x < w; ++x) g[x] = grid.Row(0)[x] ? static_cast<int32_t>(w + h) : 0;
  // Going down, g counts the cells since the last background above; the pass back up lowers it
  // where background below is nearer. A column with three points first reads 0, 1, 2, 3, 0 and
  // ends as 0, 1, 2, 1, 0.
  for (int64_t y = 1; y < h; ++y) {
    const int32_t* above = &g[(y - 1) * w];
    int32_t* row = &g[y * w];
    const uint8_t* inside = grid.Row(y);
    for (int64_t x = 0; x < w; ++x) row[x] = inside[x] ? above[x] + 1 : 0;
  }
  for (int64_t y = h - 2; y >= 0; --y) {
    const int32_t* below = &g[(y + 1) * w];
    int32_t* row = &g[y * w];
    for (int64_t x = 0; x < w; ++x)
      if (below[x] < row[x]) row[x] = below[x] + 1;
  }

  TSingleMatrix result(h, TSingleArray(w));
  // s holds the columns whose parabolas form the envelope, t the first x at which each of them is
  // the lowest; q is the top of both stacks.
  std::vector<int64_t> s(w), t(w);
  for (int64_t y = 0; y < h; ++y) {
    const int32_t* gy = &g[y * w];
    auto f = [gy](int64_t x, int64_t i) { return (x - i) * (x - i) + int64_t{gy[i]} * gy[i]; };
    int64_t q = 0;
    s[0] = 0;
    t[0] = 0;
    for (int64_t u = 1; u < w; ++u) {
      while (q >= 0 && f(t[q], s[q]) > f(t[q], u)) --q;
      if (q < 0) {
        q = 0;
        s[0] = u;
      } else {
        // The x where the parabolas of s[q] and u meet; u is lower only beyond it. The loop above
        // leaves this at or after t[q], so it is not negative and truncating rounds down. With g
        // of 0, 1, 0, column 1 meets column 0 at 2 / 2 = 1 and starts at 2; column 2 then pops it,
        // as 2 > 0 at x = 2, and the middle cell ends at distance 1.
        const double quotient =
            static_cast<double>(u * u - s[q] * s[q] + int64_t{gy[u]} * gy[u] - int64_t{gy[s[q]]} * gy[s[q]]) /
            static_cast<double>(2 * u - 2 * s[q]);
        const int64_t start = 1 + Trunc(quotient);
        // A parabola that would start past the last column never wins inside the grid and is
        // dropped.
        if (start < w) {
          ++q;
          s[q] = u;
          t[q] = start;
        }
      }
    }
    TSingleArray& out = result[y];
    // Read from the right, because the top of the stack covers the last columns; reaching t[q]
    // hands over to the parabola below it.
    for (int64_t u = w - 1; u >= 0; --u) {
      out[u] = static_cast<float>(std::sqrt(static_cast<double>(f(u, s[q]))));
      if (u == t[q]) --q;
    }
  }
  return result;
}

// The neighbour order of the skeleton's climbs.
constexpr int SKELETON_DX[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
constexpr int SKELETON_DY[8] = {0, -1, 0, 1, 1, -1, -1, 1};

int Sign(int64_t v) { return (v > 0) - (v < 0); }

TPoint Midpoint(TPoint a, TPoint b) {
  return {static_cast<int32_t>((int64_t{a.X} + b.X) / 2), static_cast<int32_t>((int64_t{a.Y} + b.Y) / 2)};
}

double Distance(TPoint a, TPoint b) {
  const double dx = static_cast<double>(a.X) - b.X, dy = static_cast<double>(a.Y) - b.Y;
  return std::sqrt(dx * dx + dy * dy);
}

TPoint CircumCentre(TPoint a, TPoint b, TPoint c) { return TTriangle{a, b, c}.Circumcircle().Center(); }

// The cells of the concave hulls: points replaced by the means of cells about
// 2 * Epsilon wide, the grid anchored Round(Epsilon) above-left of the bounds.
TPointArray CellMeans(const TPointArray& points, double epsilon) {
  if (points.empty()) return {};
  const TBox b = Bounds(points);
  const int32_t e = RoundToInt32(epsilon);
  // Cells are at least one pixel, so a tiny Epsilon keeps every point.
  const int32_t size = std::max<int32_t>(RoundToInt32(epsilon * 2 - 1), 1);
  return Means(PartitionEx(points, {b.X1 - e, b.Y1 - e}, size, size));
}

uint64_t PositionKey(TPoint p) { return PointOrderKey(p); }

// The first index of every distinct point.
std::unordered_map<uint64_t, int32_t> FirstPositions(const TPointArray& points) {
  std::unordered_map<uint64_t, int32_t> positions;
  positions.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) positions.emplace(PositionKey(points[i]), static_cast<int32_t>(i));
  return positions;
}

int32_t PositionIn(const std::unordered_map<uint64_t, int32_t>& positions, TPoint p) {
  const auto it = positions.find(PositionKey(p));
  return it == positions.end() ? -1 : it->second;
}

// Positive for a contour running clockwise on screen (Y downwards), as the
// convex hull's vertices do.
int64_t TwiceSignedArea(const TPointArray& contour) {
  int64_t sum = 0;
  for (size_t i = 0; i < contour.size(); ++i) {
    const TPoint a = contour[i], b = contour[(i + 1) % contour.size()];
    sum += int64_t{a.X} * b.Y - int64_t{b.X} * a.Y;
  }
  return sum;
}

}  // namespace

TSingleMatrix DistanceTransform(const TPointArray& Points) {
  if (Points.empty()) return {};
  return ExactDistanceTransform(FramedGrid(Points, "TPointArray.DistanceTransform"));
}

// Marks the peaks, then climbs from each peak that is an end of a marked ridge. Climbed cells are
// marked too, so the order of the peaks affects which later ones still count as ends.
TPointArray QuickSkeleton(const TPointArray& Points) {
  if (Points.empty()) return {};
  const TWorkGrid<uint8_t> grid = FramedGrid(Points, "TPointArray.QuickSkeleton");
  const TSingleMatrix d = ExactDistanceTransform(grid);
  const TPointArray peaks = ArgExtrema(d, 268435455, true, false);
  const int64_t w = grid.W, h = grid.H;
  std::vector<uint8_t> marked(static_cast<size_t>(w * h), 0);
  auto mark = [&](TPoint p) -> uint8_t& { return marked[static_cast<size_t>(p.Y * w + p.X)]; };
  auto inside = [&](int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < w && y < h; };
  for (TPoint p : peaks) mark(p) = 1;

  TPointArray result;
  for (TPoint p : peaks) {
    // An end has at most one marked neighbour, or two that touch along an edge.
    TPoint first{};
    int count = 0;
    bool end = true;
    for (int k = 0; k < 8 && end; ++k) {
      const TPoint n{p.X + SKELETON_DX[k], p.Y + SKELETON_DY[k]};
      if (!inside(n.X, n.Y) || mark(n) != 1) continue;
      if (++count == 1) first = n;
      else if (count == 3 || std::abs(n.X - first.X) + std::abs(n.Y - first.Y) > 1) end = false;
    }
    if (!end) continue;

    TPoint c = p;
    for (int64_t k = 0;; ++k) {
      float v = d[c.Y][c.X];
      bool found = false, stop = false;
      TPoint next{};
      // v rises with each higher neighbour seen, marked or not, so next ends as an unmarked cell
      // higher than all those tried before it. Every step therefore goes strictly uphill, and the
      // climb must end.
      for (int j = 0; j < 8 && !stop; ++j) {
        const TPoint n{c.X + SKELETON_DX[j], c.Y + SKELETON_DY[j]};
        if (!inside(n.X, n.Y) || !(d[n.Y][n.X] > v)) continue;
        v = d[n.Y][n.X];
        if (mark(n) != 1) {
          next = n;
          found = true;
        } else if (k > 0) {
          // From the second step on, a higher marked neighbour means the path has met the
          // skeleton. On the first step it only raises v, so the ridge next to the peak does not
          // stop the climb.
          stop = true;
        }
      }
      if (!found || stop) break;
      // Marked at once, so no later climb adds the cell again; the peaks were marked beforehand,
      // so no path cell is one of them.
      mark(next) = 1;
      result.push_back(next);
      c = next;
    }
  }
  result.insert(result.end(), peaks.begin(), peaks.end());
  const TPoint shift{static_cast<int32_t>(grid.OX), static_cast<int32_t>(grid.OY)};
  for (TPoint& p : result) p += shift;
  return result;
}

TCircle MinAreaCircle(const TPointArray& Points) {
  const TPolygon hull = ConvexHull(Points);
  // Both start at a hull vertex because FurthestPoints leaves them untouched when every vertex is
  // equal.
  TPoint a = hull.empty() ? TPoint{} : hull[0], b = a;
  hull.FurthestPoints(a, b);
  const TPoint m = Midpoint(a, b);
  const TPoint c = FurthestPoint(hull, m);
  // When no vertex is further from the midpoint than an end of the pair, the pair alone fixes the
  // circle. The radius is rounded up: (0, 0) and (5, 0) give centre (2, 0) and radius Ceil(2.5) =
  // 3.
  if (c == a || c == b) return {m.X, m.Y, static_cast<int32_t>(Ceil(Distance(a, b) / 2))};

  const TPoint d = FurthestPoint(hull, CircumCentre(a, b, c));
  auto side = [&](TPoint p) {
    return Sign((int64_t{a.X} - p.X) * (int64_t{b.Y} - p.Y) - (int64_t{a.Y} - p.Y) * (int64_t{b.X} - p.X));
  };
  const TPoint e = side(d) == side(c) ? d : c;

  const TPoint f = FurthestPoint(hull, CircumCentre(a, b, e));
  if (f != a && f != b && f != e) {
    const TPoint n = Midpoint(e, f);
    // Of a and b, the one further from the middle of e and f is kept, and f takes the other's
    // place.
    if (Distance(n, b) > Distance(n, a)) a = b;
    b = f;
    const TPoint g = FurthestPoint(hull, CircumCentre(a, b, e));
    if (g != a && g != b && g != e) a = g;
  }
  return TTriangle{a, b, e}.Circumcircle();
}

TCircle CircleFromPoints(const TPointArray& Points) { return MinAreaCircle(Points); }

double Circularity(const TCircle& Circle, const TPointArray& Points) {
  const TPolygon hull = ConvexHull(Points);
  if (hull.size() <= 1 || Circle.Radius == 0) return 0;
  double m = 16777215;
  for (size_t i = 0; i < hull.size(); ++i)
    m = std::min(m, DistToLine(Circle.Center(), hull[i], hull[(i + 1) % hull.size()]));
  const int32_t r2 = static_cast<int32_t>(static_cast<uint32_t>(Circle.Radius) * static_cast<uint32_t>(Circle.Radius));
  // A 10 by 10 square with a circle of radius 8 at its centre has m = 5 and gives 25 / 64, about
  // 0.39.
  return m * m / r2;
}

double Circularity(const TPointArray& Points) { return Circularity(MinAreaCircle(Points), Points); }

TPolygon ConcaveHull(const TPointArray& Points, double Epsilon, int32_t kCount) {
  TPointArray centres = CellMeans(Points, Epsilon);
  if (centres.size() <= 2) return TPolygon(centres);
  TKDPointTree tree = TKDPointTree::Create(centres);
  TPointArray outlines;
  for (size_t i = 0; i < tree.Data.size(); ++i) {
    // Each hull covers just one mean's neighbourhood, which lets the border round all of them
    // follow a dent that a single hull would bridge.
    const TPointArray near = tree.KNearest(tree.Data[i].Split, kCount, false);
    if (near.size() < 2) continue;
    const TPointArray outline = Connect(ConvexHull(near));
    outlines.insert(outlines.end(), outline.begin(), outline.end());
  }
  // The tolerance never drops below 2: Epsilon 2.5 gives 2 and Epsilon 6 gives 3.
  const double tolerance = std::max<double>(static_cast<float>(Epsilon / 2), 2);
  return TPolygon(Border(outlines)).DouglasPeucker(tolerance);
}

TPolygonArray ConcaveHullEx(const TPointArray& Points, double MaxLeap, double Epsilon) {
  TPointArray centres = CellMeans(Points, Epsilon);
  // Up to two means are returned as they are, so no points give one empty polygon rather than an
  // empty array.
  if (centres.size() <= 2) return {TPolygon(centres)};
  if (MaxLeap == -1) {
    const double area = ConvexHull(centres).Area();
    // The root of the area per mean estimates their spacing, and the factor turns it into a
    // diagonal step: an area of 900 over 9 means gives Ceil(10 * 1.414) = 15.
    MaxLeap = static_cast<double>(Ceil(std::sqrt(area / static_cast<double>(centres.size())) * std::sqrt(2.0)));
  }
  MaxLeap = std::max(MaxLeap, Epsilon * 2);
  TKDPointTree tree = TKDPointTree::Create(centres);
  TPointArray outlines;
  for (size_t i = 0; i < tree.Data.size(); ++i) {
    const TPointArray near = tree.RangeQueryEx(tree.Data[i].Split, MaxLeap, MaxLeap, false);
    if (near.size() < 2) continue;
    const TPointArray outline = Connect(ConvexHull(near));
    outlines.insert(outlines.end(), outline.begin(), outline.end());
  }
  TPolygonArray result;
  for (const TPointArray& group : Cluster(outlines, 2))
    result.push_back(TPolygon(Border(group)).DouglasPeucker(Epsilon));
  return result;
}

// Searches the contour between each hull vertex and the next for the point furthest from the edge
// joining them. In (0, 0), (5, 3), (10, 0), (10, 10), (0, 10) the first vertex finds (5, 3) at
// depth 3.
TPointArray ConvexityDefects(const TPointArray& Points, float Epsilon, EConvexityDefects Mode) {
  const TPolygon hull = ConvexHull(Points);
  if (hull.empty()) return {};
  const auto inHull = FirstPositions(hull);
  const auto inContour = FirstPositions(Points);
  // The stretch of contour between a hull vertex and the next lies before the
  // vertex when the contour runs against the hull (counter-clockwise on
  // screen), after it when it runs with the hull; the stretch across the
  // contour's start is not scanned either way.
  const bool withHull = TwiceSignedArea(Points) > 0;
  TPointArray result;
  for (int32_t i = 0; i < static_cast<int32_t>(Points.size()); ++i) {
    const int32_t r = PositionIn(inHull, Points[i]);
    if (r < 0) continue;
    const TPoint v = hull[r], next = hull[(r + 1) % hull.size()];
    const int32_t n = PositionIn(inContour, next);
    double depth = 0;
    TPoint defect{};
    // A stretch that wraps past the contour's start has its two indices the other way round, and
    // its depth stays 0. In the example above that is the one from (0, 10) at index 4 to (0, 0) at
    // index 0.
    const bool scanned = withHull ? n >= i : n <= i;
    for (int32_t j = std::min(n, i); scanned && j <= std::max(n, i); ++j)
      if (const double dist = DistToLine(Points[j], v, next); dist > depth) {
        depth = dist;
        defect = Points[j];
      }
    // In contour order: the stretch's first vertex, its defect, its last vertex.
    const TPoint first = withHull ? v : next, last = withHull ? next : v;
    if (depth >= Epsilon) {
      // The last vertex of one stretch can be the first of the next, so it is not added twice in a
      // row.
      if (Mode == EConvexityDefects::MINIMAL && (result.empty() || result.back() != first)) result.push_back(first);
      if (depth > 0) result.push_back(defect);
      if (Mode == EConvexityDefects::MINIMAL) result.push_back(last);
    }
    if (Mode == EConvexityDefects::ALL) result.push_back(v);
  }
  return result;
}

// X and Y are sorted separately, so the result need not be an input point: (0, 0), (4, 10), (8, 2)
// give (4, 2).
TPoint Median(const TPointArray& Points) {
  if (Points.empty()) return {};
  TIntegerArray x, y;
  ToAxes(Points, x, y);
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  const size_t h = Points.size() / 2;
  if (Points.size() % 2 == 1) return {x[h], y[h]};
  return {RoundToInt32((static_cast<double>(x[h - 1]) + x[h]) * 0.5), RoundToInt32((static_cast<double>(y[h - 1]) + y[h]) * 0.5)};
}

void ToAxes(const TPointArray& Points, TIntegerArray& X, TIntegerArray& Y) {
  X.resize(Points.size());
  Y.resize(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) {
    X[i] = Points[i].X;
    Y[i] = Points[i].Y;
  }
}
