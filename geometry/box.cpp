#include "geometry/box.h"

#include <algorithm>
#include <cmath>

#include "geometry/planar.h"
#include "geometry/random.h"

TBox TBox::Combine(const TBox& Other) const {
  return {std::min({X1, X2, Other.X1, Other.X2}), std::min({Y1, Y2, Other.Y1, Other.Y2}),
          std::max({X1, X2, Other.X1, Other.X2}), std::max({Y1, Y2, Other.Y1, Other.Y2})};
}

TBox TBox::Clip(const TBox& Other) const {
  const auto clampX = [&](int32_t v) { return std::min(std::max(v, Other.X1), Other.X2); };
  const auto clampY = [&](int32_t v) { return std::min(std::max(v, Other.Y1), Other.Y2); };
  return {clampX(X1), clampY(Y1), clampX(X2), clampY(Y2)};
}

TBox TBox::Normalize() const {
  TBox b = *this;
  if (b.X2 < b.X1) std::swap(b.X1, b.X2);
  if (b.Y2 < b.Y1) std::swap(b.Y1, b.Y2);
  return b;
}

TPointArray TBox::Corners() const { return {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}}; }

TBoxArray TBox::Invert(const TBox& Space) const {
  const int32_t l = std::max(X1 - 1, Space.X1), r = std::min(X2 + 1, Space.X2);
  const int32_t t = std::max(Y1 - 1, Space.Y1), b = std::min(Y2 + 1, Space.Y2);
  const TBox candidates[] = {
      {Space.X1, Space.Y1, l, t}, {Space.X1, t + 1, l, b - 1}, {Space.X1, b, l, Space.Y2},
      {l + 1, Space.Y1, r - 1, t}, {l + 1, b, r - 1, Space.Y2},
      {r, Space.Y1, Space.X2, t},  {r, t + 1, Space.X2, b - 1}, {r, b, Space.X2, Space.Y2},
  };
  TBoxArray result;
  for (const TBox& c : candidates)
    if (c.X2 > c.X1 && c.Y2 > c.Y1) result.push_back(c);
  return result;
}

TBoxArray TBox::Partition(int32_t Rows, int32_t Cols) const {
  TBoxArray result;
  if (Rows <= 0 || Cols <= 0) return result;
  const float w = static_cast<float>(static_cast<double>(Width()) / Cols);
  const float h = static_cast<float>(static_cast<double>(Height()) / Rows);
  result.reserve(size_t(Rows) * size_t(Cols));
  for (int32_t i = 0; i < Rows; ++i) {
    const float top = static_cast<float>(i) * h + static_cast<float>(Y1);
    for (int32_t j = 0; j < Cols; ++j) {
      const float left = static_cast<float>(j) * w + static_cast<float>(X1);
      result.push_back({static_cast<int32_t>(::Ceil(left)), static_cast<int32_t>(::Ceil(top)),
                        TruncToInt32(left + w - 1.0f), TruncToInt32(top + h - 1.0f)});
    }
  }
  return result;
}

TPoint TBox::NearestEdge(TPoint P) const {
  if (!Contains(P)) return {std::min(std::max(P.X, X1), X2), std::min(std::max(P.Y, Y1), Y2)};
  const int64_t dx = std::min(std::llabs(int64_t{P.X} - X2), std::llabs(int64_t{X1} - P.X));
  const int64_t dy = std::min(std::llabs(int64_t{P.Y} - Y2), std::llabs(int64_t{Y1} - P.Y));
  if (dy <= dx) return {P.X, int64_t{P.Y} - Y1 > int64_t{Y2} - P.Y ? Y2 : Y1};
  return {int64_t{P.X} - X1 > int64_t{X2} - P.X ? X2 : X1, P.Y};
}

TPoint TBox::Intersect(TPoint P) const {
  const TPoint c = Center();
  const TPoint edges[4][2] = {
      {{X1, Y1}, {X2, Y1}}, {{X2, Y1}, {X2, Y2}}, {{X2, Y2}, {X1, Y2}}, {{X1, Y2}, {X1, Y1}}};
  TPoint result = P;
  for (const auto& e : edges) {
    TPoint where;
    if (LinesIntersect(P, c, e[0], e[1], where)) result = where;
  }
  return result;
}

TPoint TBox::RandomPoint() const {
  const int32_t x = RandomRange(X1, X2);
  const int32_t y = RandomRange(Y1, Y2);
  return {x, y};
}

TPoint TBox::RandomPointCenter() const {
  const int64_t x = RandomMean(int64_t{X1}, int64_t{X2});
  const int64_t y = RandomMean(int64_t{Y1}, int64_t{Y2});
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}
