/*
 * Checks the functions that filter, sort, measure and combine lists of point groups. Whole results
 * are compared in most places, so the order of the groups and of the points inside them is part of
 * what is fixed. Empty groups appear often as input because the functions differ on them: some
 * skip them, some keep a slot for them and some drop them. Ties are avoided or resolved by input
 * order.
 */
#include "geometry/pointarray2d.h"

#include <gtest/gtest.h>

#include "geometry/pointarray.h"

namespace {

T2DPointArray GroupsOfSizes(std::initializer_list<int> sizes) {
  T2DPointArray groups;
  int y = 0;
  for (int n : sizes) {
    TPointArray g;
    for (int x = 0; x < n; ++x) g.push_back({x, y});
    groups.push_back(g);
    // Groups lie on rows of their own, so two groups of the same size still compare as different.
    // An empty group uses up a row too.
    ++y;
  }
  return groups;
}

TPointArray FilledBox(int x1, int y1, int x2, int y2) { return CreateFromBox(Box(x1, y1, x2, y2), true); }

}  // namespace

TEST(PointArray2DTest, SizeFilters) {
  const T2DPointArray g = GroupsOfSizes({1, 3, 5});
  // Extract keeps the groups that satisfy the comparison and Exclude keeps the rest, so the two
  // results together make up the input.
  EXPECT_EQ(ExtractSize(g, 3, EComparator::__GE__), (T2DPointArray{g[1], g[2]}));
  EXPECT_EQ(ExcludeSize(g, 3, EComparator::__GE__), (T2DPointArray{g[0]}));
  const struct {
    EComparator op;
    T2DPointArray kept;
  } cases[] = {
      {EComparator::__LT__, {g[0]}}, {EComparator::__GT__, {g[2]}},       {EComparator::__EQ__, {g[1]}},
      {EComparator::__LE__, {g[0], g[1]}}, {EComparator::__NE__, {g[0], g[2]}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractSize(g, 3, c.op), c.kept) << static_cast<int>(c.op);

  const T2DPointArray h = GroupsOfSizes({2, 0, 2, 3});
  // Both size limits are inclusive. The empty group falls outside them and so survives the Exclude
  // call below.
  EXPECT_EQ(ExtractSizeEx(h, 2, 2), (T2DPointArray{h[0], h[2]}));
  EXPECT_EQ(ExcludeSizeEx(h, 2, 2), (T2DPointArray{h[1], h[3]}));
}

TEST(PointArray2DTest, DimensionFiltersAndSideSorts) {
  const TPointArray bar = FilledBox(0, 0, 9, 1);     // sides 1 and 9
  const TPointArray square = FilledBox(20, 0, 24, 4);  // sides 4 and 4
  const T2DPointArray g{square, bar};
  // The limits are minimum short, minimum long, maximum short and maximum long side: the bar has 1
  // in 0..2 and 9 in 8..10.
  EXPECT_EQ(ExtractDimensions(g, 0, 8, 2, 10), (T2DPointArray{bar}));
  EXPECT_EQ(ExcludeDimensions(g, 0, 8, 2, 10), (T2DPointArray{square}));
  // Two values act as lower limits only: the bar fails because its short side is 1.
  EXPECT_EQ(ExtractDimensionsEx(g, 3, 3), (T2DPointArray{square}));
  EXPECT_EQ(ExcludeDimensionsEx(g, 3, 3), (T2DPointArray{bar}));
  EXPECT_EQ(SortByShortSide(g, true), (T2DPointArray{bar, square}));
  EXPECT_EQ(SortByLongSide(g, false), (T2DPointArray{bar, square}));
}

TEST(PointArray2DTest, BoundsMeansAndMerge) {
  // The empty group must not pull the origin into the box.
  EXPECT_EQ(Bounds(T2DPointArray{{}, {{5, 5}}}), Box(5, 5, 5, 5));
  EXPECT_EQ(Bounds(T2DPointArray{{{5, 5}}, {}, {{-1, 7}, {2, 2}}}), Box(-1, 2, 5, 7));
  EXPECT_EQ(Bounds(T2DPointArray{}), Box(0, 0, 0, 0));
  EXPECT_EQ(Bounds(T2DPointArray{{}, {}}), Box(0, 0, 0, 0));
  // An empty group keeps its place with a zero box, so results can be matched to groups by index.
  EXPECT_EQ(BoundsArray(T2DPointArray{{{1, 2}, {3, 4}}, {}}), (TBoxArray{Box(1, 2, 3, 4), Box(0, 0, 0, 0)}));
  EXPECT_EQ(Means(T2DPointArray{{{0, 0}, {4, 2}}, {}}), (TPointArray{{2, 1}, {0, 0}}));
  EXPECT_EQ(Merge(T2DPointArray{{{1, 1}}, {}, {{2, 2}, {3, 3}}}), (TPointArray{{1, 1}, {2, 2}, {3, 3}}));
  EXPECT_TRUE(Merge(T2DPointArray{}).empty());
  EXPECT_EQ(Mean(T2DPointArray{}), Point(0, 0));
  // The mean y of 1.5 comes out as 1.
  EXPECT_EQ(Mean(T2DPointArray{{{0, 0}}, {{6, 3}}}), Point(3, 1));
  EXPECT_EQ(Offset(T2DPointArray{{{1, 1}}, {}}, Point(2, 3)), (T2DPointArray{{{3, 4}}, {}}));
}

TEST(PointArray2DTest, SmallestLargestAndIntersection) {
  const T2DPointArray g = GroupsOfSizes({2, 1, 1, 2});
  // Among equal sizes the first group in input order wins.
  EXPECT_EQ(Smallest(g), g[1]);
  EXPECT_EQ(Largest(g), g[0]);
  EXPECT_TRUE(Smallest({}).empty());
  EXPECT_TRUE(Largest({}).empty());

  EXPECT_EQ(Intersection(T2DPointArray{{{1, 1}, {2, 2}}, {{2, 2}, {1, 1}}, {{2, 2}}}), (TPointArray{{2, 2}}));
  // A single group is returned as it is, repeats included; intersecting two or more removes the
  // repeats.
  EXPECT_EQ(Intersection(T2DPointArray{{{1, 1}, {1, 1}}}), (TPointArray{{1, 1}, {1, 1}}));
  EXPECT_EQ(Intersection(T2DPointArray{{{1, 1}, {1, 1}}, {{1, 1}}}), (TPointArray{{1, 1}}));
  // A point has to be in all groups: (1, 1) is missing from the second.
  EXPECT_TRUE(Intersection(T2DPointArray{{{1, 1}}, {{2, 2}}, {{1, 1}}}).empty());
  EXPECT_TRUE(Intersection(T2DPointArray{}).empty());
}

TEST(PointArray2DTest, Sorts) {
  const TPointArray a{{10, 0}, {11, 0}, {12, 0}};  // 3 points, far right
  const TPointArray b{{0, 5}};                     // 1 point, left
  const TPointArray c = FilledBox(3, 1, 6, 4);     // 16 points, hull area 9
  const T2DPointArray g{a, b, c};
  // Weights pair with groups by index, so a, b and c weigh 3, 1 and 2.
  EXPECT_EQ(Sort(g, TIntegerArray{3, 1, 2}), (T2DPointArray{b, c, a}));
  EXPECT_EQ(Sort(g, TDoubleArray{0.5, 0.25, 1}, false), (T2DPointArray{c, a, b}));
  EXPECT_EQ(Sort(g, TIntegerArray{1, 2}), g);  // wrong number of weights: unsorted
  EXPECT_EQ(SortBySize(g, true), (T2DPointArray{b, a, c}));
  // Sizes are ranked by their distance from 15: c is 1 away, a is 12 and b is 14.
  EXPECT_EQ(SortFromSize(g, 15), (T2DPointArray{c, a, b}));
  EXPECT_EQ(SortByX(g, true), (T2DPointArray{b, c, a}));
  EXPECT_EQ(SortByY(g, false), (T2DPointArray{b, c, a}));
  // Only the front is checked because a and b both have zero hull area and tie.
  EXPECT_EQ(SortByArea(g, false).front(), c);
  const TPointArray sparse{{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // density 0.04
  EXPECT_EQ(SortByDensity(T2DPointArray{c, sparse}, true), (T2DPointArray{sparse, c}));
  EXPECT_EQ(SortFrom(g, Point(12, 0)), (T2DPointArray{a, c, b}));
  EXPECT_EQ(SortFromIndex(g, Point(0, 5)), (T2DPointArray{b, c, a}));
  // Groups without a first point are left out of the result.
  EXPECT_EQ(SortFromFirstPoint(T2DPointArray{a, {}, b}, Point(0, 0)), (T2DPointArray{b, a}));
  // Only X counts: a starts 1 away and b 9 away. With Y alone, below, b is nearer at 95 against
  // 100.
  EXPECT_EQ(SortFromFirstPointX(T2DPointArray{a, b}, Point(9, 100)), (T2DPointArray{a, b}));
  EXPECT_EQ(SortFromFirstPointY(T2DPointArray{a, b}, Point(9, 100)), (T2DPointArray{b, a}));
  try {
    // Index 2 exists in a and c, but b has a single point, and one short group is enough to raise.
    SortFromIndex(g, Point(0, 0), 2);
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "T2DPointArray.SortFromIndex: Index 2 out of range");
  }
}
