/*
 * Turns each ordering into one number per point and hands points and numbers to WeightedSort,
 * which does the actual ordering. Rows and Columns sort first and then cut the sorted array
 * wherever the key changes, which works because equal keys are adjacent by then.
 */
#include "geometry/pointarray_sort.h"

#include "geometry/box.h"
#include "geometry/pointarray.h"
#include "geometry/weighted_sort.h"

namespace {

template <class Weight, class Fn>
TPointArray SortByKey(const TPointArray& points, bool lowToHigh, Fn key) {
  std::vector<Weight> weights(points.size());
  for (size_t i = 0; i < points.size(); ++i) weights[i] = key(points[i]);
  return WeightedSort(points, std::move(weights), lowToHigh);
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(v); }

// Cuts a sorted array into runs of equal key.
template <class Key>
T2DPointArray Runs(const TPointArray& sorted, Key key) {
  T2DPointArray groups;
  size_t start = 0;
  // i runs one past the end so that the last run is closed too; keys 3, 3, 5 give groups of 2 and
  // 1. No points give no groups.
  for (size_t i = 1; i <= sorted.size(); ++i)
    if (i == sorted.size() || key(sorted[i]) != key(sorted[start])) {
      groups.emplace_back(sorted.begin() + static_cast<ptrdiff_t>(start), sorted.begin() + static_cast<ptrdiff_t>(i));
      start = i;
    }
  return groups;
}

}  // namespace

TPointArray Sort(const TPointArray& Points, const TIntegerArray& Weights, bool LowToHigh) {
  return WeightedSort(Points, Weights, LowToHigh);
}
TPointArray Sort(const TPointArray& Points, const TSingleArray& Weights, bool LowToHigh) {
  return WeightedSort(Points, Weights, LowToHigh);
}
TPointArray Sort(const TPointArray& Points, const TDoubleArray& Weights, bool LowToHigh) {
  return WeightedSort(Points, Weights, LowToHigh);
}

TPointArray SortFrom(const TPointArray& Points, TPoint From) {
  return SortByKey<int32_t>(Points, true, [From](TPoint p) {
    const int64_t dx = int64_t{From.X} - p.X, dy = int64_t{From.Y} - p.Y;
    return static_cast<int32_t>(static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy));
  });
}

TPointArray SortCircular(const TPointArray& Points, TPoint Center, int32_t StartDegrees, bool Clockwise) {
  int32_t s = StartDegrees % 360;
  if (s < 0) s += 360;
  return SortByKey<double>(Points, Clockwise, [Center, s](TPoint p) {
    const double a = p.AngleBetween(Center);
    // Adding 360 - s makes the start direction 0: from 90, a point at 100 degrees gets 370 % 360 =
    // 10, and one at 80 gets 350, close to the end of a clockwise turn.
    return static_cast<double>(Round(a + (360 - s)) % 360);
  });
}

TPointArray SortByX(const TPointArray& Points, bool LowToHigh) {
  return SortByKey<int32_t>(Points, LowToHigh, [](TPoint p) { return p.X; });
}

TPointArray SortByY(const TPointArray& Points, bool LowToHigh) {
  return SortByKey<int32_t>(Points, LowToHigh, [](TPoint p) { return p.Y; });
}

TPointArray SortByRow(const TPointArray& Points, bool Reverse) {
  const int32_t w = Bounds(Points).Width();
  // One row down adds the width of the bounds, which outweighs the steps along a row: at width 10,
  // (9, 0) weighs 9 and (0, 1) weighs 10.
  return SortByKey<int32_t>(Points, Reverse, [w](TPoint p) { return Wrap(int64_t{w} * p.Y + p.X); });
}

TPointArray SortByColumn(const TPointArray& Points, bool Reverse) {
  const int32_t h = Bounds(Points).Height();
  return SortByKey<int32_t>(Points, Reverse, [h](TPoint p) { return Wrap(int64_t{h} * p.X + p.Y); });
}

T2DPointArray Rows(const TPointArray& Points) {
  return Runs(SortByRow(Points, true), [](TPoint p) { return p.Y; });
}

T2DPointArray Columns(const TPointArray& Points) {
  return Runs(SortByColumn(Points, true), [](TPoint p) { return p.X; });
}
