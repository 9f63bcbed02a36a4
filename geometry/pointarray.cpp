#include "geometry/pointarray.h"

#include <algorithm>
#include <cmath>

#include "geometry/planar.h"

namespace {

void Span(TPointArray& out, int32_t row, int32_t a, int32_t b) {
  for (int64_t x = a; x <= b; ++x) out.push_back({static_cast<int32_t>(x), row});
}

void AppendLine(TPointArray& out, TPoint start, TPoint stop) {
  const int64_t dx = int64_t{stop.X} - start.X, dy = int64_t{stop.Y} - start.Y;
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  float stepX = 0, stepY = 0;
  if (n != 0) {
    stepX = static_cast<float>(static_cast<double>(dx) / static_cast<double>(n));
    stepY = static_cast<float>(static_cast<double>(dy) / static_cast<double>(n));
  }
  float x = static_cast<float>(start.X), y = static_cast<float>(start.Y);
  out.push_back({RoundToInt32(x), RoundToInt32(y)});
  for (int64_t i = 0; i < n; ++i) {
    x += stepX;
    y += stepY;
    out.push_back({RoundToInt32(x), RoundToInt32(y)});
  }
}

// Marks the points of a box-sized grid, addressed [Y - Y1][X - X1].
class TPointGrid {
public:
  TPointGrid(const TBox& box, const TPointArray& points)
      : Box(box), W(std::max<int64_t>(int64_t{box.X2} - box.X1 + 1, 0)), H(std::max<int64_t>(int64_t{box.Y2} - box.Y1 + 1, 0)),
        Cells(static_cast<size_t>(W * H), 0) {
    for (TPoint p : points)
      if (box.Contains(p)) Cells[Offset(p.X, p.Y)] = 1;
  }
  bool Marked(int64_t x, int64_t y) const { return Cells[Offset(x, y)] != 0; }
  size_t Offset(int64_t x, int64_t y) const { return static_cast<size_t>((y - Box.Y1) * W + (x - Box.X1)); }

  TBox Box;
  int64_t W, H;
  std::vector<uint8_t> Cells;
};

}  // namespace

TPointArray CreateFromLine(TPoint Start, TPoint Stop) {
  TPointArray result;
  AppendLine(result, Start, Stop);
  return result;
}

TPointArray CreateFromCircle(TPoint Center, int32_t Radius, bool Filled) {
  TPointArray result;
  const int32_t cx = Center.X, cy = Center.Y;
  int32_t x = -Radius, err = 2 - 2 * Radius;
  const auto step = [&](int32_t& y) {
    const int32_t r = err;
    if (y >= r) {
      ++y;
      err += 2 * y + 1;
    }
    if (x < r || y < err) {
      ++x;
      err += 2 * x + 1;
    }
  };
  if (!Filled) {
    int32_t y = 0;
    while (x < 0) {
      result.insert(result.end(), {{cx - x, cy + y}, {cx - y, cy - x}, {cx + x, cy - y}, {cx + y, cy + x}});
      step(y);
    }
    return result;
  }
  if (Radius > 0) result.reserve(size_t(Radius) * size_t(Radius));
  Span(result, cy, cx - Radius, cx + Radius);
  // y starts at 1 while err starts as for y = 0: that is what makes radius 1
  // the full 3 x 3 square.
  int32_t y = 1, last = 0;
  while (x < 0) {
    if (y != last && y > 0) {
      Span(result, cy + y, cx + x, cx - x);
      Span(result, cy - y, cx + x, cx - x);
    }
    last = y;
    step(y);
  }
  return result;
}

