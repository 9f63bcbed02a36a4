/*
 * Runs image-style operations on a point array by marking its points in a work grid, reading or
 * changing the cells, and turning cells back into points; Edges may use a hash set instead. Edges
 * also supplies the first layer for Erode and Grow, which share WalkLayers and differ in what a
 * step does to a cell and its neighbours. In Border, FloodFill, Erode and Grow the cell value
 * doubles as the visited mark, so a marked position is not taken again. CreateFromSimplePolygon
 * places vertices, joins them with Connect and can hand that outline to ShapeFill.
 */
#include "geometry/pointarray_morph.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "geometry/planar.h"
#include "geometry/pointarray.h"
#include "geometry/pointarray_sort.h"
#include "geometry/rounding.h"
#include "geometry/work_grid.h"

namespace {

// A grid up to this many cells (or 64 per point) beats a hash set in Edges.
constexpr int64_t MAX_DENSE_EDGES_CELLS = int64_t{1} << 24;

struct TOffset {
  int dx, dy;
};

// The neighbour orders the operations walk.
constexpr TOffset WNES_ORDER[8] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
// The same eight steps as WNES_ORDER with the diagonals in another order. FloodFill depends on
// WNES_ORDER starting with the four straight steps, because its four-way mode reads just those.
constexpr TOffset LAYER_ORDER[8] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
// N, NE, E, SE, S, SW, W, NW: the ring of the thinning's transition count.
constexpr TOffset RING_ORDER[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// One turn of the border trace: Previous turned about Current by 45 degrees,
// slightly shrunk, with the products in extended precision and the results
// kept as Singles, exactly as the trace has always stepped.
void TurnAbout(float& px, float& py, TPoint current) {
  // With Previous straight above, (0, -1) from Current, one turn gives (-0.707, -0.707), which
  // rounds to the upper left cell; the next gives about (-1, 0), the left cell. The trace
  // therefore turns anticlockwise on screen.
  const long double dx = static_cast<long double>(px) - current.X;
  const long double dy = static_cast<long double>(py) - current.Y;
  px = static_cast<float>(dy * 0.707L + dx * 0.707L + current.X);
  py = static_cast<float>(dy * 0.707L - dx * 0.707L + current.Y);
}

// Erode and Grow walk outwards from the edge points layer by layer; the mark
// of a cell decides what joins the next layer.
template <class Step>
void WalkLayers(std::vector<std::pair<int64_t, int64_t>> front, int32_t iterations, Step step) {
  // Each round handles one complete layer, last entry first, while step collects the following
  // layer in next. The step must mark a cell when it pushes it, otherwise neighbours in the same
  // layer would queue it again. An empty layer ends the walk early.
  std::vector<std::pair<int64_t, int64_t>> next;
  for (int32_t i = 0; i < iterations && !front.empty(); ++i) {
    next.clear();
    for (auto it = front.rbegin(); it != front.rend(); ++it) step(it->first, it->second, next);
    front.swap(next);
  }
}

void CheckIterations(int32_t iterations, const char* method) {
  if (iterations < 0) RaiseTavikException("TPointArray.%s: Iterations must not be negative (%d)", method, iterations);
}

}  // namespace

TPointArray Edges(const TPointArray& Points) {
  if (Points.empty()) return {};
  const TBox b = Bounds(Points);
  const int64_t w = int64_t{b.X2} - b.X1 + 1, h = int64_t{b.Y2} - b.Y1 + 1;
  // The rim test comes first and does more than save time: past it all eight neighbours lie within
  // the bounds, so isSet can read a grid that has no margin.
  auto interior = [&](auto isSet, TPoint p) {
    if (p.X <= b.X1 || p.Y <= b.Y1 || p.X >= b.X2 || p.Y >= b.Y2) return false;
    for (const TOffset& o : RING_ORDER)
      if (!isSet(p.X + o.dx, p.Y + o.dy)) return false;
    return true;
  };
  TPointArray result;
  result.reserve(1024);
  // Points spread thinly over a large area are looked up in a hash set
  // instead of a grid over their bounds.
  if (w > std::max<int64_t>(MAX_DENSE_EDGES_CELLS, 64 * static_cast<int64_t>(Points.size())) / h) {
    // The limit is divided by h instead of multiplying w by h, because both can reach 2^32 and
    // their product would not fit in 64 bits.
    std::unordered_set<uint64_t> set;
    set.reserve(Points.size());
    for (TPoint p : Points) set.insert(PointOrderKey(p));
    auto isSet = [&](int32_t x, int32_t y) { return set.count(PointOrderKey({x, y})) != 0; };
    for (TPoint p : Points)
      if (!interior(isSet, p)) result.push_back(p);
    return result;
  }
  TWorkGrid<uint8_t> grid(b, 0, 0, "TPointArray.Edges");
  grid.Mark(Points, 1);
  auto isSet = [&](int32_t x, int32_t y) { return grid.At(int64_t{x} - grid.OX, int64_t{y} - grid.OY) != 0; };
  for (TPoint p : Points)
    if (!interior(isSet, p)) result.push_back(p);
  return result;
}

TPointArray Border(const TPointArray& Points) {
  if (Points.empty()) return {};
  TWorkGrid<int8_t> grid(Bounds(Points), 1, 1, "TPointArray.Border");
  grid.Mark(Points, 1);

  TPoint start{};
  bool found = false;
  for (int64_t y = 0; y < grid.H && !found; ++y)
    for (int64_t x = 0; x < grid.W && !found; ++x)
      if (grid.At(x, y) > 0) {
        start = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        found = true;
      }

  TPointArray result;
  result.reserve(1024);
  // Start is the first shape cell in row order, so the cell above it is background and serves as
  // the position the trace came from.
  TPoint current = start, previous{start.X, start.Y - 1};
  int returns = 0;
  // Caps the number of steps. A single point gets one step, which finds no shape neighbour and so
  // records all eight cells around it.
  const int64_t limit = 4 * (static_cast<int64_t>(Points.size()) - 1) + 1;
  for (int64_t i = 0; i < limit; ++i) {
    // The trace may pass through the start in mid-course, for instance where the shape is one
    // pixel wide, so the second return ends it and not the first.
    if (current == start && i > 1 && ++returns == 2) break;
    TPoint candidates[8];
    float px = static_cast<float>(previous.X), py = static_cast<float>(previous.Y);
    for (int k = 0; k < 7; ++k) {
      TurnAbout(px, py, current);
      candidates[k] = {static_cast<int32_t>(Round(px)), static_cast<int32_t>(Round(py))};
    }
    // The eighth candidate is Previous itself, not a rounded turn. At the tip of a thin line it is
    // the only shape neighbour, and taking it leads the trace back.
    candidates[7] = previous;
    for (TPoint c : candidates) {
      if (!grid.Inside(c.X, c.Y)) continue;
      int8_t& cell = grid.At(c.X, c.Y);
      if (cell > 0) {
        previous = current;
        current = c;
        break;
      }
      // Background met before the next shape cell belongs to the ring. The -1 keeps it from being
      // reported twice, while the cell still counts as background for later steps.
      if (cell == 0) {
        result.push_back(grid.ToPoint(c.X, c.Y));
        cell = -1;
      }
    }
  }
  return result;
}

TPointArray Skeleton(const TPointArray& Points, int32_t FMin, int32_t FMax) {
  if (Points.size() < 2) return {};
  TWorkGrid<uint8_t> grid(Bounds(Points), 2, 2, "TPointArray.Skeleton");
  grid.Mark(Points, 1);
  std::vector<std::pair<int64_t, int64_t>> active;
  active.reserve(Points.size());
  for (TPoint p : Points) active.push_back({grid.GX(p), grid.GY(p)});

  int64_t t = static_cast<int64_t>(active.size()) - 1;
  std::vector<std::pair<int64_t, int64_t>> deleted;
  for (int64_t pass = 0;; ++pass) {
    const bool even = pass % 2 == 0;
    deleted.clear();
    // A deleted entry is swapped behind t, so active[0..t] holds the survivors. l stays put
    // because the entry swapped in has not been tested yet; the swaps also mean the result need
    // not follow the input order.
    for (int64_t l = 0; l <= t;) {
      const auto [x, y] = active[l];
      bool ring[8];
      int setCount = 0;
      for (int k = 0; k < 8; ++k) setCount += ring[k] = grid.At(x + RING_ORDER[k].dx, y + RING_ORDER[k].dy);
      const bool n = ring[0], e = ring[2], s = ring[4], w = ring[6];
      // The two kinds of pass eat from different sides. In a horizontal bar two pixels thick, an
      // inner cell of the bottom row (n, e, w set) can go in an even pass, while one of the top
      // row (e, s, w set) has to wait for an odd pass. Without this both rows would vanish
      // together.
      const bool sideTest = even ? (!(e && s && w) && !(n && e && s)) : (!(n && e && w) && !(n && s && w));
      int transitions = 0;
      // Counts the changes from background to set around the ring. Exactly one means the set
      // neighbours form a single run; a cell with only N and S set has two and stays, since
      // removing it would cut the line.
      for (int k = 0; k < 8; ++k) transitions += !ring[k] && ring[(k + 1) % 8];
      if (sideTest && FMin <= setCount && setCount <= FMax && transitions == 1) {
        deleted.push_back(active[l]);
        active[l] = active[t];
        active[t] = {x, y};
        --t;
      } else {
        ++l;
      }
    }
    // Marks are cleared after the whole pass, so each cell is judged against the same image
    // whatever the order of active, and repeated points share one fate.
    for (auto [x, y] : deleted) grid.At(x, y) = 0;
    if (deleted.empty() && !even) break;
  }
  TPointArray result;
  result.reserve(static_cast<size_t>(t + 1));
  for (int64_t l = 0; l <= t; ++l) result.push_back(grid.ToPoint(active[l].first, active[l].second));
  return result;
}

TPointArray FloodFill(const TPointArray& Points, TPoint StartPoint, bool EightWay) {
  if (Points.empty()) return {};
  const TBox b = Bounds(Points);
  if (!b.Contains(StartPoint)) return {};
  TWorkGrid<uint8_t> grid(b, 0, 0, "TPointArray.FloodFill");
  grid.Mark(Points, 1);
  const int neighbours = EightWay ? 8 : 4;
  std::vector<std::pair<int64_t, int64_t>> stack;
  stack.reserve(1024);
  TPointArray result;
  result.reserve(1024);
  auto visit = [&](int64_t x, int64_t y) {
    grid.At(x, y) = 1;
    for (int k = 0; k < neighbours; ++k) {
      const int64_t nx = x + WNES_ORDER[k].dx, ny = y + WNES_ORDER[k].dy;
      if (grid.Inside(nx, ny) && !grid.At(nx, ny)) stack.push_back({nx, ny});
    }
    result.push_back(grid.ToPoint(x, y));
  };
  // The start is visited without looking at its cell, so it is part of the result even when it is
  // a shape point.
  visit(grid.GX(StartPoint), grid.GY(StartPoint));
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    // A cell can be pushed by several neighbours before its turn comes, so the mark is checked
    // again here.
    if (!grid.At(x, y)) visit(x, y);
  }
  return result;
}

