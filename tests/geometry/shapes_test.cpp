/*
 * Checks circles, triangles, quads and arrays of quads: containment, bounds, rounding, growing and
 * random points. Expected values are whole pixels worked out by hand, except for the random
 * points, which are only tested for lying inside their shape.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "geometry/quad.h"
#include "geometry/random.h"
#include "geometry/triangle.h"

TEST(Circle, ContainsBoundsRim) {
  const TCircle c{0, 0, 5};
  // (3, 4) and (5, 0) are both exactly 5 away, so the rim belongs to the circle. (4, 4) is 5.66
  // away.
  EXPECT_TRUE(c.Contains({3, 4}));
  EXPECT_TRUE(c.Contains({5, 0}));
  EXPECT_FALSE(c.Contains({4, 4}));
  EXPECT_EQ(TCircle::Create(10, 10, 5).Bounds(), Box(5, 5, 15, 15));
  struct Case { double deg; TPoint want; };
  // Degrees start at the top and run clockwise on screen.
  for (const Case& k : {Case{0, {10, 5}}, Case{90, {15, 10}}, Case{180, {10, 15}}, Case{270, {5, 10}}})
    EXPECT_EQ(TCircle(10, 10, 5).PointAtDegrees(k.deg), k.want) << k.deg;
  EXPECT_DOUBLE_EQ(c.Area(), 25 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(c.Circumference(), 10 * std::numbers::pi);
}

TEST(Triangle, Circumcircle) {
  // The exact radius is 7.07 and is rounded up to 8. Three points in a line have no such circle
  // and give all zeros.
  EXPECT_EQ(TTriangle({0, 0}, {10, 0}, {0, 10}).Circumcircle(), TCircle(5, 5, 8));
  EXPECT_EQ(TTriangle({0, 0}, {5, 5}, {10, 10}).Circumcircle(), TCircle(0, 0, 0));
}

TEST(Triangle, ContainsNearestEdgeExpand) {
  const TTriangle t{{0, 0}, {10, 0}, {0, 10}};
  EXPECT_TRUE(t.Contains({0, 0}));
  // (5, 5) lies on the slanted edge and counts as inside; (6, 6) is beyond it.
  EXPECT_TRUE(t.Contains({5, 5}));
  EXPECT_FALSE(t.Contains({6, 6}));
  EXPECT_EQ(t.NearestEdge({4, 1}), Point(4, 0));
  EXPECT_EQ(t.NearestEdge({1, 4}), Point(0, 4));
  // Grown outwards for both windings: the grown triangle holds the old corners.
  for (const TTriangle& tri : {t, TTriangle{t.C, t.B, t.A}}) {
    const TTriangle g = tri.Expand(2);
    // (-1, -1) is outside the original triangle, so it proves growth where the old corners alone
    // would not.
    for (TPoint p : {t.A, t.B, t.C, Point(-1, -1)}) EXPECT_TRUE(g.Contains(p)) << p.X << "," << p.Y;
  }
}

TEST(Shapes, RandomPointsStayInside) {
  // A fixed seed keeps the drawn points, and so a failure, repeatable.
  SetRandSeed(42);
  const TTriangle t{{0, 0}, {40, 0}, {0, 40}};
  const TCircle c{50, 50, 10};
  const TQuad q{{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(t.Contains(t.RandomPoint()));
    ASSERT_TRUE(t.Contains(t.RandomPointCenter()));
    ASSERT_TRUE(c.Contains(c.RandomPoint()));
    ASSERT_TRUE(c.Contains(c.RandomPointCenter()));
    ASSERT_TRUE(q.Contains(q.RandomPoint()));
    ASSERT_TRUE(q.Contains(q.RandomPointCenter()));
  }
}

TEST(Quad, ContainsBoundsSides) {
  const TQuad q{{5, 0}, {10, 5}, {5, 10}, {0, 5}};
  EXPECT_TRUE(q.Contains({5, 5}));
  EXPECT_TRUE(q.Contains({5, 0}));
  EXPECT_FALSE(q.Contains({9, 9}));
  EXPECT_EQ(q.Bounds(), Box(0, 0, 10, 10));
  // Each side is the root of 50, about 7.07, and comes back as 7.
  EXPECT_EQ(q.ShortSideLen(), 7);
  EXPECT_EQ(q.LongSideLen(), 7);
  // Normalize turns the list until the topmost corner leads and keeps the cyclic order. In the
  // next line two corners share Y = 0, and the left one leads.
  EXPECT_EQ(TQuad({10, 5}, {5, 10}, {0, 5}, {5, 0}).Normalize(), q);
  EXPECT_EQ(TQuad({9, 0}, {9, 9}, {0, 9}, {0, 0}).Normalize(), TQuad({0, 0}, {9, 0}, {9, 9}, {0, 9}));
}

TEST(Quad, RotateAndExpand) {
  const TQuad sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A quarter turn maps the corners onto each other. Equality also compares their order, so the
  // result must start at (0, 0) again.
  EXPECT_EQ(sq.Rotate(std::numbers::pi / 2), sq);
  EXPECT_EQ(sq.Expand(1), TQuad({11, -1}, {11, 11}, {-1, 11}, {-1, -1}));
}

TEST(QuadArray, Operations) {
  // Returns an index, so -1 stands for no match.
  EXPECT_EQ(ContainsPoint(TQuadArray{}, {0, 0}), -1);
  EXPECT_TRUE(Means({}).empty());
  const TQuadArray quads{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}};
  EXPECT_EQ(Means(quads), (TPointArray{{1, 1}, {20, 20}}));
  EXPECT_EQ(ContainsPoint(quads, {20, 20}), 1);
  EXPECT_EQ(SortByLongSide(quads, false).front(), quads[1]);
  EXPECT_EQ(SortByArea(quads, false).front(), quads[1]);
  // (25, 25) lies in the second quad, which therefore comes first although it is listed last.
  EXPECT_EQ(SortFrom(quads, {25, 25}).front(), quads[1]);
  EXPECT_EQ(Offset(quads, {1, 1})[0].Top, Point(1, 1));
}
