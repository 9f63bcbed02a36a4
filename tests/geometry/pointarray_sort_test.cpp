/*
 * Checks sorting of point arrays by weight, coordinate, distance, row, column and angle, and their
 * grouping into rows and columns. Small arrays have the full order written out, while the large
 * one is tested only for being ordered by its key.
 */
#include "geometry/pointarray_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(PointSort, WeightsAndCoordinates) {
  const TPointArray pts{{2, 0}, {1, 5}, {1, 3}};
  // The two points with X = 1 swap places compared with the input, so callers cannot count on
  // equal keys keeping their order.
  EXPECT_EQ(SortByX(pts), (TPointArray{{1, 3}, {1, 5}, {2, 0}}));
  EXPECT_EQ(SortByY(pts, false), (TPointArray{{1, 5}, {1, 3}, {2, 0}}));
  // Two weights for three points do not match, and the input comes back unchanged.
  EXPECT_EQ(Sort(pts, TIntegerArray{1, 2}), pts);
  EXPECT_EQ(Sort(pts, TDoubleArray{0.3, 0.1, 0.2}), (TPointArray{{1, 5}, {1, 3}, {2, 0}}));
  EXPECT_EQ(Sort(pts, TSingleArray{3, 1, 2}, false), (TPointArray{{2, 0}, {1, 3}, {1, 5}}));
  // The other two points are both 1 away from (1, 4), so only the last place is certain.
  EXPECT_EQ(SortFrom(pts, {1, 4}).back(), Point(2, 0));
  EXPECT_TRUE(SortByX({}).empty());
  EXPECT_EQ(SortByX({{4, 4}}), (TPointArray{{4, 4}}));
}

TEST(PointSort, SortByRowDefaultIsDescending) {
  const TPointArray pts{{0, 0}, {1, 0}, {0, 1}};
  EXPECT_EQ(SortByRow(pts), (TPointArray{{0, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(SortByRow(pts, true), (TPointArray{{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(SortByColumn(pts, true), (TPointArray{{0, 0}, {0, 1}, {1, 0}}));
}

TEST(PointSort, RowsAndColumns) {
  EXPECT_EQ(Rows({{3, 1}, {1, 1}, {2, 0}}), (T2DPointArray{{{2, 0}}, {{1, 1}, {3, 1}}}));
  EXPECT_EQ(Columns({{3, 1}, {1, 1}, {1, 0}}), (T2DPointArray{{{1, 0}, {1, 1}}, {{3, 1}}}));
  EXPECT_TRUE(Rows({}).empty());
}

TEST(PointSort, Circular) {
  const TPoint c{10, 10};
  const TPointArray around{{10, 0}, {20, 10}, {10, 20}, {0, 10}};  // above, right, below, left
  const TPointArray shuffled{around[2], around[0], around[3], around[1]};
  EXPECT_EQ(SortCircular(shuffled, c, 0, true), around);
  // The start angle picks who comes first: 90 points right. Adding a full turn changes nothing, so
  // -270 is the same start.
  EXPECT_EQ(SortCircular(shuffled, c, 90, true), (TPointArray{around[1], around[2], around[3], around[0]}));
  EXPECT_EQ(SortCircular(shuffled, c, -270, true), SortCircular(shuffled, c, 90, true));
  // Counter-clockwise from 0 the point exactly at the start angle comes last, whereas clockwise it
  // comes first.
  EXPECT_EQ(SortCircular(shuffled, c, 0, false), (TPointArray{around[3], around[2], around[1], around[0]}));
}

// A long array with many equal weights: the quicksort must still order it.
TEST(PointSort, LargeArraysWithRepeatedKeys) {
  std::mt19937 gen(5);
  std::uniform_int_distribution<int32_t> coord(0, 50);
  TPointArray pts(20000);
  for (TPoint& p : pts) p = {coord(gen), coord(gen)};
  const TPointArray byX = SortByX(pts);
  // Compares X only, because 20000 points share 51 values and the order within one value is open.
  EXPECT_TRUE(std::is_sorted(byX.begin(), byX.end(), [](TPoint a, TPoint b) { return a.X < b.X; }));
  const TPointArray rows = SortByRow(pts, true);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}
