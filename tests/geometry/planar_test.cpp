/*
 * Pins down the conventions of the planar functions with small integer cases. Y grows downward, so
 * a positive rotation looks clockwise on screen. Angles and distances are doubles, while resulting
 * points are rounded to whole coordinates, which can change a distance measured to them. Many
 * cases sit on a boundary or use a degenerate shape, because callers depend on which side of the
 * limit those fall.
 */
#include "geometry/planar.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(Planar, RotateTurnsClockwiseOnScreen) {
  EXPECT_EQ(Point(10, 0).Rotate(std::numbers::pi / 2, Point(0, 0)), Point(0, 10));
  EXPECT_EQ(Point(10, 0).Rotate(std::numbers::pi, Point(0, 0)), Point(-10, 0));
  // Only the offset from the centre turns: (1, 0) becomes (0, 1), which gives (5, 6).
  EXPECT_EQ(Point(6, 5).Rotate(std::numbers::pi / 2, Point(5, 5)), Point(5, 6));
  EXPECT_EQ(RotatePoints({{10, 0}, {0, 10}}, std::numbers::pi / 2, 0, 0), (TPointArray{{0, 10}, {-10, 0}}));
}

TEST(Planar, AngleBetweenStartsBelowAndGrowsClockwise) {
  struct Case { TPoint to; double want; };
  // A point compared with itself gives 270, the same as a point to the right.
  const Case cases[] = {{{0, 10}, 0}, {{-10, 0}, 90}, {{0, -10}, 180}, {{10, 0}, 270}, {{0, 0}, 270}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Point(0, 0).AngleBetween(c.to), c.want) << c.to.X << "," << c.to.Y;
}

TEST(Planar, DeltaAngle) {
  EXPECT_DOUBLE_EQ(DeltaAngle(10, 350), 20);
  EXPECT_DOUBLE_EQ(DeltaAngle(350, 10), -20);
  // Half a turn comes out negative, so results run from -180 up to but not including 180.
  EXPECT_DOUBLE_EQ(DeltaAngle(0, 180), -180);
  // The third argument is the size of a full turn; with 2, a difference of 1 is half a turn and
  // becomes -1.
  EXPECT_DOUBLE_EQ(DeltaAngle(1, 0, 2), -1);
}

TEST(Planar, DistToLine) {
  TPoint nearest;
  EXPECT_DOUBLE_EQ(DistToLine({5, 5}, {0, 0}, {10, 0}, nearest), 5);
  EXPECT_EQ(nearest, Point(5, 0));
  // Beyond an end of the segment the distance is to that end point, here a 3-4-5 triangle.
  EXPECT_DOUBLE_EQ(DistToLine({-3, 4}, {0, 0}, {10, 0}), 5);
  EXPECT_DOUBLE_EQ(DistToLine({13, 4}, {0, 0}, {10, 0}, nearest), 5);
  EXPECT_EQ(nearest, Point(10, 0));
  EXPECT_DOUBLE_EQ(DistToLine({3, 4}, {0, 0}, {0, 0}), 5);
  // The rounded nearest point and the exact projection give different distances.
  EXPECT_DOUBLE_EQ(DistToLine({1, 1}, {0, 0}, {3, 1}, nearest), 1);
  // The exact projection is (1.2, 0.4), which rounds to (1, 0) at distance 1; unrounded, the
  // distance is 2 / sqrt(10).
  EXPECT_EQ(nearest, Point(1, 0));
  EXPECT_NEAR(DistToLine({1, 1}, {0, 0}, {3, 1}), 0.6325, 1e-4);
}

TEST(Planar, PointInTriangleIncludesEdgesForBothWindings) {
  const TPoint a{0, 0}, b{10, 0}, c{0, 10};
  for (TPoint p : {a, b, c, Point(5, 0), Point(0, 5), Point(5, 5), Point(2, 2)}) {
    EXPECT_TRUE(PointInTriangle(p, a, b, c));
    EXPECT_TRUE(PointInTriangle(p, a, c, b));
  }
  EXPECT_FALSE(PointInTriangle({6, 6}, a, b, c));
  EXPECT_FALSE(PointInTriangle({-1, 0}, a, c, b));
  // With three equal corners all edge cross products are zero, so even a distant point counts as
  // inside.
  EXPECT_TRUE(PointInTriangle({99, 99}, a, a, a));
}

TEST(Planar, LinesIntersect) {
  TPoint where;
  EXPECT_TRUE(LinesIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}, where));
  EXPECT_EQ(where, Point(5, 5));
  EXPECT_TRUE(LinesIntersect({0, 0}, {5, 5}, {5, 5}, {9, 0}, where));
  EXPECT_EQ(where, Point(5, 5));
  EXPECT_FALSE(LinesIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1}));
  // The extended lines meet at (9, 9), past the end of the first segment.
  EXPECT_FALSE(LinesIntersect({0, 0}, {4, 4}, {5, 0}, {9, 9}));
  // Overlapping collinear segments do intersect, and the reported point lies in the overlap.
  EXPECT_TRUE(LinesIntersect({0, 0}, {10, 0}, {5, 0}, {20, 0}, where));
  EXPECT_EQ(where, Point(5, 0));
}

TEST(Planar, PointInPolygonIsHalfOpen) {
  // Left and top edges belong to the square, right and bottom edges do not, so squares laid side
  // by side share no points.
  const TPointArray square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case { TPoint p; bool inside; };
  const Case cases[] = {{{0, 5}, true}, {{10, 5}, false}, {{5, 0}, true}, {{5, 10}, false}, {{5, 5}, true}, {{-1, 5}, false}};
  for (const auto& c : cases) EXPECT_EQ(PointInPolygon(c.p, square), c.inside) << c.p.X << "," << c.p.Y;
  // Two points enclose no area, so not even a vertex is inside.
  EXPECT_FALSE(PointInPolygon({0, 0}, {{0, 0}, {10, 10}}));
}
