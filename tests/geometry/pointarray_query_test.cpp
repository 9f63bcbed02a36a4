/*
 * Checks the point filters against results written out by hand or picked by a plain scan of the
 * same input. Expected arrays are mostly compared directly, so order and repeats count as well as
 * content. Where a test does not rely on the order, it sorts the result first or checks only sizes
 * and single members. The helpers supply the input grid, the reference scan and an exact integer
 * distance.
 */
#include "geometry/pointarray_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "geometry/pointarray.h"

namespace {

// Goes row by row with both ends included, so Grid(-3, 3) holds 7 * 7 = 49 points.
TPointArray Grid(int from, int to) {
  TPointArray points;
  for (int y = from; y <= to; ++y)
    for (int x = from; x <= to; ++x) points.push_back({x, y});
  return points;
}

// Reference filter: keeps input order and repeats, so its result can be compared directly with
// what a query returns.
template <class Keep>
TPointArray Select(const TPointArray& points, Keep keep) {
  TPointArray out;
  for (TPoint p : points)
    if (keep(p)) out.push_back(p);
  return out;
}

// Stays squared so that limits compare in whole numbers, without a rounded root: (3, 4) from the
// origin gives 25, which is 5 * 5.
int64_t D2(TPoint a, TPoint b) {
  const int64_t dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

}  // namespace

TEST(PointArrayQueryTest, ShapeFiltersSplitTheArray) {
  // (5, 5) is there twice to show that the filters do not merge repeats, and (10, 10) lies on the
  // far corner of the box, which counts as inside.
  const TPointArray points{{0, 0}, {5, 5}, {10, 10}, {5, 5}, {11, 0}};
  EXPECT_EQ(ExtractBox(points, Box(0, 0, 10, 10)), (TPointArray{{0, 0}, {5, 5}, {10, 10}, {5, 5}}));
  EXPECT_EQ(ExcludeBox(points, Box(0, 0, 10, 10)), (TPointArray{{11, 0}}));
  const TPolygon triangle(TPointArray{{0, 0}, {20, 0}, {0, 20}});
  EXPECT_EQ(ExtractPolygon(points, triangle).size() + ExcludePolygon(points, triangle).size(), points.size());
  EXPECT_EQ(ExcludePolygon(points, triangle), Select(points, [&](TPoint p) { return !triangle.Contains(p); }));
  // A diamond with bounds 0..10 on both axes. (0, 0) and (10, 10) lie within those bounds but
  // outside the diamond, so a test of the bounds alone would fail here.
  const TQuad quad{{5, 0}, {10, 5}, {5, 10}, {0, 5}};
  EXPECT_EQ(ExtractQuad(points, quad), (TPointArray{{5, 5}, {5, 5}}));
  EXPECT_EQ(ExcludeQuad(points, quad), (TPointArray{{0, 0}, {10, 10}, {11, 0}}));
}

TEST(PointArrayQueryTest, DistanceRingsKeepTheirLimitsOnBothSides) {
  const TPointArray points{{0, 0}, {3, 4}, {6, 8}, {1, 1}, {0, 10}};
  // The distances are 0, 5, 10, 1.41 and 10. Points exactly on a limit are extracted.
  EXPECT_EQ(ExtractDist(points, {0, 0}, 5, 10), (TPointArray{{3, 4}, {6, 8}, {0, 10}}));
  // The same limits exclude nothing that lies on them, so the points at 5 and 10 come back from
  // both calls. Only the wider limits 4.9 and 10.1 below put them strictly inside the ring.
  EXPECT_EQ(ExcludeDist(points, {0, 0}, 5, 10), (TPointArray{{0, 0}, {3, 4}, {6, 8}, {1, 1}, {0, 10}}));
  EXPECT_EQ(ExcludeDist(points, {0, 0}, 4.9, 10.1), (TPointArray{{0, 0}, {1, 1}}));
}

TEST(PointArrayQueryTest, PieSlices) {
  const TPointArray grid = Grid(-3, 3);
  // Y grows downwards, so "up" is negative Y. Angle 0 points up and angles grow clockwise, which
  // makes 0..90 the upper right quadrant without its two axes.
  const TPointArray upperRight = Select(grid, [](TPoint p) { return p.X > 0 && p.Y < 0; });
  const TPointArray straightUp{{0, -3}, {0, -2}, {0, -1}};
  const TPointArray allButUp = Select(grid, [](TPoint p) { return !(p.X == 0 && p.Y < 0); });
  // In the -10..10 row the slice reaches 3 * tan(10) = 0.53 sideways at three rows above the
  // centre, short of the next column, so only the points straight up remain. The same two rays
  // written as 350..10 select the rest of the grid.
  const struct {
    float start, end;
    TPointArray expected;
  } cases[] = {
      {0, 90, upperRight},
      {90, 0, upperRight},
      {-10, 10, straightUp},
      {0, 45, Select(grid, [](TPoint p) { return p.X > 0 && p.X < -p.Y; })},  // both rays left out
      {180, 270, Select(grid, [](TPoint p) { return p.X < 0 && p.Y > 0; })},
      {350, 10, allButUp},  // from 10 clockwise round to 350: rays and centre included
      {30, 390, grid},      // equal after wrapping: only the ring applies
      {0, 0, grid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtractPie(grid, c.start, c.end, 0, 1000, {0, 0}), c.expected) << c.start << ".." << c.end;
  // Slice and ring apply together, with both ring limits included: (2, -2) has squared distance 8
  // and stays, (1, -1) with 2 and (3, -1) with 10 go.
  EXPECT_EQ(ExtractPie(grid, 0, 90, 2, 3, {0, 0}),
            Select(upperRight, [](TPoint p) { return D2(p, {0, 0}) >= 4 && D2(p, {0, 0}) <= 9; }));
}

TEST(PointArrayQueryTest, ExcludePieFillsTheBoundsAroundTheSlice) {
  // A ring whose hole comes back from ExcludePie whatever the slice.
  const TPointArray ring = CreateFromBox(Box(0, 0, 4, 4), false);
  const TPointArray excluded = ExcludePie(ring, 0, 90, 0, 100, {2, 2});
  EXPECT_NE(std::find(excluded.begin(), excluded.end(), Point(2, 2)), excluded.end());
  EXPECT_NE(std::find(excluded.begin(), excluded.end(), Point(1, 1)), excluded.end());
  EXPECT_EQ(std::find(excluded.begin(), excluded.end(), Point(4, 0)), excluded.end());  // in the slice
  // The ring has only 16 points, yet the sum is the 5 * 5 cells of its bounds. The slice takes (3,
  // 0), (4, 0) and (4, 1) from the ring, so 22 cells are left for ExcludePie.
  EXPECT_EQ(excluded.size() + ExtractPie(ring, 0, 90, 0, 100, {2, 2}).size(), 25u);
  EXPECT_TRUE(ExcludePie({}, 0, 90, 0, 100, {0, 0}).empty());
}

TEST(PointArrayQueryTest, ExcludePointsKeepsTheOthersWithRepeats) {
  // (9, 9) is not in the first array and has no effect.
  EXPECT_EQ(ExcludePoints({{1, 1}, {2, 2}, {1, 1}, {3, 3}}, {{2, 2}, {9, 9}}), (TPointArray{{1, 1}, {1, 1}, {3, 3}}));
  EXPECT_EQ(ExcludePoints({{1, 1}}, {}), (TPointArray{{1, 1}}));
}

TEST(PointArrayQueryTest, ReduceByDistance) {
  EXPECT_TRUE(ReduceByDistance({}, 5).empty());
  EXPECT_EQ(ReduceByDistance({{7, 7}}, 5), (TPointArray{{7, 7}}));
  // The two equal points are 0 apart and merge into one. (3, 0) survives a distance of 2, but in
  // the next line it is exactly 3 away and goes too, so the limit itself counts as too close.
  EXPECT_EQ(ReduceByDistance({{0, 0}, {0, 0}, {3, 0}}, 2).size(), 2u);
  EXPECT_EQ(ReduceByDistance({{0, 0}, {0, 0}, {3, 0}}, 3).size(), 1u);

  std::mt19937 gen(3);
  std::uniform_int_distribution<int> coord(0, 60);
  // 1500 points on 61 * 61 = 3721 positions lie dense enough for the reduction to have plenty to
  // remove.
  TPointArray cloud(1500);
  for (TPoint& p : cloud) p = {coord(gen), coord(gen)};
  const int dist = 6;
  const TPointArray kept = ReduceByDistance(cloud, dist);
  // Each pair is compared once. The comparison is strict because a point at exactly dist has to be
  // removed.
  for (size_t a = 0; a < kept.size(); ++a)
    for (size_t b = a + 1; b < kept.size(); ++b) ASSERT_GT(D2(kept[a], kept[b]), dist * dist);
  // Every point was removed by a kept one, so none is far from all of them.
  for (TPoint p : cloud)
    ASSERT_TRUE(std::any_of(kept.begin(), kept.end(), [&](TPoint k) { return D2(p, k) <= dist * dist; }));
}

TEST(PointArrayQueryTest, PointsNearbyReturnsEachPointOnce) {
  const TPointArray self{{0, 0}, {3, 0}, {5, 0}, {10, 0}, {3, 0}};
  EXPECT_TRUE(PointsNearby({}, self, 0, 5).empty());
  EXPECT_TRUE(PointsNearby(self, {}, 0, 5).empty());
  // (3, 0) is within 3 of both (0, 0) and (4, 0) but must not be returned once per match. It still
  // appears twice because the searched array holds it twice.
  TPointArray found = PointsNearby(self, {{0, 0}, {4, 0}}, 0, 3);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (TPointArray{{0, 0}, {3, 0}, {3, 0}, {5, 0}}));
  // The inner limit leaves out points strictly inside it.
  found = PointsNearby(self, {{0, 0}}, 4, 10);
  std::sort(found.begin(), found.end());
  // The distances are 0, 3, 5, 10 and 3. The point at 10 sits on the outer limit and is kept.
  EXPECT_EQ(found, (TPointArray{{5, 0}, {10, 0}}));
  // Elliptical: wide in X, narrow in Y.
  EXPECT_EQ(PointsNearby({{0, 3}, {6, 0}}, {{0, 0}}, 0, 0, 6, 2), (TPointArray{{6, 0}}));
}

TEST(PointArrayQueryTest, NearbyNearestFurthestAndExtremes) {
  EXPECT_FALSE(IsPointNearby({}, {0, 0}, 0, 100));
  EXPECT_TRUE(IsPointNearby({{3, 4}}, {0, 0}, 5, 5));
  EXPECT_FALSE(IsPointNearby({{3, 4}}, {0, 0}, 5.1, 6));
  // With four limits the smallest X and Y come first, then the largest. The offset (3, 4) meets
  // all of them exactly.
  EXPECT_TRUE(IsPointNearby({{3, 4}}, {0, 0}, 3, 4, 3, 4));
  // The X offset of 3 is over its limit of 2, although 4 is well within the 10 allowed for Y.
  EXPECT_FALSE(IsPointNearby({{3, 4}}, {0, 0}, 0, 0, 2, 10));

  // Both points are 1 away; on a tie the earlier one wins, and the same holds for FurthestPoint.
  EXPECT_EQ(NearestPoint({{1, 0}, {-1, 0}}, {0, 0}), Point(1, 0));
  EXPECT_EQ(FurthestPoint({{1, 0}, {-1, 0}, {2, 0}, {-2, 0}}, {0, 0}), Point(2, 0));
  // An empty array gives (0, 0), not the point asked about, so a caller has to check for emptiness
  // itself.
  EXPECT_EQ(NearestPoint({}, {5, 5}), Point(0, 0));
  EXPECT_EQ(FurthestPoint({}, {5, 5}), Point(0, 0));

  EXPECT_EQ(Extremes({{0, 0}}), TPointArray(4, Point(0, 0)));
  EXPECT_EQ(Extremes({}), TPointArray(4, Point(0, 0)));
  // The order is largest X, largest Y, smallest X, smallest Y, and the first point wins a tie: (5,
  // 1) comes before (5, 9) at X = 5, and (5, 9) before (1, 9) at Y = 9.
  EXPECT_EQ(Extremes({{0, 0}, {5, 1}, {5, 9}, {-2, 3}, {1, -4}, {1, 9}}),
            (TPointArray{{5, 1}, {5, 9}, {-2, 3}, {1, -4}}));
}
