// The work grid of the raster algorithms over point arrays: one cell per
// position of a box around the points, cell (x, y) standing for position
// (x + OX, y + OY). Grids cost memory in the area of the box, so a box beyond
// MAX_WORK_GRID_CELLS raises instead of exhausting memory.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base.h"
#include "geometry/box.h"

// 16384 x 16384 positions, far beyond any screen.
constexpr int64_t MAX_WORK_GRID_CELLS = int64_t{1} << 28;

template <class T>
class TWorkGrid {
public:
  // `before` cells left of and above the box, `after` right of and below it.
  // Operation names the caller in the error raised for a too large area.
  TWorkGrid(const TBox& box, int64_t before, int64_t after, const char* operation)
      : TWorkGrid(int64_t{box.X1} - before, int64_t{box.Y1} - before, int64_t{box.X2} - box.X1 + 1 + before + after,
                  int64_t{box.Y2} - box.Y1 + 1 + before + after, operation) {}
  // Origin (ox, oy), width x height cells.
  TWorkGrid(int64_t ox, int64_t oy, int64_t width, int64_t height, const char* operation)
      : OX(ox), OY(oy), W(width), H(height) {
    if (W > MAX_WORK_GRID_CELLS / H)
      RaiseTavikException("%s: The points span too large an area (%d x %d)", operation, W, H);
    Cells.assign(static_cast<size_t>(W * H), T{});
  }

  bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < W && y < H; }
  T& At(int64_t x, int64_t y) { return Cells[static_cast<size_t>(y * W + x)]; }
  const T& At(int64_t x, int64_t y) const { return Cells[static_cast<size_t>(y * W + x)]; }
  T* Row(int64_t y) { return &Cells[static_cast<size_t>(y * W)]; }
  const T* Row(int64_t y) const { return &Cells[static_cast<size_t>(y * W)]; }
  // The cell of a position, and back.
  int64_t GX(TPoint p) const { return p.X - OX; }
  int64_t GY(TPoint p) const { return p.Y - OY; }
  TPoint ToPoint(int64_t x, int64_t y) const { return {static_cast<int32_t>(x + OX), static_cast<int32_t>(y + OY)}; }

  void Mark(const TPointArray& points, T value) {
    for (TPoint p : points) At(GX(p), GY(p)) = value;
  }

  // Every position whose cell passes keep(value), row by row.
  template <class Keep>
  TPointArray Collect(Keep keep) const {
    TPointArray result;
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x)
        if (keep(At(x, y))) result.push_back(ToPoint(x, y));
    return result;
  }

  int64_t OX, OY, W, H;

private:
  std::vector<T> Cells;
};
