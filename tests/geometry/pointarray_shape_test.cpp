/*
 * Checks the functions that derive a shape or a measure from a set of points: distance transform,
 * skeleton, enclosing circle, concave outline, convexity defects and median. Small inputs have
 * results worked out by hand. Larger ones are compared with a brute-force calculation or probed at
 * chosen points, with some slack where results are rounded to whole pixels.
 */
#include "geometry/pointarray_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/pointarray.h"

namespace {

TPointArray FilledBox(int x1, int y1, int x2, int y2) { return CreateFromBox(Box(x1, y1, x2, y2), true); }

// Cuts a box out of a point set, which is how the U shape further down gets its notch.
TPointArray Without(const TPointArray& points, const TBox& hole) {
  TPointArray out;
  for (TPoint p : points)
    if (!hole.Contains(p)) out.push_back(p);
  return out;
}

}  // namespace

TEST(PointArrayShapeTest, DistanceTransformSmallShapes) {
  EXPECT_TRUE(DistanceTransform({}).empty());
  // The matrix has a margin of one empty cell on every side of the bounds, so a single point gives
  // 3 x 3. Each value is the distance to the nearest cell without a point.
  EXPECT_EQ(DistanceTransform({{7, 7}}), (TSingleMatrix{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
  EXPECT_EQ(DistanceTransform(FilledBox(0, 0, 2, 2)), (TSingleMatrix{{0, 0, 0, 0, 0},
                                                                     {0, 1, 1, 1, 0},
                                                                     {0, 1, 2, 1, 0},
                                                                     {0, 1, 1, 1, 0},
                                                                     {0, 0, 0, 0, 0}}));
}

TEST(PointArrayShapeTest, DistanceTransformOfHugeBoundsRaises) {
  // Two points are enough: the matrix follows the bounds, here 200001 * 200001 or about 40 billion
  // cells, not the number of points.
  EXPECT_THROW(DistanceTransform({{0, 0}, {200000, 200000}}), ETavikException);
}

TEST(PointArrayShapeTest, DistanceTransformIsExact) {
  std::mt19937 gen(8);
  std::uniform_int_distribution<int> coord(0, 39);
  // The scattered points reach up to 39, past the block that ends at (30, 25), so there are lone
  // cells and ragged edges. Those that land inside the block are repeats and must not change
  // anything.
  TPointArray blob = FilledBox(3, 3, 30, 25);
  for (int i = 0; i < 150; ++i) blob.push_back({coord(gen), coord(gen)});  // scattered extra points
  const TBox b = Bounds(blob);
  const TSingleMatrix d = DistanceTransform(blob);
  // X2 - X1 + 1 cells for the bounds plus one margin cell on each side makes + 3.
  const int w = b.X2 - b.X1 + 3, h = b.Y2 - b.Y1 + 3;
  ASSERT_EQ(static_cast<int>(d.size()), h);
  ASSERT_EQ(static_cast<int>(d[0].size()), w);
  std::vector<uint8_t> inside(w * h, 0);
  // The + 1 steps over the margin, so the point at (b.X1, b.Y1) lands in cell (1, 1).
  for (TPoint p : blob) inside[(p.Y - b.Y1 + 1) * w + (p.X - b.X1 + 1)] = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Cells without a point keep 0. The others search the whole matrix for the closest empty
      // cell, and the margin guarantees that there is one, so 1e9 never survives as the result.
      double best = 0;
      if (inside[y * w + x]) {
        best = 1e9;
        for (int v = 0; v < h; ++v)
          for (int u = 0; u < w; ++u)
            if (!inside[v * w + u]) best = std::min(best, std::hypot(u - x, v - y));
      }
      ASSERT_FLOAT_EQ(d[y][x], static_cast<float>(best)) << x << "," << y;
    }
}

TEST(PointArrayShapeTest, QuickSkeletonRunsAlongTheMiddle) {
  EXPECT_TRUE(QuickSkeleton({}).empty());
  // A bar of 31 x 5 points with rows 10 to 14, so its middle row is 12.
  const TPointArray skeleton = QuickSkeleton(FilledBox(10, 10, 40, 14));
  ASSERT_FALSE(skeleton.empty());
  // The middle row, with short branches into the corners, all inside the bar.
  for (TPoint p : skeleton) EXPECT_TRUE(Box(10, 10, 40, 14).Contains(p)) << p.X << "," << p.Y;
  // Three columns are left out at each end, where the skeleton may branch off towards the corners.
  for (int x = 13; x <= 37; ++x) EXPECT_NE(std::find(skeleton.begin(), skeleton.end(), Point(x, 12)), skeleton.end()) << x;
  // Halfway along the bar and one row above the middle, no skeleton point may remain.
  EXPECT_EQ(std::count(skeleton.begin(), skeleton.end(), Point(25, 11)), 0);
}

TEST(PointArrayShapeTest, MinAreaCircle) {
  EXPECT_EQ(MinAreaCircle({{0, 0}, {10, 0}}), TCircle::Create(5, 0, 5));
  // The exact circle has centre (1.5, 2) and radius 2.5. With the centre at (1, 2) the point (3,
  // 4) is 2.83 away, so the radius of 3 still covers both points.
  EXPECT_EQ(MinAreaCircle({{0, 0}, {3, 4}}), TCircle::Create(1, 2, 3));
  EXPECT_EQ(MinAreaCircle({{4, 4}}), TCircle::Create(4, 4, 0));
  const TCircle disc = MinAreaCircle(CreateFromCircle({50, 60}, 20, true));
  EXPECT_NEAR(disc.X, 50, 1);
  EXPECT_NEAR(disc.Y, 60, 1);
  EXPECT_GE(disc.Radius, 20);
  EXPECT_LE(disc.Radius, 21);
  // (20, 10) lies inside the triangle and must not upset the circle around the other three.
  const TPointArray triangle{{0, 0}, {40, 0}, {20, 30}, {20, 10}};
  const TCircle around = CircleFromPoints(triangle);
  // One pixel of slack, since centre and radius are whole numbers.
  for (TPoint p : triangle) EXPECT_LE(std::hypot(p.X - around.X, p.Y - around.Y), around.Radius + 1.0);
}

TEST(PointArrayShapeTest, Circularity) {
  EXPECT_EQ(Circularity(TPointArray{{5, 5}}), 0);
  // A circle of radius 0 gives 0 even when there are points to measure, as does the single point
  // above.
  EXPECT_EQ(Circularity(TCircle::Create(0, 0, 0), FilledBox(0, 0, 5, 5)), 0);
  const double round = Circularity(CreateFromCircle({50, 50}, 30, true));
  const double bar = Circularity(FilledBox(0, 0, 60, 3));
  EXPECT_GT(round, 0.8);
  EXPECT_LE(round, 1.0);
  EXPECT_LT(bar, 0.05);
}

TEST(PointArrayShapeTest, ConcaveHullFollowsANotch) {
  // Two points are too few for an outline; the result is a polygon of just the first one.
  EXPECT_EQ(ConcaveHull({{0, 0}, {1, 0}}), (TPolygon(TPointArray{{0, 0}})));
  EXPECT_TRUE(ConcaveHull({}).empty());
  // A U: the notch between the arms is outside the concave outline but inside
  // the convex one.
  const TPointArray u = Without(FilledBox(0, 0, 60, 60), Box(20, 0, 40, 45));
  const TPolygon hull = ConcaveHull(u, 2.5, 5);
  ASSERT_GE(hull.size(), 4u);
  // The probes are, in order, the notch, the left arm, the right arm and the base.
  EXPECT_FALSE(hull.Contains({30, 20}));
  EXPECT_TRUE(hull.Contains({10, 30}));
  EXPECT_TRUE(hull.Contains({50, 30}));
  EXPECT_TRUE(hull.Contains({30, 55}));
}

TEST(PointArrayShapeTest, ConcaveHullExGivesOneOutlinePerPart) {
  TPointArray two = FilledBox(0, 0, 20, 20);
  const TPointArray other = FilledBox(60, 0, 80, 20);
  two.insert(two.end(), other.begin(), other.end());
  const TPolygonArray hulls = ConcaveHullEx(two);
  ASSERT_EQ(hulls.size(), 2u);
  // The order of the outlines is left open, so the test asks only that exactly one of them holds
  // each centre.
  EXPECT_NE(hulls[0].Contains({10, 10}), hulls[1].Contains({10, 10}));
  EXPECT_NE(hulls[0].Contains({70, 10}), hulls[1].Contains({70, 10}));
  EXPECT_EQ(ConcaveHullEx({{3, 3}}).size(), 1u);
}

TEST(PointArrayShapeTest, ConvexityDefects) {
  // Counter-clockwise on screen, as Border traces, and clockwise, as the hull runs.
  const TPointArray squareCcw = Connect({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  const TPointArray squareCw = Connect({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // ALL returns the hull corners in the order of the contour, so the two windings give different
  // sequences.
  EXPECT_EQ(ConvexityDefects(squareCcw, 0, EConvexityDefects::ALL), (TPointArray{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  EXPECT_EQ(ConvexityDefects(squareCw, 0, EConvexityDefects::ALL), (TPointArray{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_TRUE(ConvexityDefects(squareCcw, 0, EConvexityDefects::NONE).empty());
  EXPECT_TRUE(ConvexityDefects(squareCw, 0, EConvexityDefects::NONE).empty());

  // A dent in the bottom edge: its deepest point is the defect.
  const TPointArray dentedCcw = Connect({{0, 0}, {0, 10}, {5, 6}, {10, 10}, {10, 0}});
  const TPointArray dentedCw = Connect({{0, 0}, {10, 0}, {10, 10}, {5, 6}, {0, 10}});
  for (const TPointArray& dented : {dentedCcw, dentedCw}) {
    EXPECT_EQ(ConvexityDefects(dented, 1, EConvexityDefects::NONE), (TPointArray{{5, 6}}));
    EXPECT_TRUE(ConvexityDefects(dented, 5, EConvexityDefects::NONE).empty());
  }
  // MINIMAL adds the hull corners on both sides of the dent, again in contour order, so the
  // clockwise contour gives them reversed.
  EXPECT_EQ(ConvexityDefects(dentedCcw, 1, EConvexityDefects::MINIMAL), (TPointArray{{0, 10}, {5, 6}, {10, 10}}));
  EXPECT_EQ(ConvexityDefects(dentedCw, 1, EConvexityDefects::MINIMAL), (TPointArray{{10, 10}, {5, 6}, {0, 10}}));
  EXPECT_TRUE(ConvexityDefects({}, 0, EConvexityDefects::ALL).empty());
}

TEST(PointArrayShapeTest, MedianAndAxes) {
  // The axes are handled separately, so the median need not be one of the points. In the last row
  // X sorts to 1, 3, 5, 9 and Y to 0, 1, 3, 7; the middle pairs average to 4 and 2.
  const struct {
    TPointArray points;
    TPoint median;
  } cases[] = {
      {{}, {0, 0}},
      {{{4, -2}}, {4, -2}},
      {{{0, 0}, {2, 2}}, {1, 1}},
      {{{0, 0}, {1, 1}}, {0, 0}},  // 0.5 rounds to even
      {{{0, 0}, {1, 1}, {5, 5}}, {1, 1}},
      {{{9, 0}, {1, 7}, {5, 3}, {3, 1}}, {4, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(Median(c.points), c.median) << c.points.size();

  // The 99 is old content that ToAxes has to replace, not append to. The later call with no points
  // has to clear both arrays.
  TIntegerArray x{99}, y;
  ToAxes({{1, 2}, {3, 4}}, x, y);
  EXPECT_EQ(x, (TIntegerArray{1, 3}));
  EXPECT_EQ(y, (TIntegerArray{2, 4}));
  ToAxes({}, x, y);
  EXPECT_TRUE(x.empty() && y.empty());
}
