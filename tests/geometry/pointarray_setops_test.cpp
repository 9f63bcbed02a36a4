/*
 * Checks the set operations on point arrays with each lookup structure forced in turn, bitmap and
 * hash map, and with the choice left to the code. Results are compared in order, so the order is
 * part of what is kept. Repeats differ by operation: Unique and SymDifference return a point once,
 * while Intersection and Difference keep its occurrences.
 */
#include "geometry/pointarray_setops.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const EPointSetMemory BOTH_WAYS[] = {EPointSetMemory::BITMAP, EPointSetMemory::HASH};

// Draws from -range to range with both ends included, so negative coordinates occur too. The seed
// is fixed per call, which keeps a failure repeatable.
TPointArray RandomPoints(size_t n, int32_t range, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> coord(-range, range);
  TPointArray pts(n);
  for (TPoint& p : pts) p = {coord(gen), coord(gen)};
  return pts;
}

}  // namespace

TEST(PointSetOps, UniqueKeepsFirstOccurrences) {
  const TPointArray pts{{1, 1}, {0, 0}, {1, 1}, {2, 2}, {0, 0}};
  for (EPointSetMemory m : BOTH_WAYS) EXPECT_EQ(Unique(pts, m), (TPointArray{{1, 1}, {0, 0}, {2, 2}}));
  EXPECT_EQ(Unique(pts), (TPointArray{{1, 1}, {0, 0}, {2, 2}}));
  EXPECT_TRUE(Unique(TPointArray{}).empty());
}

TEST(PointSetOps, IntersectionFollowsTheLongerArray) {
  const TPointArray one{{1, 1}}, three{{1, 1}, {1, 1}, {2, 2}};
  for (EPointSetMemory m : BOTH_WAYS) {
    // The longer array holds (1, 1) twice and so does the result, whichever argument it is passed
    // as.
    EXPECT_EQ(Intersection(one, three, m), (TPointArray{{1, 1}, {1, 1}}));
    EXPECT_EQ(Intersection(three, one, m), (TPointArray{{1, 1}, {1, 1}}));
    EXPECT_TRUE(Intersection(three, {}, m).empty());
    EXPECT_TRUE(Intersection({}, three, m).empty());
  }
}

TEST(PointSetOps, DifferenceKeepsEveryMissingOccurrence) {
  const TPointArray self{{0, 0}, {0, 0}, {5, 5}};
  for (EPointSetMemory m : BOTH_WAYS) {
    EXPECT_EQ(Difference(self, {{5, 5}, {6, 5}}, m), (TPointArray{{0, 0}, {0, 0}}));
    EXPECT_EQ(Difference(self, {}, m), self);
    EXPECT_EQ(Difference(self, {{-100, 7}}, m), self);  // outside Other's bounds
  }
}

TEST(PointSetOps, SymDifference) {
  // (2, 2) is in both arrays and drops out. What only the first array has comes before what only
  // the second has, and (3, 3) shrinks to one.
  EXPECT_EQ(SymDifference({{1, 1}, {2, 2}, {2, 2}}, {{2, 2}, {3, 3}, {3, 3}}), (TPointArray{{1, 1}, {3, 3}}));
  EXPECT_EQ(SymDifference({}, {{3, 3}, {3, 3}}), (TPointArray{{3, 3}}));
}

// Dense and sparse inputs on either side of the automatic switch: the bitmap
// and the hash map must agree on every operation.
TEST(PointSetOps, BitmapAndHashAgree) {
  // Range 20 has 41 * 41 = 1681 positions for 3000 points, so repeats are certain. Range 5000 has
  // about 100 million and is nearly empty.
  for (int32_t range : {20, 5000}) {
    const TPointArray a = RandomPoints(3000, range, 1), b = RandomPoints(2000, range, 2);
    EXPECT_EQ(Unique(a, EPointSetMemory::BITMAP), Unique(a, EPointSetMemory::HASH));
    EXPECT_EQ(Intersection(a, b, EPointSetMemory::BITMAP), Intersection(a, b, EPointSetMemory::HASH));
    EXPECT_EQ(Difference(a, b, EPointSetMemory::BITMAP), Difference(a, b, EPointSetMemory::HASH));
    EXPECT_EQ(Unique(a), Unique(a, EPointSetMemory::HASH));
    EXPECT_EQ(Difference(a, b), Difference(a, b, EPointSetMemory::HASH));
  }
}

TEST(PointSetOps, SymDifferenceDenseAndSparseAgree) {
  // Dense inputs take the bitmap; the same points spread far apart take the
  // hash map. Spreading is a bijection, so the results must map onto each other.
  const auto spread = [](TPointArray pts) {
    // Works on a copy, so the dense arrays stay usable. The largest coordinate becomes 30 * 100000
    // = 3000000, which fits in 32 bits.
    for (TPoint& p : pts) p = {p.X * 100000, p.Y * 100000};
    return pts;
  };
  const TPointArray a = RandomPoints(3000, 30, 3), b = RandomPoints(3000, 30, 4);
  EXPECT_EQ(spread(SymDifference(a, b)), SymDifference(spread(a), spread(b)));
  // Without this, two empty results would satisfy the comparison above.
  EXPECT_FALSE(SymDifference(a, b).empty());
}