TPointArray CreateFromEllipse(TPoint Center, int32_t RadiusX, int32_t RadiusY, bool Filled) {
  int32_t x1 = Center.X - RadiusX, x2 = Center.X + RadiusX;
  const int32_t y1 = Center.Y - RadiusY, y2 = Center.Y + RadiusY;
  int32_t a = static_cast<int32_t>((int64_t{x2} - x1) / 2);
  const int32_t b = static_cast<int32_t>((int64_t{y2} - y1) / 2);
  const int32_t ym = y1 + b;
  // The error terms grow with a * b * b, which leaves 32 bits from radii of
  // about 1300 on; 64 bits keep large ellipses whole.
  const int64_t a2 = int64_t{a} * a, b2 = int64_t{b} * b;
  int64_t err = int64_t{a} * b2, dx = err, dy = 0;
  int32_t y = ym, yb = ym;
  const auto step = [&] {
    if (err > 0) {
      ++y;
      --yb;
      dy += a2;
      err -= dy;
    }
    if (err <= 0) {
      --a;
      ++x1;
      --x2;
      dx -= b2;
      err += dx;
    }
  };

  TPointArray result;
  if (Filled) {
    if (RadiusX > 0 && RadiusY > 0) result.reserve(size_t(RadiusX) * size_t(RadiusY));
    int32_t last = ym;
    Span(result, ym, x1, x2);
    while (a > 0) {
      step();
      if (y != last) {
        Span(result, y, x1, x2);
        Span(result, yb, x1, x2);
        last = y;
      }
    }
    return result;
  }
  result.insert(result.end(), {{x1, ym}, {x2, ym}, {x1 + a, Center.Y - b}, {x1 + a, Center.Y + b}});
  while (a > 1) {
    step();
    result.insert(result.end(), {{x1, y}, {x2, y}, {x1, yb}, {x2, yb}});
  }
  return result;
}

TPointArray CreateFromBox(const TBox& Box, bool Filled) {
  TPointArray result;
  if (Filled) {
    if (Box.X2 < Box.X1 || Box.Y2 < Box.Y1) return result;
    result.reserve(static_cast<size_t>(Box.Area()));
    for (int64_t y = Box.Y1; y <= Box.Y2; ++y) Span(result, static_cast<int32_t>(y), Box.X1, Box.X2);
    return result;
  }
  if (Box.X1 == Box.X2 && Box.Y1 == Box.Y2) return {{Box.X1, Box.Y1}};
  Span(result, Box.Y1, Box.X1, Box.X2);
  Span(result, Box.Y2, Box.X1, Box.X2);
  for (int64_t y = int64_t{Box.Y1} + 1; y < Box.Y2; ++y) {
    result.push_back({Box.X1, static_cast<int32_t>(y)});
    result.push_back({Box.X2, static_cast<int32_t>(y)});
  }
  return result;
}

