/*
 * Checks hulls, densities, furthest pairs and minimum-area rectangles of point sets. Small cases
 * fix exact results, while larger seeded random sets are checked by properties or against a
 * brute-force search. The helpers supply exact integer geometry for this, independent of the
 * functions under test. Where the starting corner of a rectangle does not matter, corners are
 * compared up to rotation or sorted first.
 */
#include "geometry/pointarray_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "geometry/pointarray.h"

namespace {

int64_t Cross(TPoint o, TPoint a, TPoint b) {
  // Positive when b lies clockwise of a around o on screen, as y grows downward. Widening the
  // first factor makes the products 64-bit.
  return (int64_t{a.X} - o.X) * (b.Y - o.Y) - (int64_t{a.Y} - o.Y) * (b.X - o.X);
}

// Squared distances stay whole numbers, so they can be compared exactly without a square root.
int64_t D2(TPoint a, TPoint b) {
  const int64_t dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

TPointArray QuadCorners(const TQuad& q) { return {q.Top, q.Right, q.Bottom, q.Left}; }

// True when `got` is `want` turned cyclically (same order, any start).
bool IsRotationOf(const TPointArray& got, const TPointArray& want) {
  if (got.size() != want.size()) return false;
  // Tries all starting positions. Two empty arrays never enter the loop and so compare as false.
  for (size_t shift = 0; shift < want.size(); ++shift) {
    TPointArray r = want;
    std::rotate(r.begin(), r.begin() + shift, r.end());
    if (r == got) return true;
  }
  return false;
}

}  // namespace

TEST(PointArrayHullTest, ConvexHullSmallAndDegenerateCases) {
  EXPECT_TRUE(ConvexHull({}).empty());
  const TPointArray three{{2, 0}, {0, 0}, {1, 0}};
  // Three points come back untouched and in input order even when they lie on a line; the four
  // collinear points below are reduced to their two ends.
  EXPECT_EQ(ConvexHull(three), three);
  EXPECT_EQ(ConvexHull({{0, 0}, {1, 0}, {3, 0}, {2, 0}}), (TPointArray{{0, 0}, {3, 0}}));
  // Identical points still give two entries, as the ends of a line of zero length.
  EXPECT_EQ(ConvexHull(TPointArray(4, Point(5, 5))), (TPointArray{{5, 5}, {5, 5}}));
  EXPECT_EQ(ConvexHull({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}}), (TPointArray{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
}

TEST(PointArrayHullTest, ConvexHullEnclosesEveryPointClockwise) {
  std::mt19937 gen(12);
  std::uniform_int_distribution<int> coord(-50, 50);
  TPointArray points(2000);
  for (TPoint& p : points) p = {coord(gen), coord(gen)};
  const TPolygon hull = ConvexHull(points);
  ASSERT_GE(hull.size(), 3u);
  const size_t n = hull.size();
  for (size_t i = 0; i < n; ++i) {
    // The strict comparison also rules out repeated vertices and vertices in the middle of a
    // straight side.
    EXPECT_GT(Cross(hull[i], hull[(i + 1) % n], hull[(i + 2) % n]), 0) << "strict turn at " << i;
    EXPECT_NE(std::find(points.begin(), points.end(), hull[i]), points.end());
  }
  // A point is inside a clockwise hull when it is not left of any side; >= lets points lie on the
  // sides.
  for (TPoint p : points)
    for (size_t i = 0; i < n; ++i) ASSERT_GE(Cross(hull[i], hull[(i + 1) % n], p), 0);
}

TEST(PointArrayHullTest, Density) {
  EXPECT_EQ(Density({}), 0);
  // 25 points over a hull area of 16 would give more than 1, so the result is capped.
  EXPECT_EQ(Density(CreateFromBox(Box(0, 0, 4, 4), true)), 1);
  // A line has no hull area, and its density is reported as 1.
  EXPECT_EQ(Density({{0, 0}, {5, 5}, {9, 9}, {2, 2}}), 1);  // a line
  EXPECT_FLOAT_EQ(static_cast<float>(Density({{0, 0}, {10, 0}, {10, 10}, {0, 10}})), 0.04f);
}

TEST(PointArrayHullTest, FurthestPoints) {
  // Starting away from the origin shows that the empty call really writes (0, 0).
  TPoint a{1, 1}, b{1, 1};
  FurthestPoints({}, a, b);
  EXPECT_EQ(a, Point(0, 0));
  EXPECT_EQ(b, Point(0, 0));
  FurthestPoints({{7, 3}}, a, b);
  EXPECT_EQ(a, Point(7, 3));
  EXPECT_EQ(b, Point(7, 3));
  FurthestPoints({{4, 4}, {1, 1}}, a, b);
  EXPECT_EQ(a, Point(4, 4));
  EXPECT_EQ(b, Point(1, 1));

  std::mt19937 gen(5);
  std::uniform_int_distribution<int> coord(0, 300);
  TPointArray points(500);
  for (TPoint& p : points) p = {coord(gen), coord(gen)};
  int64_t best = 0;
  for (TPoint p : points)
    for (TPoint q : points) best = std::max(best, D2(p, q));
  FurthestPoints(points, a, b);
  // Several pairs can share the greatest distance, so the distance is compared and not the points.
  EXPECT_EQ(D2(a, b), best);
}

TEST(PointArrayHullTest, MinAreaRect) {
  // One point spans no rectangle and gives a default quad.
  EXPECT_EQ(MinAreaRect({{3, 3}}), TQuad{});
  EXPECT_TRUE(IsRotationOf(QuadCorners(MinAreaRect(CreateFromBox(Box(0, 0, 10, 10), false))),
                           {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // Two points: the rectangle collapses onto the segment.
  for (TPoint c : QuadCorners(MinAreaRect({{0, 0}, {6, 8}})))
    EXPECT_TRUE(c == Point(0, 0) || c == Point(6, 8)) << c.X << "," << c.Y;
  // A diamond is its own minimum rectangle, not the larger upright box.
  const TPointArray diamond = Connect({{10, 0}, {20, 10}, {10, 20}, {0, 10}});
  // The diamond's sides are 10 * sqrt(2), so its area is 200, half that of the upright 20 x 20
  // box.
  TPointArray corners = QuadCorners(MinAreaRect(diamond));
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (TPointArray{{10, 0}, {0, 10}, {20, 10}, {10, 20}}));
  EXPECT_EQ(QuadFromPoints(diamond), MinAreaRect(diamond));
}

TEST(PointArrayHullTest, MergeQuads) {
  const TQuadArray quads{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{10, 0}, {14, 0}, {14, 4}, {10, 4}}};
  // The result is the minimum rectangle around all eight corners, so the gap from x = 4 to x = 10
  // is covered too.
  EXPECT_TRUE(IsRotationOf(QuadCorners(Merge(quads)), {{0, 0}, {14, 0}, {14, 4}, {0, 4}}));
  EXPECT_EQ(Merge(TQuadArray{}), TQuad{});
}
