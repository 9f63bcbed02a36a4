/*
 * Works on arrays of point groups by applying single-group operations to each group and collecting
 * the results in a new array. Filters hand a predicate to FilterGroups, while the sorts with a
 * built-in criterion reduce each group to one number in SortByWeight and leave the reordering to
 * WeightedSort. Group sizes are filtered in 64-bit arithmetic, whereas distance weights wrap in 32
 * bits. No state is kept between calls, and the input groups are left unchanged.
 */
#include "geometry/pointarray2d.h"

#include <cstdlib>

#include "geometry/pointarray.h"
#include "geometry/pointarray_hull.h"
#include "geometry/pointarray_setops.h"
#include "geometry/weighted_sort.h"

namespace {

template <class Keep>
T2DPointArray FilterGroups(const T2DPointArray& groups, Keep keep) {
  T2DPointArray result;
  result.reserve(groups.size());
  for (const TPointArray& g : groups)
    if (keep(g)) result.push_back(g);
  // The reserve above covers the case that every group passes; this asks for the unused part back,
  // a request the library may decline.
  result.shrink_to_fit();
  return result;
}

bool Compare(int64_t value, EComparator op, int64_t operand) {
  switch (op) {
    case EComparator::__LT__: return value < operand;
    case EComparator::__GT__: return value > operand;
    case EComparator::__EQ__: return value == operand;
    case EComparator::__LE__: return value <= operand;
    case EComparator::__GE__: return value >= operand;
    case EComparator::__NE__: return value != operand;
  }
  // Reached when op holds none of the listed values. ExtractSize then keeps nothing, and
  // ExcludeSize, which negates the result, keeps everything.
  return false;
}

// Both ranges include their ends, and both sides have to fit. Sides of 10 and 40 pass the limits 5
// to 10 and 40 to 50, while 11 and 40 fail on the short side.
bool WithinDimensions(const TPointArray& g, int32_t minShort, int32_t minLong, int32_t maxShort, int32_t maxLong) {
  const TQuad rect = MinAreaRect(g);
  const int32_t shortSide = rect.ShortSideLen(), longSide = rect.LongSideLen();
  return minShort <= shortSide && shortSide <= maxShort && minLong <= longSide && longSide <= maxLong;
}

template <class Weight, class WeightOf>
T2DPointArray SortByWeight(const T2DPointArray& groups, bool lowToHigh, WeightOf weightOf) {
  // Each weight is computed once, in group order, so weights[i] belongs to groups[i] when both
  // reach WeightedSort. An exception from weightOf leaves before any sorting has started.
  std::vector<Weight> weights;
  weights.reserve(groups.size());
  for (const TPointArray& g : groups) weights.push_back(weightOf(g));
  return WeightedSort(groups, std::move(weights), lowToHigh);
}

// A squared distance as the 32-bit integer arithmetic of the sorts forms it:
// the differences and the sum wrap.
int32_t SquaredDistance32(TPoint a, TPoint b) {
  // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. From (0, 0)
  // to (3, 4) gives 25; the weights follow the true distance as long as the sum stays below 2^31.
  const uint32_t dx = static_cast<uint32_t>(a.X) - static_cast<uint32_t>(b.X);
  const uint32_t dy = static_cast<uint32_t>(a.Y) - static_cast<uint32_t>(b.Y);
  return static_cast<int32_t>(dx * dx + dy * dy);
}

int32_t Squared32(int32_t a, int32_t b) {
  const uint32_t d = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
  return static_cast<int32_t>(d * d);
}

// The largest int32_t, hence an upper bound that no 32-bit side length can exceed.
constexpr int32_t NO_LIMIT = 2147483647;

}  // namespace

T2DPointArray Offset(const T2DPointArray& Groups, TPoint P) {
  T2DPointArray result;
  result.reserve(Groups.size());
  // An empty group yields an empty entry instead of being skipped, so result[i] still corresponds
  // to Groups[i].
  for (const TPointArray& g : Groups) result.push_back(Offset(g, P));
  return result;
}

T2DPointArray ExtractSize(const T2DPointArray& Groups, int32_t Len, EComparator KeepIf) {
  // The length reaches Compare as a signed 64-bit value, so a negative Len acts as a plain number:
  // with Len = -1 and __GT__ even an empty group is kept, where an unsigned comparison would drop
  // it.
  return FilterGroups(Groups, [&](const TPointArray& g) { return Compare(g.size(), KeepIf, Len); });
}

T2DPointArray ExtractSizeEx(const T2DPointArray& Groups, int32_t MinLen, int32_t MaxLen) {
  return FilterGroups(Groups, [&](const TPointArray& g) {
    const int64_t n = g.size();
    // Both ends count as inside. With MinLen above MaxLen no length fits and the result is empty.
    return MinLen <= n && n <= MaxLen;
  });
}