TPointArray CreateFromPolygon(const TPointArray& Poly, bool Filled) {
  if (!Filled) return Connect(Poly);
  TPointArray result;
  if (Poly.empty()) return result;
  TPointArray ring = Poly;
  if (!(ring.back() == ring.front())) ring.push_back(ring.front());
  const TBox b = Bounds(Poly);
  std::vector<double> crossings;
  for (int64_t y = std::min(b.Y1, b.Y2); y <= std::max(b.Y1, b.Y2); ++y) {
    crossings.clear();
    for (size_t j = 0; j + 1 < ring.size(); ++j) {
      const double y0 = ring[j].Y, y1 = ring[j + 1].Y, yd = static_cast<double>(y);
      if ((y0 <= yd && yd < y1) || (y1 <= yd && yd < y0))
        crossings.push_back((yd - y0) * (double(ring[j + 1].X) - ring[j].X) / (y1 - y0) + ring[j].X);
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
      Span(result, static_cast<int32_t>(y), RoundToInt32(crossings[k]), RoundToInt32(crossings[k + 1]));
  }
  return result;
}

TPointArray CreateFromAxes(const TIntegerArray& X, const TIntegerArray& Y) {
  if (X.size() != Y.size())
    RaiseTavikException("TPointArray.CreateFromAxes: X and Y lengths differ (%d,%d)", X.size(), Y.size());
  TPointArray result(X.size());
  for (size_t i = 0; i < X.size(); ++i) result[i] = {X[i], Y[i]};
  return result;
}

TPointArray Offset(const TPointArray& Points, TPoint P) {
  TPointArray result(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) result[i] = Points[i] + P;
  return result;
}

TPointArray Offset(const TPointArray& Points, int32_t X, int32_t Y) { return Offset(Points, TPoint{X, Y}); }

TPointArray Invert(const TPointArray& Points, const TBox& Bounds) {
  TPointArray result;
  const TPointGrid grid(Bounds, Points);
  result.reserve(grid.Cells.size() / 2);
  for (int64_t y = Bounds.Y1; y <= Bounds.Y2; ++y)
    for (int64_t x = Bounds.X1; x <= Bounds.X2; ++x)
      if (!grid.Marked(x, y)) result.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
  return result;
}

TPointArray Invert(const TPointArray& Points) {
  // An empty array has no bounds to invert within: (0, 0, 0, 0) would make up
  // a point that nothing asked for.
  if (Points.empty()) return {};
  return Invert(Points, Bounds(Points));
}

TPointArray Connect(const TPointArray& Points) {
  TPointArray result;
  if (Points.size() < 2) return result;
  result.reserve(1024);
  for (size_t i = 0; i + 1 < Points.size(); ++i) {
    AppendLine(result, Points[i], Points[i + 1]);
    result.pop_back();
  }
  AppendLine(result, Points.back(), Points.front());
  result.pop_back();
  return result;
}

TBox Bounds(const TPointArray& Points) {
  if (Points.empty()) return {};
  TBox b{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
  for (TPoint p : Points) {
    if (p.X > b.X2) b.X2 = p.X;
    else if (p.X < b.X1) b.X1 = p.X;
    if (p.Y > b.Y2) b.Y2 = p.Y;
    else if (p.Y < b.Y1) b.Y1 = p.Y;
  }
  return b;
}

TPoint Mean(const TPointArray& Points) {
  if (Points.empty()) return {};
  TPoint sum{};
  for (TPoint p : Points) sum += p;
  // The count is taken as a 32-bit Integer, as the division by it is.
  return sum / static_cast<int32_t>(Points.size());
}

TPointArray Rotate(const TPointArray& Points, double Radians, TPoint Center) {
  return RotatePoints(Points, Radians, Center.X, Center.Y);
}

TPointArray RotateEx(const TPointArray& Points, double Radians) {
  TPointArray result;
  if (Points.empty()) return result;
  result.reserve(2 * Points.size());
  const double angle = static_cast<double>(6.283L - static_cast<long double>(Radians));
  const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
  const TBox b = Bounds(Points);
  const TBox local{0, 0, b.Width() - 1, b.Height() - 1};
  const TPointGrid grid(local, Offset(Points, -b.X1, -b.Y1));
  const int32_t w = b.Width(), h = b.Height();
  const int32_t cx = (w - 1) / 2, cy = (h - 1) / 2;
  const TPoint centre{cx, cy};
  const TBox turned = Bounds({TPoint{0, h - 1}.Rotate(angle, centre), TPoint{w - 1, h - 1}.Rotate(angle, centre),
                              TPoint{w - 1, 0}.Rotate(angle, centre), TPoint{0, 0}.Rotate(angle, centre)});
  const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
  for (int32_t r = 0; r <= turned.Height(); ++r)
    for (int32_t k = 0; k <= turned.Width(); ++k) {
      const int32_t xd = turned.X1 + k, yd = turned.Y1 + r;
      const float fx = static_cast<float>(xd) - fcx, fy = static_cast<float>(yd) - fcy;
      const int64_t srcX = Round(fx * c + fcx - fy * s);
      const int64_t srcY = Round(fx * s + fcy + fy * c);
      if (srcX >= 0 && srcX < w && srcY >= 0 && srcY < h && grid.Marked(srcX, srcY)) result.push_back({xd + b.X1, yd + b.Y1});
    }
  return result;
}

TPointArray Reverse(const TPointArray& Points) { return TPointArray(Points.rbegin(), Points.rend()); }

int32_t IndexOf(const TPointArray& Points, TPoint P) {
  for (size_t i = 0; i < Points.size(); ++i)
    if (Points[i] == P) return static_cast<int32_t>(i);
  return -1;
}

TIntegerArray IndicesOf(const TPointArray& Points, TPoint P) {
  TIntegerArray result;
  for (size_t i = 0; i < Points.size(); ++i)
    if (Points[i] == P) result.push_back(static_cast<int32_t>(i));
  return result;
}
