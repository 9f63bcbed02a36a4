/*
 * Fixes how points are ordered, rounded, divided and randomly shifted.
 */
#include "geometry/point.h"

#include <gtest/gtest.h>

#include "geometry/random.h"

TEST(Point, OrderIsRowMajorWithUnsignedX) {
  EXPECT_TRUE(Point(1, 0) < Point(0, 1));
  // X is compared as unsigned, so -1 becomes 4294967295 and sorts after 3 in the same row. Y stays
  // signed.
  EXPECT_TRUE(Point(-1, 5) > Point(3, 5));
  EXPECT_TRUE(Point(0, -1) < Point(0, 0));
  EXPECT_FALSE(Point(2, 2) < Point(2, 2));
  EXPECT_FALSE(Point(2, 2) > Point(2, 2));
}

TEST(Point, ScaleRoundsHalfToEven) {
  EXPECT_EQ(Point(1, 3) * 0.5, Point(0, 2));
  // 2.5 goes to the even 2, and -2.5 to -2.
  EXPECT_EQ(Point(5, -5) * 0.5, Point(2, -2));
  TPoint p{10, 20};
  p *= 1.5;
  EXPECT_EQ(p, Point(15, 30));
}

TEST(Point, DivTruncatesTowardZero) {
  EXPECT_EQ(Point(7, -7) / 2, Point(3, -3));
  EXPECT_THROW(Point(1, 1) / 0, ETavikException);
}

TEST(Point, RandomStaysInInclusiveBounds) {
  SetRandSeed(1);
  EXPECT_EQ(Point(4, 9).Random(0, 0), Point(4, 9));
  bool sawMin = false, sawMax = false;
  // Only five offsets exist per axis, so 2000 draws should reach both ends.
  for (int i = 0; i < 2000; ++i) {
    const TPoint p = Point(100, 100).Random(-2, 2);
    ASSERT_GE(p.X, 98);
    ASSERT_LE(p.X, 102);
    ASSERT_GE(p.Y, 98);
    ASSERT_LE(p.Y, 102);
    sawMin |= p.X == 98;
    sawMax |= p.X == 102;
  }
  EXPECT_TRUE(sawMin && sawMax);
}
