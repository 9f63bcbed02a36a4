/*
 * Pins the arithmetic of TBox with small literal boxes. Corners are inclusive, so a box from 10 to
 * 19 covers ten cells a side, and the expected sizes and neighbouring boxes depend on that. The
 * tests share no state except the random generator, which the last one seeds before drawing.
 */
#include "geometry/box.h"

#include <gtest/gtest.h>

#include "geometry/random.h"

TEST(Box, DerivedValues) {
  const TBox b{10, 10, 19, 19};
  EXPECT_EQ(b.Width(), 10);
  EXPECT_EQ(b.Height(), 10);
  EXPECT_EQ(b.Area(), 100);
  // The middle of 10 and 19 is 14.5 and comes out as 15, the same as for 10 to 20 below.
  EXPECT_EQ(b.Center(), Point(15, 15));
  EXPECT_EQ(Box(10, 10, 20, 20).Center(), Point(15, 15));
  EXPECT_EQ(Box(Point(5, 5), 2, 3), Box(3, 2, 7, 8));
  EXPECT_EQ(Box(0, 0, 99999, 99999).Area(), 10000000000LL);
  EXPECT_EQ(b.Corners(), (TPointArray{{10, 10}, {19, 10}, {19, 19}, {10, 19}}));
}

TEST(Box, ContainsEdges) {
  const TBox b{0, 0, 9, 9};
  for (TPoint p : {Point(0, 5), Point(9, 5), Point(5, 0), Point(5, 9), Point(0, 0), Point(9, 9)}) EXPECT_TRUE(b.Contains(p));
  for (TPoint p : {Point(-1, 5), Point(10, 5), Point(5, -1), Point(5, 10)}) EXPECT_FALSE(b.Contains(p));
}

TEST(Box, CombineClipNormalizeExpand) {
  // The inverted corners take part as they stand: the least x of 5, 1, 3 and 4 is 1, the greatest
  // 5.
  EXPECT_EQ(Box(5, 5, 1, 1).Combine(Box(3, 8, 4, 9)), Box(1, 1, 5, 9));
  EXPECT_EQ(Box(-5, 2, 30, 8).Clip(Box(0, 0, 10, 10)), Box(0, 2, 10, 8));
  EXPECT_EQ(Box(9, 9, 1, 1).Normalize(), Box(1, 1, 9, 9));
  EXPECT_EQ(Box(1, 1, 9, 9).Expand(2, 3), Box(-1, -2, 11, 12));
  EXPECT_EQ(Box(1, 1, 9, 9).Expand(5, Box(0, 0, 12, 12)), Box(0, 0, 12, 12));
}

TEST(Box, Partition) {
  EXPECT_EQ(Box(0, 0, 9, 9).Partition(2, 2), (TBoxArray{{0, 0, 4, 4}, {5, 0, 9, 4}, {0, 5, 4, 9}, {5, 5, 9, 9}}));
  // Rows come first, then columns. Ten cells do not divide by three, and x = 3 and x = 6 fall in
  // no piece.
  EXPECT_EQ(Box(0, 0, 9, 0).Partition(1, 3), (TBoxArray{{0, 0, 2, 0}, {4, 0, 5, 0}, {7, 0, 9, 0}}));
  EXPECT_TRUE(Box(0, 0, 9, 9).Partition(0, 3).empty());
}

TEST(Box, Invert) {
  EXPECT_EQ(Box(5, 5, 9, 9).Invert(Box(0, 0, 19, 19)),
            (TBoxArray{{0, 0, 4, 4}, {0, 5, 4, 9}, {0, 10, 4, 19}, {5, 0, 9, 4}, {5, 10, 9, 19}, {10, 0, 19, 4}, {10, 5, 19, 9},
                       {10, 10, 19, 19}}));
  EXPECT_EQ(Box(0, 5, 9, 9).Invert(Box(0, 0, 19, 19)),
            (TBoxArray{{1, 0, 9, 4}, {1, 10, 9, 19}, {10, 0, 19, 4}, {10, 5, 19, 9}, {10, 10, 19, 19}}));
}

TEST(Box, NearestEdge) {
  const TBox b{0, 0, 9, 9};
  struct Case { TPoint p, want; };
  // Ties have a fixed winner: (5,4) is 4 from both top and right and goes to the top; (5,5) is 4
  // from right and bottom and goes to the bottom.
  const Case cases[] = {{{2, 5}, {0, 5}}, {{5, 4}, {5, 0}}, {{5, 5}, {5, 9}}, {{20, -3}, {9, 0}}, {{7, 5}, {9, 5}}};
  for (const auto& c : cases) EXPECT_EQ(b.NearestEdge(c.p), c.want) << c.p.X << "," << c.p.Y;
}

TEST(Box, Intersect) {
  EXPECT_EQ(Box(0, 0, 10, 10).Intersect({20, 5}), Point(10, 5));
  EXPECT_EQ(Box(0, 0, 10, 10).Intersect({5, -10}), Point(5, 0));
  EXPECT_EQ(Box(0, 0, 10, 10).Intersect({4, 5}), Point(4, 5));
}

TEST(Box, RandomPointsStayInside) {
  SetRandSeed(7);
  const TBox b{10, 20, 13, 22};
  for (int i = 0; i < 500; ++i) {
    const TPoint p = b.RandomPoint();
    // This box is one smaller on the far sides: RandomPoint must not return X2 = 13 or Y2 = 22.
    ASSERT_TRUE(Box(10, 20, 12, 21).Contains(p)) << p.X << "," << p.Y;
    ASSERT_TRUE(b.Contains(b.RandomPointCenter()));
  }
  EXPECT_EQ(Box(4, 4, 4, 4).RandomPoint(), Point(4, 4));
}
