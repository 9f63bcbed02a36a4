#include "geometry/pointarray_cluster.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/pointarray.h"
#include "geometry/rounding.h"
#include "geometry/work_grid.h"

namespace {

// Below this many points the quadratic list walk beats building a grid.
constexpr size_t CLUSTER_GRID_THRESHOLD = 700;

class TNearTest {
public:
  TNearTest(float xRad, float yRad) : XX(xRad * xRad), YY(yRad * yRad), XY(XX * YY) {}

  bool Near(int64_t dx, int64_t dy) const {
    return static_cast<float>(dy * dy) * XX + static_cast<float>(dx * dx) * YY <= XY;
  }
  bool Near(TPoint a, TPoint b) const { return Near(int64_t{a.X} - b.X, int64_t{a.Y} - b.Y); }

private:
  float XX, YY, XY;
};

// The grid flood fill of Cluster. Each cell has a "present" flag and a "span
// done" flag; the latter marks a window span of a row as emptied for good, so
// later searches skip it (points are only ever removed).
class TClusterGrid {
public:
  TClusterGrid(const TPointArray& points, float xRad, float yRad) : TClusterGrid(points, xRad, yRad, Bounds(points)) {}

  T2DPointArray Run(const TPointArray& points) {
    T2DPointArray groups;
    std::vector<std::pair<int64_t, int64_t>> stack;
    for (TPoint p : points) {
      const int64_t gx = Grid.GX(p), gy = Grid.GY(p);
      uint8_t& cell = Grid.At(gx, gy);
      if (!(cell & PRESENT)) continue;
      TPointArray group{p};
      cell &= ~PRESENT;
      stack.push_back({gx, gy});
      while (!stack.empty()) {
        const auto [qx, qy] = stack.back();
        stack.pop_back();
        Collect(qx, qy, group, stack);
      }
      groups.push_back(std::move(group));
    }
    return groups;
  }

private:
  static constexpr uint8_t PRESENT = 1;
  static constexpr uint8_t SPAN_DONE = 2;

  TClusterGrid(const TPointArray& points, float xRad, float yRad, const TBox& b)
      : Test(xRad, yRad), RX(Margin(xRad, b.X1, b.X2)), RY(Margin(yRad, b.Y1, b.Y2)),
        Grid(b.X1 - RX, b.Y1 - RY, Span(b.X1, b.X2) + 2 * RX, Span(b.Y1, b.Y2) + 2 * RY, "TPointArray.Cluster") {
    Grid.Mark(points, PRESENT);
  }

  static int64_t Span(int32_t lo, int32_t hi) { return int64_t{hi} - lo + 1; }
  // The search window's half-size on an axis. Points further apart than the
  // bounds never meet, so the window need not be wider than the bounds.
  static int64_t Margin(float radius, int32_t lo, int32_t hi) {
    return std::min<int64_t>(Round(std::fabs(radius)), Span(lo, hi));
  }

  void Collect(int64_t qx, int64_t qy, TPointArray& group, std::vector<std::pair<int64_t, int64_t>>& stack) {
    for (int64_t r = qy - RY; r <= qy + RY; ++r) {
      uint8_t* row = Grid.Row(r);
      uint8_t& spanDone = row[qx + RX];
      if (spanDone & SPAN_DONE) continue;
      bool allTaken = true;
      for (int64_t c = qx - RX; c <= qx + RX; ++c) {
        if (!(row[c] & PRESENT)) continue;
        if (Test.Near(c - qx, r - qy)) {
          group.push_back(Grid.ToPoint(c, r));
          row[c] &= ~PRESENT;
          stack.push_back({c, r});
        } else {
          allTaken = false;
        }
      }
      if (allTaken) spanDone |= SPAN_DONE;
    }
  }