TPointArray ShapeFill(const TPointArray& Points) {
  TPointArray result = Points;
  result.reserve(5 * Points.size());
  for (const TPointArray& row : Rows(Points))
    for (size_t i = 1; i < row.size(); ++i) {
      const TPoint a = row[i - 1], b = row[i];
      // For neighbours at X 2 and 6 the midpoint tested is 4, and a hit adds 3, 4 and 5. The sum
      // is taken in 64 bits so that large coordinates do not overflow.
      const TPoint mid{static_cast<int32_t>((int64_t{a.X} + b.X) / 2), a.Y};
      if (!PointInPolygon(mid, Points)) continue;
      for (int64_t x = int64_t{a.X} + 1; x < b.X; ++x) result.push_back({static_cast<int32_t>(x), a.Y});
    }
  return result;
}

TPointArray Erode(const TPointArray& Points, int32_t Iterations) {
  CheckIterations(Iterations, "Erode");
  if (Points.empty() || Iterations == 0) return {};
  TWorkGrid<uint8_t> grid(Bounds(Points), int64_t{Iterations} + 1, Iterations, "TPointArray.Erode");
  grid.Mark(Points, 1);
  // Cell states are 0 for background, 1 for shape not yet reached and FRONT for shape already
  // queued.
  constexpr uint8_t FRONT = 2;
  std::vector<std::pair<int64_t, int64_t>> front;
  for (TPoint p : Edges(Points)) {
    uint8_t& cell = grid.At(grid.GX(p), grid.GY(p));
    if (cell != 1) continue;  // a repeated edge point joins once
    cell = FRONT;
    front.push_back({grid.GX(p), grid.GY(p)});
  }
  WalkLayers(std::move(front), Iterations, [&](int64_t x, int64_t y, auto& next) {
    grid.At(x, y) = 0;
    for (const TOffset& o : LAYER_ORDER) {
      uint8_t& cell = grid.At(x + o.dx, y + o.dy);
      if (cell == 1) {
        cell = FRONT;
        next.push_back({x + o.dx, y + o.dy});
      }
    }
  });
  // Cells still marked FRONT were queued but never cleared, so they survive. A filled 5 x 5 block
  // after one iteration loses its 16 rim cells and keeps the inner 3 x 3, eight of which are
  // FRONT.
  return grid.Collect([](uint8_t v) { return v != 0; });
}

