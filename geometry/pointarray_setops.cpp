/*
 * Implements set operations on point arrays by remembering points in one of two memories and
 * testing points against it. UseBitmap picks between a byte grid over the remembered bounds and a
 * hash map; the choice affects time and memory, not the result. Intersection and Difference both
 * go through Filter with opposite keep flags, Unique fills its memory as it reads, and
 * SymDifference remembers both arrays through a state byte per point.
 */
#include "geometry/pointarray_setops.h"

#include "geometry/box.h"
#include "geometry/pointarray.h"

namespace {

// At one byte per position this caps an automatically chosen bitmap at 64 MiB.
constexpr int64_t MAX_BITMAP_AREA = 67108864;  // 2^26 positions
// One point per 5000 positions. A bitmap of the largest area therefore needs at least 13422
// points; below that, clearing the grid would outweigh its faster lookups.
constexpr double MIN_BITMAP_DENSITY = 0.0002;

// One byte per position of the remembered array's bounds.
class TPointBitmap {
public:
  explicit TPointBitmap(const TBox& bounds)
      : B(bounds), W(int64_t{bounds.X2} - bounds.X1 + 1), Cells(static_cast<size_t>(W * (int64_t{bounds.Y2} - bounds.Y1 + 1)), 0) {}

  bool Inside(TPoint p) const { return B.Contains(p); }
  // Does no range check, so callers must pass a point inside the bounds. With the corner at (10,
  // 20) and W = 5, the point (12, 21) maps to 1 * 5 + 2 = 7.
  uint8_t& At(TPoint p) { return Cells[static_cast<size_t>((int64_t{p.Y} - B.Y1) * W + (int64_t{p.X} - B.X1))]; }
  // False for points outside the bounds, which are never marked.
  bool Marked(TPoint p) { return Inside(p) && At(p) != 0; }

private:
  TBox B;
  // Must stay declared before Cells: members are initialised in declaration order and the size of
  // Cells is computed from W.
  int64_t W;
  std::vector<uint8_t> Cells;
};

using TPointHashMap = TDictionary<TPoint, uint8_t>;

// First occurrences of the points in exactly one array, the first array's
// first. StateOf gives each point's state byte, zero before first use.
template <class StateOf>
TPointArray SymDifferenceWith(const TPointArray& points, const TPointArray& other, StateOf stateOf) {
  enum : uint8_t { IN_POINTS = 1, IN_OTHER = 2, APPENDED = 4 };
  // Both arrays are marked completely before anything is appended, since a point of the first may
  // turn up only at the end of the second. {a, a, b} and {b, c} give {a, c}: b carries both marks
  // and the second a is stopped by APPENDED.
  for (TPoint p : points) stateOf(p) |= IN_POINTS;
  for (TPoint p : other) stateOf(p) |= IN_OTHER;
  TPointArray result;
  result.reserve(points.size() + other.size());
  for (const TPointArray* arr : {&points, &other})
    for (TPoint p : *arr) {
      uint8_t& s = stateOf(p);
      if ((s & (IN_POINTS | IN_OTHER)) == (IN_POINTS | IN_OTHER) || (s & APPENDED)) continue;
      s |= APPENDED;
      result.push_back(p);
    }
  return result;
}

bool UseBitmap(const TPointArray& remembered, EPointSetMemory memory, TBox& bounds) {
  // The bounds are set whatever the answer, because the caller sizes its bitmap from them. Callers
  // deal with empty arrays beforehand, and an explicit choice of memory skips the area and density
  // limits.
  bounds = Bounds(remembered);
  if (memory != EPointSetMemory::AUTO) return memory == EPointSetMemory::BITMAP;
  const int64_t area = (int64_t{bounds.X2} - bounds.X1 + 1) * (int64_t{bounds.Y2} - bounds.Y1 + 1);
  return area <= MAX_BITMAP_AREA && static_cast<double>(remembered.size()) / static_cast<double>(area) >= MIN_BITMAP_DENSITY;
}

// Each point of Points, in order and with its repeats, whose membership in
// Remembered equals Keep.
TPointArray Filter(const TPointArray& points, const TPointArray& remembered, bool keep, EPointSetMemory memory) {
  TPointArray result;
  result.reserve(points.size());
  TBox bounds;
  if (UseBitmap(remembered, memory, bounds)) {
    TPointBitmap bitmap(bounds);
    // The direct access is valid because the bounds come from this very array. The points being
    // tested may lie outside and so go through Marked.
    for (TPoint p : remembered) bitmap.At(p) = 1;
    for (TPoint p : points)
      if (bitmap.Marked(p) == keep) result.push_back(p);
  } else {
    TPointHashMap map;
    for (TPoint p : remembered) map.AddOrSet(p, 1);
    for (TPoint p : points)
      if ((map.Find(p) != nullptr) == keep) result.push_back(p);
  }
  return result;
}

}  // namespace

