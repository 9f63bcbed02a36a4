/*
 * Tests several ways of grouping points by distance. Split and Cluster chain neighbours, so a
 * group can stretch far beyond the radius; Partition measures from the first point of a group, and
 * PartitionEx sorts points into cells of a fixed size. Split acts as the reference for Cluster,
 * and the results are compared as sets because the two emit points in different orders. Cluster's
 * two memory modes must agree exactly, order included. Random input uses fixed seeds, so a failure
 * can be repeated.
 */
#include "geometry/pointarray_cluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

// Groups as sets of sets, for comparing results that differ only in order.
std::set<std::set<std::pair<int, int>>> AsSets(const T2DPointArray& groups) {
  // Sets lose repeats as well as order, so a difference in how often a point is returned does not
  // show here.
  std::set<std::set<std::pair<int, int>>> out;
  for (const TPointArray& g : groups) {
    std::set<std::pair<int, int>> s;
    for (TPoint p : g) s.insert({p.X, p.Y});
    out.insert(s);
  }
  return out;
}

TPointArray DistinctRandomPoints(int count, int range, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> coord(0, range);
  std::set<std::pair<int, int>> seen;
  TPointArray points;
  // Repeats are drawn again, so the loop can end only if count is at most (range + 1) squared. The
  // 900 points used below come from 121 x 121 positions.
  while (static_cast<int>(points.size()) < count) {
    TPoint p{coord(gen), coord(gen)};
    if (seen.insert({p.X, p.Y}).second) points.push_back(p);
  }
  return points;
}

}  // namespace

TEST(PointArrayClusterTest, EmptyAndSinglePointInputs) {
  const TPointArray one{{3, 4}};
  // Empty input gives no groups at all, not one empty group.
  EXPECT_TRUE(Split({}, 5).empty());
  EXPECT_TRUE(Cluster({}, 5).empty());
  EXPECT_TRUE(Partition({}, 5).empty());
  EXPECT_TRUE(Partition({}, 5, 5).empty());
  EXPECT_TRUE(PartitionEx({}, 5, 5).empty());
  const T2DPointArray expected{one};
  EXPECT_EQ(Split(one, 5), expected);
  EXPECT_EQ(Cluster(one, 5), expected);
  EXPECT_EQ(Partition(one, 5), expected);
  EXPECT_EQ(Partition(one, 5, 5), expected);
  EXPECT_EQ(PartitionEx(one, 5, 5), expected);
}

TEST(PointArrayClusterTest, SplitChainsNearPointsInSwapOrder) {
  EXPECT_EQ(Split({{0, 0}, {5, 0}, {2, 0}}, 2), (T2DPointArray{{{0, 0}, {2, 0}}, {{5, 0}}}));
  // (4, 0) is 4 away from the first point but joins through (2, 0), and a distance equal to the
  // radius counts as near.
  EXPECT_EQ(Split({{0, 0}, {2, 0}, {4, 0}}, 2), (T2DPointArray{{{0, 0}, {2, 0}, {4, 0}}}));
  // After (0,0) is taken, the last point (9,0) is moved into slot 0 and seeds
  // the second group.
  EXPECT_EQ(Split({{0, 0}, {5, 0}, {6, 0}, {9, 0}}, 1.5f),
            (T2DPointArray{{{0, 0}}, {{9, 0}}, {{6, 0}, {5, 0}}}));
  // Split keeps repeated points, while Cluster returns a position once.
  EXPECT_EQ(Split({{1, 1}, {1, 1}, {9, 9}}, 1), (T2DPointArray{{{1, 1}, {1, 1}}, {{9, 9}}}));
  // Ellipse: 3 wide, 1 high.
  EXPECT_EQ(Split({{0, 0}, {3, 0}, {0, 2}}, 3, 1), (T2DPointArray{{{0, 0}, {3, 0}}, {{0, 2}}}));
}

TEST(PointArrayClusterTest, ZeroRadiiKeepTheTestDefined) {
  // Equal X joins however far apart in Y.
  EXPECT_EQ(AsSets(Split({{0, 0}, {0, 100}, {1, 0}}, 0, 2)),
            AsSets(T2DPointArray{{{0, 0}, {0, 100}}, {{1, 0}}}));
  // The results fit the multiplied-out ellipse test dx²·ry² + dy²·rx² <= rx²·ry², which becomes 0
  // <= 0 for any pair when both radii are 0.
  EXPECT_EQ(Split({{0, 0}, {50, 100}, {1, 0}}, 0).size(), 1u);
}

TEST(PointArrayClusterTest, GridClusterMatchesSplitAsSets) {
  for (float rad : {1.0f, 2.5f, 4.0f}) {
    const TPointArray points = DistinctRandomPoints(900, 120, static_cast<uint32_t>(rad * 10));
    EXPECT_EQ(AsSets(Cluster(points, rad)), AsSets(Split(points, rad))) << rad;
    EXPECT_EQ(AsSets(Cluster(points, rad, rad / 2)), AsSets(Split(points, rad, rad / 2))) << rad;
    // A negative radius acts like its absolute value.
    EXPECT_EQ(AsSets(Cluster(points, -rad)), AsSets(Split(points, rad))) << rad;
  }
}