T2DPointArray ExcludeSize(const T2DPointArray& Groups, int32_t Len, EComparator RemoveIf) {
  return FilterGroups(Groups, [&](const TPointArray& g) { return !Compare(g.size(), RemoveIf, Len); });
}

T2DPointArray ExcludeSizeEx(const T2DPointArray& Groups, int32_t MinLen, int32_t MaxLen) {
  return FilterGroups(Groups, [&](const TPointArray& g) {
    const int64_t n = g.size();
    // Negates the whole range test, so a reversed range (MinLen above MaxLen) removes nothing.
    return !(MinLen <= n && n <= MaxLen);
  });
}

T2DPointArray ExtractDimensions(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide,
                                int32_t MaxShortSide, int32_t MaxLongSide) {
  return FilterGroups(Groups, [&](const TPointArray& g) {
    return WithinDimensions(g, MinShortSide, MinLongSide, MaxShortSide, MaxLongSide);
  });
}

T2DPointArray ExtractDimensionsEx(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide) {
  return ExtractDimensions(Groups, MinShortSide, MinLongSide, NO_LIMIT, NO_LIMIT);
}

T2DPointArray ExcludeDimensions(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide,
                                int32_t MaxShortSide, int32_t MaxLongSide) {
  return FilterGroups(Groups, [&](const TPointArray& g) {
    // One side outside its range is enough to keep the group; it is dropped when both sides lie
    // within their limits.
    return !WithinDimensions(g, MinShortSide, MinLongSide, MaxShortSide, MaxLongSide);
  });
}

T2DPointArray ExcludeDimensionsEx(const T2DPointArray& Groups, int32_t MinShortSide, int32_t MinLongSide) {
  return ExcludeDimensions(Groups, MinShortSide, MinLongSide, NO_LIMIT, NO_LIMIT);
}

TBox Bounds(const T2DPointArray& Groups) {
  TBox result{};
  bool any = false;
  for (const TPointArray& g : Groups) {
    if (g.empty()) continue;
    // The first non-empty group replaces the zero box instead of being combined with it. Otherwise
    // a lone group spanning (5, 5) to (8, 8) would be stretched to the origin.
    result = any ? result.Combine(Bounds(g)) : Bounds(g);
    any = true;
  }
  return result;
}

TBoxArray BoundsArray(const T2DPointArray& Groups) {
  TBoxArray result;
  result.reserve(Groups.size());
  for (const TPointArray& g : Groups) result.push_back(Bounds(g));
  return result;
}

// Averages over points, not over groups, so larger groups weigh more: {(0, 0)} and three times (8,
// 0) give 24 / 4 = 6 for X, not 4.
TPoint Mean(const T2DPointArray& Groups) { return Mean(Merge(Groups)); }

TPointArray Means(const T2DPointArray& Groups) {
  TPointArray result;
  result.reserve(Groups.size());
  for (const TPointArray& g : Groups) result.push_back(Mean(g));
  return result;
}

TPointArray Merge(const T2DPointArray& Groups) {
  // Counting first lets the result be allocated once. Points stay in group order, and duplicates
  // survive.
  size_t total = 0;
  for (const TPointArray& g : Groups) total += g.size();
  TPointArray result;
  result.reserve(total);
  for (const TPointArray& g : Groups) result.insert(result.end(), g.begin(), g.end());
  return result;
}

TPointArray Smallest(const T2DPointArray& Groups) {
  if (Groups.empty()) return {};
  const TPointArray* best = &Groups[0];
  // The strict comparison keeps the earliest group on a tie. Empty groups take part, so if there
  // is one, the result is empty.
  for (const TPointArray& g : Groups)
    if (g.size() < best->size()) best = &g;
  return *best;
}

TPointArray Largest(const T2DPointArray& Groups) {
  if (Groups.empty()) return {};
  const TPointArray* best = &Groups[0];
  for (const TPointArray& g : Groups)
    if (g.size() > best->size()) best = &g;
  return *best;
}

TPointArray Intersection(const T2DPointArray& Groups) {
  if (Groups.empty()) return {};
  if (Groups.size() == 1) return Groups[0];
  TPointArray common = Intersection(Groups[0], Groups[1]);
  // Folds the groups pairwise and stops as soon as nothing is left in common, since further groups
  // cannot add points back.
  for (size_t i = 2; i < Groups.size() && !common.empty(); ++i) common = Intersection(common, Groups[i]);
  return Unique(common);
}