TPointArray Unique(const TPointArray& Points, EPointSetMemory Memory) {
  if (Points.size() < 2) return Points;
  TPointArray result;
  result.reserve(Points.size());
  TBox bounds;
  if (UseBitmap(Points, Memory, bounds)) {
    TPointBitmap bitmap(bounds);
    for (TPoint p : Points) {
      // The reference lets one index calculation serve both the test and the mark.
      uint8_t& cell = bitmap.At(p);
      if (cell) continue;
      cell = 1;
      result.push_back(p);
    }
  } else {
    TPointHashMap map;
    for (TPoint p : Points) {
      if (map.Contains(p)) continue;
      map.AddOrSet(p, 1);
      result.push_back(p);
    }
  }
  return result;
}

TPointArray Intersection(const TPointArray& Points, const TPointArray& Other, EPointSetMemory Memory) {
  // The shorter array is remembered and the longer one filtered, so order and repeats come from
  // the longer: {a, b} with {b, b, c} gives {b, b}. At equal length Other is the one filtered.
  const bool otherShorter = Other.size() < Points.size();
  const TPointArray& shorter = otherShorter ? Other : Points;
  const TPointArray& longer = otherShorter ? Points : Other;
  if (shorter.empty()) return {};
  return Filter(longer, shorter, true, Memory);
}

TPointArray Difference(const TPointArray& Points, const TPointArray& Other, EPointSetMemory Memory) {
  // Every occurrence that Other lacks is kept, whichever memory is chosen.
  if (Points.empty()) return {};
  if (Other.empty()) return Points;
  return Filter(Points, Other, false, Memory);
}

TPointArray Unique(const TPointArray& Points) { return Unique(Points, EPointSetMemory::AUTO); }
TPointArray Intersection(const TPointArray& Points, const TPointArray& Other) {
  return Intersection(Points, Other, EPointSetMemory::AUTO);
}
TPointArray Difference(const TPointArray& Points, const TPointArray& Other) {
  return Difference(Points, Other, EPointSetMemory::AUTO);
}

TPointArray SymDifference(const TPointArray& Points, const TPointArray& Other) {
  // Going through Unique keeps the rule that each point appears once, which returning the other
  // array unchanged would break.
  if (Points.empty()) return Unique(Other);
  if (Other.empty()) return Unique(Points);
  // Both arrays are remembered: dense ones in a bitmap over their common
  // bounds, the rest in the hash map. Either gives the same result.
  const TBox bounds = Bounds(Points).Combine(Bounds(Other));
  // The area spans both arrays, so two dense clusters far apart can still end up in the hash map.
  const int64_t area = (int64_t{bounds.X2} - bounds.X1 + 1) * (int64_t{bounds.Y2} - bounds.Y1 + 1);
  const double density = static_cast<double>(Points.size() + Other.size()) / static_cast<double>(area);
  if (area <= MAX_BITMAP_AREA && density >= MIN_BITMAP_DENSITY) {
    TPointBitmap bitmap(bounds);
    return SymDifferenceWith(Points, Other, [&bitmap](TPoint p) -> uint8_t& { return bitmap.At(p); });
  }
  TPointHashMap map;
  return SymDifferenceWith(Points, Other, [&map](TPoint p) -> uint8_t& {
    // A point seen for the first time is entered with state 0 and looked up again, because the
    // caller needs a reference to the stored byte to set its flags.
    if (uint8_t* state = map.Find(p)) return *state;
    map.AddOrSet(p, 0);
    return *map.Find(p);
  });
}