TEST(PointArrayClusterTest, GridClusterOrderAndRepeats) {
  // 700 points on a line two apart, then a far point repeated.
  TPointArray points;
  points.push_back({1000, 1000});
  for (int i = 0; i < 700; ++i) points.push_back({2 * i, 0});
  points.push_back({1000, 1000});
  const T2DPointArray groups = Cluster(points, 2);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (TPointArray{{1000, 1000}}));  // first in input order, once
  // Neighbours are exactly one radius apart, so losing any link would break the line into more
  // groups.
  EXPECT_EQ(groups[1].size(), 700u);
  EXPECT_EQ(groups[1][0], Point(0, 0));
  EXPECT_EQ(groups[1][1], Point(2, 0));

  // With both radii 0 the grid joins only repeats of one position.
  TPointArray grid;
  // The 800 points take only two positions, (0, 0) and (1, 0), and these stay apart at radius 0,
  // where Split would join them.
  for (int i = 0; i < 800; ++i) grid.push_back({i % 2, 0});
  EXPECT_EQ(Cluster(grid, 0).size(), 2u);
}

TEST(PointArrayClusterTest, GridAndSortedSetFillsAgreeExactly) {
  std::mt19937 gen(21);
  std::uniform_int_distribution<int> coord(-40, 40);
  TPointArray points(1500);
  for (TPoint& p : points) p = {coord(gen), coord(gen)};  // many repeats
  // The pairs include zero radii, unequal radii and one radius wider than the whole 81-point
  // range.
  for (auto [rx, ry] : {std::pair{0.0f, 0.0f}, {1.0f, 1.0f}, {2.5f, 1.0f}, {0.0f, 3.0f}, {6.0f, 6.0f}, {200.0f, 1.0f}})
    EXPECT_EQ(Cluster(points, rx, ry, EClusterMemory::SPARSE), Cluster(points, rx, ry, EClusterMemory::GRID))
        << rx << "," << ry;
}

TEST(PointArrayClusterTest, ThinlySpreadPointsNeedNoHugeGrid) {
  TPointArray points;
  for (int i = 0; i < 400; ++i) {  // 400 pairs of neighbours, far apart
    // The pairs span about 950,000 by 1,710,000 positions, or roughly 1.6 trillion grid cells for
    // 800 points. The default mode has to cope without such a grid, while asking for GRID raises.
    const TPoint p{(i % 20) * 50000, (i / 20) * 90000};
    points.push_back(p);
    points.push_back({p.X + 1, p.Y});
  }
  const T2DPointArray groups = Cluster(points, 2);
  EXPECT_EQ(AsSets(groups), AsSets(Split(points, 2)));
  EXPECT_EQ(groups.size(), 400u);
  EXPECT_THROW(Cluster(points, 2, 2, EClusterMemory::GRID), ETavikException);
}

TEST(PointArrayClusterTest, PartitionKeepsAnchors) {
  // (2, 2) is next to (1, 1), but membership is measured from the anchor (0, 0), which is 2 away,
  // so it starts a new group.
  EXPECT_EQ(Partition({{0, 0}, {1, 1}, {2, 2}}, 1, 1), (T2DPointArray{{{0, 0}, {1, 1}}, {{2, 2}}}));
  // (3, 4) is exactly 5 from the first anchor and still belongs to it.
  EXPECT_EQ(Partition({{0, 0}, {9, 0}, {3, 4}, {8, 1}}, 5),
            (T2DPointArray{{{0, 0}, {3, 4}}, {{9, 0}, {8, 1}}}));
  // Distances beyond 32-bit squares still compare correctly.
  EXPECT_EQ(Partition({{0, 0}, {60000, 0}}, 60000).size(), 1u);
}

TEST(PointArrayClusterTest, PartitionExGroupsByCellRowByRow) {
  const TPointArray points{{24, 4}, {0, 0}, {12, 0}, {13, 4}, {5, 2}};
  // Cells start at the smallest coordinates, here (0, 0). Groups follow cell order, so the first
  // input point, (24, 4), comes last; inside a cell the input order is kept.
  EXPECT_EQ(PartitionEx(points, 10, 10),
            (T2DPointArray{{{0, 0}, {5, 2}}, {{12, 0}, {13, 4}}, {{24, 4}}}));
  // Anchored at (-5, -5): columns run -5..4, 5..14 and 15..24.
  EXPECT_EQ(PartitionEx(points, Point(-5, -5), 10, 10),
            (T2DPointArray{{{0, 0}}, {{12, 0}, {13, 4}, {5, 2}}, {{24, 4}}}));
  EXPECT_EQ(PartitionEx({{0, 0}, {0, 12}, {12, 0}}, 10, 10),
            (T2DPointArray{{{0, 0}}, {{12, 0}}, {{0, 12}}}));
  // A start point far away does not blow up the grid.
  EXPECT_EQ(PartitionEx({{0, 0}, {5, 5}}, Point(-2000000000, -2000000000), 3, 3).size(), 2u);
  // A cell side must be positive; zero and negative sizes both raise.
  EXPECT_THROW(PartitionEx(points, 0, 10), ETavikException);
  EXPECT_THROW(PartitionEx(points, 10, -1), ETavikException);
}