T2DPointArray Sort(const T2DPointArray& Groups, const TIntegerArray& Weights, bool LowToHigh) {
  return WeightedSort(Groups, Weights, LowToHigh);
}

T2DPointArray Sort(const T2DPointArray& Groups, const TDoubleArray& Weights, bool LowToHigh) {
  return WeightedSort(Groups, Weights, LowToHigh);
}

T2DPointArray SortFromSize(const T2DPointArray& Groups, int32_t Size) {
  return SortByWeight<int32_t>(Groups, true, [&](const TPointArray& g) {
    // The subtraction is done in 64 bits so that a large negative Size cannot overflow it. Lengths
    // 2, 9 and 5 with Size 6 get the weights 4, 3 and 1 and come out as 5, 9, 2.
    return static_cast<int32_t>(std::llabs(static_cast<int64_t>(g.size()) - Size));
  });
}

T2DPointArray SortFromIndex(const T2DPointArray& Groups, TPoint From, int32_t Index) {
  return SortByWeight<int32_t>(Groups, true, [&](const TPointArray& g) {
    // The sign is tested before the cast, which would turn a negative Index into a huge one. The
    // check runs while weights are gathered, so a single short group aborts the whole call with no
    // partial result.
    if (Index < 0 || static_cast<size_t>(Index) >= g.size())
      RaiseTavikException("T2DPointArray.SortFromIndex: Index %d out of range", Index);
    return SquaredDistance32(From, g[Index]);
  });
}

T2DPointArray SortFromFirstPoint(const T2DPointArray& Groups, TPoint From) {
  // Dropping the empty groups first is what makes g[0] valid in the weight function; the result
  // can therefore be shorter than Groups.
  return SortByWeight<int32_t>(ExtractSize(Groups, 0, EComparator::__GT__), true,
                               [&](const TPointArray& g) { return SquaredDistance32(From, g[0]); });
}

T2DPointArray SortFromFirstPointX(const T2DPointArray& Groups, TPoint From) {
  return SortByWeight<int32_t>(ExtractSize(Groups, 0, EComparator::__GT__), true,
                               [&](const TPointArray& g) { return Squared32(From.X, g[0].X); });
}

T2DPointArray SortFromFirstPointY(const T2DPointArray& Groups, TPoint From) {
  return SortByWeight<int32_t>(ExtractSize(Groups, 0, EComparator::__GT__), true,
                               [&](const TPointArray& g) { return Squared32(From.Y, g[0].Y); });
}

T2DPointArray SortFrom(const T2DPointArray& Groups, TPoint From) {
  // Empty groups stay in the result here: their mean is (0, 0), so they are ranked as if they lay
  // at the origin.
  return SortByWeight<int32_t>(Groups, true, [&](const TPointArray& g) { return SquaredDistance32(From, Mean(g)); });
}

T2DPointArray SortByArea(const T2DPointArray& Groups, bool LowToHigh) {
  return SortByWeight<double>(Groups, LowToHigh, [](const TPointArray& g) { return ConvexHull(g).Area(); });
}

T2DPointArray SortBySize(const T2DPointArray& Groups, bool LowToHigh) {
  return SortByWeight<int32_t>(Groups, LowToHigh, [](const TPointArray& g) { return static_cast<int32_t>(g.size()); });
}

T2DPointArray SortByDensity(const T2DPointArray& Groups, bool LowToHigh) {
  // Density returns 0 for an empty group and at most 1, so empty groups lead an ascending sort and
  // groups capped at 1 tie.
  return SortByWeight<double>(Groups, LowToHigh, [](const TPointArray& g) { return Density(g); });
}

T2DPointArray SortByX(const T2DPointArray& Groups, bool LowToHigh) {
  // An empty group has the bounds (0, 0, 0, 0) and is ranked with X1 = 0, after groups that reach
  // into negative coordinates when ascending.
  return SortByWeight<int32_t>(Groups, LowToHigh, [](const TPointArray& g) { return Bounds(g).X1; });
}

T2DPointArray SortByY(const T2DPointArray& Groups, bool LowToHigh) {
  return SortByWeight<int32_t>(Groups, LowToHigh, [](const TPointArray& g) { return Bounds(g).Y1; });
}

T2DPointArray SortByShortSide(const T2DPointArray& Groups, bool LowToHigh) {
  return SortByWeight<int32_t>(Groups, LowToHigh, [](const TPointArray& g) { return MinAreaRect(g).ShortSideLen(); });
}

T2DPointArray SortByLongSide(const T2DPointArray& Groups, bool LowToHigh) {
  return SortByWeight<int32_t>(Groups, LowToHigh, [](const TPointArray& g) { return MinAreaRect(g).LongSideLen(); });
}
