#include "geometry/pointarray_cluster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <set>

#include "geometry/pointarray.h"
#include "geometry/rounding.h"
#include "geometry/work_grid.h"

namespace {

// Below this many points the quadratic list walk beats building a grid.
constexpr size_t CLUSTER_GRID_THRESHOLD = 700;
// A grid up to this many cells (or 64 per point) beats the sorted set.
constexpr int64_t MAX_DENSE_CLUSTER_CELLS = int64_t{1} << 24;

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

int64_t Span(int32_t lo, int32_t hi) { return int64_t{hi} - lo + 1; }

// The search window's half-size on an axis. Points further apart than the
// bounds never meet, so the window need not be wider than the bounds.
int64_t ClusterMargin(float radius, int32_t lo, int32_t hi) {
  return std::min<int64_t>(Round(std::fabs(radius)), Span(lo, hi));
}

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
      : Test(xRad, yRad), RX(ClusterMargin(xRad, b.X1, b.X2)), RY(ClusterMargin(yRad, b.Y1, b.Y2)),
        Grid(b.X1 - RX, b.Y1 - RY, Span(b.X1, b.X2) + 2 * RX, Span(b.Y1, b.Y2) + 2 * RY, "TPointArray.Cluster") {
    Grid.Mark(points, PRESENT);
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

// The same flood fill over a sorted set of the present positions, for points
// spread so thinly that a grid over their bounds would be mostly empty or too
// large to hold. It visits the present points of each window row by row, left
// to right, exactly as the grid does, so both give the same groups in the same
// order.
class TClusterSparse {
public:
  TClusterSparse(const TPointArray& points, float xRad, float yRad)
      : Test(xRad, yRad), B(Bounds(points)), RX(ClusterMargin(xRad, B.X1, B.X2)), RY(ClusterMargin(yRad, B.Y1, B.Y2)) {
    for (TPoint p : points) Present.insert(Key(p.X, p.Y));
  }

  T2DPointArray Run(const TPointArray& points) {
    T2DPointArray groups;
    std::vector<TPoint> stack;
    for (TPoint p : points) {
      if (Present.erase(Key(p.X, p.Y)) == 0) continue;
      TPointArray group{p};
      stack.push_back(p);
      while (!stack.empty()) {
        const TPoint q = stack.back();
        stack.pop_back();
        Collect(q, group, stack);
      }
      groups.push_back(std::move(group));
    }
    return groups;
  }

private:
  // Row-major order: Y, then X, both biased to unsigned.
  static uint64_t Key(int64_t x, int64_t y) {
    return static_cast<uint64_t>(y + 2147483648LL) << 32 | static_cast<uint64_t>(x + 2147483648LL);
  }
  static int64_t KeyX(uint64_t key) { return static_cast<int64_t>(key & 0xffffffffu) - 2147483648LL; }
  static int64_t KeyY(uint64_t key) { return static_cast<int64_t>(key >> 32) - 2147483648LL; }

  void Collect(TPoint q, TPointArray& group, std::vector<TPoint>& stack) {
    // Windows are cut to the bounds, outside which nothing is present.
    const int64_t xLo = std::max<int64_t>(q.X - RX, B.X1), xHi = std::min<int64_t>(q.X + RX, B.X2);
    const int64_t yLo = std::max<int64_t>(q.Y - RY, B.Y1), yHi = std::min<int64_t>(q.Y + RY, B.Y2);
    auto it = Present.lower_bound(Key(xLo, yLo));
    while (it != Present.end()) {
      const int64_t x = KeyX(*it), y = KeyY(*it);
      if (y > yHi) break;
      if (x < xLo) {
        it = Present.lower_bound(Key(xLo, y));
      } else if (x > xHi) {
        if (y == yHi) break;
        it = Present.lower_bound(Key(xLo, y + 1));
      } else if (Test.Near(x - q.X, y - q.Y)) {
        const TPoint p{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        group.push_back(p);
        stack.push_back(p);
        it = Present.erase(it);
      } else {
        ++it;
      }
    }
  }

  TNearTest Test;
  TBox B;
  int64_t RX, RY;
  std::set<uint64_t> Present;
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
  return Cluster(Points, xRad, yRad, EClusterMemory::AUTO);
}

T2DPointArray Cluster(const TPointArray& Points, float xRad, float yRad, EClusterMemory Memory) {
  if (Points.size() < CLUSTER_GRID_THRESHOLD) return Split(Points, xRad, yRad);
  if (Memory == EClusterMemory::AUTO) {
    const TBox b = Bounds(Points);
    const int64_t w = Span(b.X1, b.X2) + 2 * ClusterMargin(xRad, b.X1, b.X2);
    const int64_t h = Span(b.Y1, b.Y2) + 2 * ClusterMargin(yRad, b.Y1, b.Y2);
    const int64_t cells = std::max<int64_t>(MAX_DENSE_CLUSTER_CELLS, 64 * static_cast<int64_t>(Points.size()));
    Memory = w <= std::min(cells, MAX_WORK_GRID_CELLS) / h ? EClusterMemory::GRID : EClusterMemory::SPARSE;
  }
  if (Memory == EClusterMemory::GRID) return TClusterGrid(Points, xRad, yRad).Run(Points);
  return TClusterSparse(Points, xRad, yRad).Run(Points);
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
