/*
 * Checks the functions that build point arrays from lines, circles, ellipses, boxes, polygons and
 * axes, and those that transform, measure or search them. Most results are compared point by
 * point, so the order in which a shape is traced or filled is fixed as well. Sizes, bounds or
 * sorted copies are used where the exact sequence is not the concern. Empty and single-point
 * inputs are tried for many of the functions.
 */
#include "geometry/pointarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

TEST(PointArrayCreate, LinePointCounts) {
  EXPECT_EQ(CreateFromLine({0, 0}, {0, 0}), (TPointArray{{0, 0}}));
  const TPointArray line = CreateFromLine({0, 0}, {4, 2});
  // The longer axis sets the count: max(4, 2) + 1 = 5 points with both ends included.
  ASSERT_EQ(line.size(), 5u);
  EXPECT_EQ(line.front(), Point(0, 0));
  EXPECT_EQ(line.back(), Point(4, 2));
  // Halves round to even: (1, 0.5) -> (1, 0), (3, 1.5) -> (3, 2).
  EXPECT_EQ(line, (TPointArray{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(CreateFromLine({5, 5}, {5, -5}).size(), 11u);
}

TEST(PointArrayCreate, Circles) {
  // Radius 0 has no outline, but the filled form still gives the centre.
  EXPECT_TRUE(CreateFromCircle({3, 3}, 0, false).empty());
  EXPECT_EQ(CreateFromCircle({3, 3}, 0, true), (TPointArray{{3, 3}}));
  EXPECT_EQ(CreateFromCircle({0, 0}, 1, false), (TPointArray{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
  TPointArray disc = CreateFromCircle({10, 10}, 1, true);
  // Sorting orders by Y and then X, which is the row order of a filled box. A filled circle of
  // radius 1 is the whole 3 x 3 block, corners included.
  std::sort(disc.begin(), disc.end());
  EXPECT_EQ(disc, CreateFromBox({9, 9, 11, 11}, true));
  const TPointArray r2 = CreateFromCircle({0, 0}, 2, true);
  // The 5 x 5 block without its four corners: 25 - 4 = 21.
  EXPECT_EQ(r2.size(), 21u);
  for (TPoint corner : {Point(-2, -2), Point(2, -2), Point(-2, 2), Point(2, 2)})
    EXPECT_EQ(std::count(r2.begin(), r2.end(), corner), 0);
}

TEST(PointArrayCreate, Ellipses) {
  TPointArray plus = CreateFromEllipse({5, 5}, 1, 1, true);
  std::sort(plus.begin(), plus.end());
  // Unlike the filled circle of radius 1, the filled ellipse with both radii 1 leaves the corners
  // out.
  EXPECT_EQ(plus, (TPointArray{{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}}));
  // The outline of an ellipse without extent is the centre four times, not once.
  EXPECT_EQ(CreateFromEllipse({2, 2}, 0, 0, false), (TPointArray(4, {2, 2})));
  // A wide filled ellipse stays within its radii.
  for (int32_t r : {5, 3000}) {
    const TBox b = Bounds(CreateFromEllipse({0, 0}, 2 * r, r, true));
    EXPECT_EQ(b, Box(-2 * r, -r, 2 * r, r)) << r;
  }
}

TEST(PointArrayCreate, Boxes) {
  EXPECT_EQ(CreateFromBox({5, 5, 5, 5}, false), (TPointArray{{5, 5}}));
  // Top and bottom edge share the one row, so each point comes twice. The box of a single cell
  // above gives its point once.
  EXPECT_EQ(CreateFromBox({0, 0, 3, 0}, false), (TPointArray{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(CreateFromBox({0, 0, 2, 2}, false).size(), 8u);
  EXPECT_EQ(CreateFromBox({0, 0, 2, 1}, true), (TPointArray{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
}

TEST(PointArrayCreate, PolygonFillIgnoresExplicitClosing) {
  const TPointArray open{{0, 0}, {10, 0}, {0, 10}};
  TPointArray closed = open;
  closed.push_back(open[0]);
  const TPointArray fill = CreateFromPolygon(open, true);
  EXPECT_EQ(fill, CreateFromPolygon(closed, true));
  EXPECT_EQ(fill.front(), Point(0, 0));
  EXPECT_EQ(CreateFromPolygon(open, false), Connect(open));
}

TEST(PointArrayCreate, AxesLengthsMustAgree) {
  EXPECT_EQ(CreateFromAxes({1, 2}, {3, 4}), (TPointArray{{1, 3}, {2, 4}}));
  // Caught by hand because the text with both lengths is checked too. FAIL reports the case where
  // nothing is thrown.
  try {
    CreateFromAxes({1, 2}, {3});
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "TPointArray.CreateFromAxes: X and Y lengths differ (2,1)");
  }
}

TEST(PointArrayTransform, ConnectClosesWithoutRepeats) {
  EXPECT_TRUE(Connect({{1, 1}}).empty());
  // Two points give a path out and back. Neither the turning point nor the start is repeated: 4
  // points out, 2 back.
  EXPECT_EQ(Connect({{0, 0}, {3, 0}}), (TPointArray{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {1, 0}}));
  EXPECT_EQ(Connect({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).size(), 8u);
}

TEST(PointArrayTransform, InvertBoundsMeanOffset) {
  EXPECT_TRUE(Invert(TPointArray{}).empty());
  // The bounds hold 3 * 2 = 6 cells, and the two taken ones drop out. The next line passes its own
  // box instead of using the bounds.
  EXPECT_EQ(Invert({{0, 0}, {2, 1}}), (TPointArray{{1, 0}, {2, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(Invert({{5, 5}}, Box(4, 5, 6, 5)), (TPointArray{{4, 5}, {6, 5}}));
  EXPECT_EQ(Bounds({}), TBox{});
  EXPECT_EQ(Bounds({{3, -1}, {-2, 4}, {1, 1}}), Box(-2, -1, 3, 4));
  EXPECT_EQ(Mean({{1, 1}, {2, 2}}), Point(1, 1));
  // The mean -1.5 becomes -1 and 1.5 above becomes 1, so fractions are cut off towards zero.
  EXPECT_EQ(Mean({{-3, 0}, {0, 0}}), Point(-1, 0));
  EXPECT_EQ(Mean({}), Point(0, 0));
  EXPECT_TRUE(Offset(TPointArray{}, Point(1, 1)).empty());
  EXPECT_EQ(Offset({{1, 2}}, 3, 4), (TPointArray{{4, 6}}));
}

TEST(PointArrayTransform, RotateExFillsGaps) {
  const TPointArray square = CreateFromBox({0, 0, 9, 9}, true);
  const TPointArray turned = RotateEx(square, std::numbers::pi / 4);
  // A square turned by 45 degrees covers about the same area, without holes.
  EXPECT_NEAR(double(turned.size()), 100.0, 20.0);
  // For angle 0 only the bounds are compared, not the order or number of points.
  const TPointArray same = RotateEx(square, 0);
  EXPECT_EQ(Bounds(same), Bounds(square));
  EXPECT_TRUE(RotateEx({}, 1).empty());
}

TEST(PointArrayTransform, IndexLookups) {
  const TPointArray pts{{1, 1}, {2, 2}, {1, 1}};
  EXPECT_EQ(IndexOf(pts, {1, 1}), 0);
  EXPECT_EQ(IndexOf(pts, {3, 3}), -1);
  EXPECT_EQ(IndicesOf(pts, {1, 1}), (TIntegerArray{0, 2}));
  EXPECT_EQ(Reverse(pts), (TPointArray{{1, 1}, {2, 2}, {1, 1}}));
  // pts reads the same in both directions, so only this array shows that the order really changes.
  EXPECT_EQ(Reverse({{1, 0}, {2, 0}}), (TPointArray{{2, 0}, {1, 0}}));
}