  TNearTest Test;
  int64_t RX, RY;
  TWorkGrid<uint8_t> Grid;
};

// Partition's groups: each keeps its anchor, the first point it received.
template <class NearAnchor>
T2DPointArray PartitionByAnchor(const TPointArray& points, NearAnchor nearAnchor) {
  if (points.size() <= 1) return points.empty() ? T2DPointArray{} : T2DPointArray{points};
  T2DPointArray groups;
  groups.reserve(32);
  for (TPoint p : points) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const TPointArray& g) { return nearAnchor(p, g[0]); });
    if (it == groups.end()) groups.push_back({p});
    else it->push_back(p);
  }
  return groups;
}

}  // namespace

T2DPointArray Split(const TPointArray& Points, float xRad, float yRad) {
  if (Points.size() <= 1) return Points.empty() ? T2DPointArray{} : T2DPointArray{Points};
  const TNearTest test(xRad, yRad);
  TPointArray w = Points;
  int64_t m = static_cast<int64_t>(w.size()) - 1;  // w[0..m] are the points not yet grouped
  T2DPointArray groups;
  TPointArray group;
  while (m >= 0) {
    if (!group.empty()) groups.push_back(group);
    group.clear();
    group.push_back(w[0]);
    w[0] = w[m--];
    for (size_t j = 0; j < group.size(); ++j) {
      const TPoint member = group[j];
      for (int64_t k = 0; k <= m;) {
        if (test.Near(member, w[k])) {
          group.push_back(w[k]);
          w[k] = w[m--];
        } else {
          ++k;
        }
      }
    }
  }
  groups.push_back(std::move(group));
  return groups;
}

T2DPointArray Split(const TPointArray& Points, float Rad) { return Split(Points, Rad, Rad); }

T2DPointArray Cluster(const TPointArray& Points, float xRad, float yRad) {
  if (Points.size() < CLUSTER_GRID_THRESHOLD) return Split(Points, xRad, yRad);
  return TClusterGrid(Points, xRad, yRad).Run(Points);
}

T2DPointArray Cluster(const TPointArray& Points, float Rad) { return Cluster(Points, Rad, Rad); }

T2DPointArray Partition(const TPointArray& Points, int32_t Width, int32_t Height) {
  return PartitionByAnchor(Points, [=](TPoint p, TPoint a) {
    return std::llabs(int64_t{p.X} - a.X) <= Width && std::llabs(int64_t{p.Y} - a.Y) <= Height;
  });
}

T2DPointArray Partition(const TPointArray& Points, int32_t Dist) {
  const int64_t dist2 = int64_t{Dist} * Dist;
  return PartitionByAnchor(Points, [=](TPoint p, TPoint a) {
    const int64_t dx = int64_t{p.X} - a.X, dy = int64_t{p.Y} - a.Y;
    return dx * dx + dy * dy <= dist2;
  });
}

T2DPointArray PartitionEx(const TPointArray& Points, TPoint StartPoint, int32_t BoxWidth, int32_t BoxHeight) {
  if (BoxWidth < 1 || BoxHeight < 1)
    RaiseTavikException("TPointArray.PartitionEx: Box size must be at least 1x1, got %dx%d", BoxWidth, BoxHeight);
  if (Points.empty()) return {};
  const TBox b = Bounds(Points);
  const int64_t gx = std::min(StartPoint.X, b.X1), gy = std::min(StartPoint.Y, b.Y1);
  const int64_t cols = (int64_t{b.X2} - gx + 1 + BoxWidth - 1) / BoxWidth;
  // Cell numbers are row by row; the grid may be far larger than the number
  // of points, so cells are found by sorting instead of by a dense table.
  std::vector<int64_t> cell(Points.size());
  for (size_t i = 0; i < Points.size(); ++i)
    cell[i] = (Points[i].Y - gy) / BoxHeight * cols + (Points[i].X - gx) / BoxWidth;
  std::vector<uint32_t> order(Points.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return cell[a] < cell[b]; });
  T2DPointArray groups;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || cell[order[i]] != cell[order[i - 1]]) groups.emplace_back();
    groups.back().push_back(Points[order[i]]);
  }
  return groups;
}

T2DPointArray PartitionEx(const TPointArray& Points, int32_t BoxWidth, int32_t BoxHeight) {
  return PartitionEx(Points, {2147483647, 2147483647}, BoxWidth, BoxHeight);
}