TPointArray Grow(const TPointArray& Points, int32_t Iterations) {
  CheckIterations(Iterations, "Grow");
  if (Points.empty() || Iterations == 0) return {};
  TWorkGrid<uint8_t> grid(Bounds(Points), int64_t{Iterations} + 1, Iterations, "TPointArray.Grow");
  grid.Mark(Points, 1);
  std::vector<std::pair<int64_t, int64_t>> front;
  // Interior points have no background neighbours, so the edge points are enough to start from. A
  // repeated one does no harm: its second turn finds the neighbours already set.
  for (TPoint p : Edges(Points)) front.push_back({grid.GX(p), grid.GY(p)});
  WalkLayers(std::move(front), Iterations, [&](int64_t x, int64_t y, auto& next) {
    for (const TOffset& o : LAYER_ORDER) {
      // The cell is reached without an Inside test, so the grid must extend at least Iterations
      // cells past the bounds. One point grows to 3 x 3 after one iteration and 5 x 5 after two.
      uint8_t& cell = grid.At(x + o.dx, y + o.dy);
      if (!cell) {
        cell = 1;
        next.push_back({x + o.dx, y + o.dy});
      }
    }
  });
  return grid.Collect([](uint8_t v) { return v != 0; });
}

TPointArray CreateFromSimplePolygon(TPoint Center, int32_t Sides, int32_t Size, bool Filled) {
  if (Sides < 1) RaiseTavikException("TPointArray.CreateFromSimplePolygon: Sides must be at least 1 (%d)", Sides);
  const double cx = Center.X, cy = Center.Y;
  double x = cx + Size, y = cy + Size;
  const float step = 360.0f / static_cast<float>(Sides);
  const long double radians = static_cast<long double>(step) * 3.14159265358979323846264338327950288L / 180;
  const double s = static_cast<double>(std::sin(radians)), c = static_cast<double>(std::cos(radians));
  TPointArray vertices{{RoundToInt32(x), RoundToInt32(y)}};
  for (int32_t i = 1; i < Sides; ++i) {
    // Both offsets are taken before x changes, and the unrounded x and y carry on to the next
    // vertex so rounding errors do not build up. Four sides of Size 10 about (0, 0) give (10, 10),
    // (10, -10), (-10, -10), (-10, 10).
    const double dx = x - cx, dy = y - cy;
    x = cx + (dx * c + dy * s);
    y = cy + (dy * c - dx * s);
    vertices.push_back({RoundToInt32(x), RoundToInt32(y)});
  }
  const TPointArray outline = Connect(vertices);
  return Filled ? ShapeFill(outline) : outline;
}
