/*
 * Checks polygon measurements, containment, simplification, offsetting and triangulation. Most
 * tests share one square stored with both windings, because Expand and Triangulate depend on the
 * direction while area and convexity do not. Polygons with too few vertices are tried in every
 * test, since many operations have a fixed answer for them.
 */
#include "geometry/polygon.h"

#include <gtest/gtest.h>

namespace {
const TPolygon SQUARE_CW{{0, 0}, {10, 0}, {10, 10}, {0, 10}};   // clockwise on screen
const TPolygon SQUARE_CCW{{0, 0}, {0, 10}, {10, 10}, {10, 0}};  // counter-clockwise
}  // namespace

TEST(Polygon, AreaAndConvexity) {
  EXPECT_DOUBLE_EQ(SQUARE_CW.Area(), 100);
  EXPECT_DOUBLE_EQ(SQUARE_CCW.Area(), 100);
  EXPECT_DOUBLE_EQ(TPolygon({{0, 0}, {5, 5}}).Area(), 0);
  EXPECT_DOUBLE_EQ(TPolygon().Area(), 0);
  EXPECT_TRUE(SQUARE_CW.IsConvex());
  EXPECT_TRUE(SQUARE_CCW.IsConvex());
  // (5, 0) lies on a straight edge, and such a vertex is already enough to count as not convex.
  // The next polygon has a real dent at (5, 2).
  EXPECT_FALSE(TPolygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}).IsConvex());
  EXPECT_FALSE(TPolygon({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}).IsConvex());
  EXPECT_FALSE(TPolygon({{0, 0}, {1, 1}}).IsConvex());
}

TEST(Polygon, ContainsAndContainsLine) {
  // The outline is not treated alike on all sides: a point on the left edge is inside, one on the
  // right edge is outside.
  EXPECT_TRUE(SQUARE_CW.Contains({0, 5}));
  EXPECT_FALSE(SQUARE_CW.Contains({10, 5}));
  EXPECT_TRUE(SQUARE_CW.ContainsLine({2, 2}, {8, 8}));
  EXPECT_FALSE(SQUARE_CW.ContainsLine({5, 5}, {20, 5}));
  // A line may run from corner to corner and still count as contained.
  EXPECT_TRUE(SQUARE_CW.ContainsLine({0, 0}, {10, 10}));
  EXPECT_FALSE(TPolygon().ContainsLine({0, 0}, {1, 1}));
}

TEST(Polygon, NearestEdge) {
  // The centre is 5 away from all four edges; the first one, the top, wins.
  EXPECT_EQ(SQUARE_CW.NearestEdge({5, 5}), Point(5, 0));
  EXPECT_EQ(SQUARE_CW.NearestEdge({12, 4}), Point(10, 4));
  EXPECT_EQ(TPolygon().NearestEdge({5, 5}), Point(0, 0));
  EXPECT_EQ(TPolygon({{3, 3}}).NearestEdge({5, 5}), Point(3, 3));
}

TEST(Polygon, ExpandStartsWithTheSecondCorner) {
  // The corner (10, 0) moves out to (11, -1) and leads the result, while the corner that came
  // first ends up last.
  EXPECT_EQ(SQUARE_CW.Expand(1), (TPolygon{{11, -1}, {11, 11}, {-1, 11}, {-1, -1}}));
  // Counter-clockwise vertices move inwards.
  EXPECT_EQ(SQUARE_CCW.Expand(1), (TPolygon{{1, 9}, {9, 9}, {9, 1}, {1, 1}}));
  EXPECT_EQ(TPolygon({{4, 4}}).Expand(3), TPolygon({{4, 4}}));
}

TEST(Polygon, DouglasPeucker) {
  // The middle vertex is exactly 1 from the line between the ends. A distance equal to the
  // tolerance is dropped.
  EXPECT_EQ(TPolygon({{0, 0}, {5, 1}, {10, 0}}).DouglasPeucker(1), (TPolygon{{0, 0}, {10, 0}}));
  // A vertex 5 away is kept, and here the first vertex appears twice in the result. The
  // single-vertex polygon below also comes back doubled.
  EXPECT_EQ(TPolygon({{0, 0}, {5, 5}, {10, 0}}).DouglasPeucker(1), (TPolygon{{0, 0}, {0, 0}, {5, 5}, {10, 0}}));
  EXPECT_EQ(TPolygon({{7, 7}}).DouglasPeucker(1), (TPolygon{{7, 7}, {7, 7}}));
  EXPECT_TRUE(TPolygon().DouglasPeucker(1).empty());
  // A negative tolerance must still end.
  EXPECT_FALSE(TPolygon({{0, 0}, {5, 5}, {10, 0}, {3, 3}}).DouglasPeucker(-1).empty());
}

TEST(Polygon, FurthestPoints) {
  TPoint a{-1, -1}, b{-1, -1};
  SQUARE_CW.FurthestPoints(a, b);
  const int64_t dx = a.X - b.X, dy = a.Y - b.Y;
  // Both diagonals measure 10 * 10 + 10 * 10 = 200, so the test fixes the distance and not which
  // pair is returned.
  EXPECT_EQ(dx * dx + dy * dy, 200);
  TPolygon().FurthestPoints(a, b);
  EXPECT_EQ(a, Point(0, 0));
  EXPECT_EQ(b, Point(0, 0));
  a = b = {9, 9};
  // No pair is more than 0 apart, so the arguments keep the values they had. The empty polygon
  // above does overwrite them.
  TPolygon({{2, 2}, {2, 2}}).FurthestPoints(a, b);
  EXPECT_EQ(a, Point(9, 9));
}

TEST(Polygon, TriangulateEitherWinding) {
  EXPECT_EQ(SQUARE_CCW.Triangulate(0, 10), (TTriangleArray{{{10, 0}, {10, 10}, {0, 10}}, {{0, 10}, {0, 0}, {10, 0}}}));
  // Clockwise vertices give a triangulation of the same area.
  const TTriangleArray cw = SQUARE_CW.Triangulate(0, 10);
  ASSERT_EQ(cw.size(), 2u);
  double area = 0;
  for (const TTriangle& t : cw) area += TPolygon{t.A, t.B, t.C}.Area();
  EXPECT_DOUBLE_EQ(area, 100);
  EXPECT_EQ(TPolygon({{0, 0}, {5, 0}, {0, 5}}).Triangulate(0, 10).size(), 1u);
  EXPECT_EQ(TPolygon({{0, 0}, {0, 5}, {5, 0}}).Triangulate(0, 10).size(), 1u);
  EXPECT_TRUE(TPolygon({{0, 0}, {5, 0}}).Triangulate(0, 10).empty());
  // A concave L shape, both windings: four triangles covering its area.
  const TPolygon lShape{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  for (const TPolygon& p : {lShape, TPolygon(TPointArray(lShape.rbegin(), lShape.rend()))}) {
    // Area is positive for either winding, so overlapping triangles would push the sum up and a
    // gap would pull it down. The L covers 10 * 10 - 5 * 5 = 75.
    double total = 0;
    for (const TTriangle& t : p.Triangulate(0, 10)) total += TPolygon{t.A, t.B, t.C}.Area();
    EXPECT_DOUBLE_EQ(total, 75);
  }
}

TEST(Polygon, ConnectGivesTheOutline) {
  const TPointArray outline = SQUARE_CW.Connect();
  // Four sides of 10 steps, with each corner counted once.
  EXPECT_EQ(outline.size(), 40u);
  EXPECT_EQ(outline.front(), Point(0, 0));
  EXPECT_TRUE(TPolygon({{1, 1}}).Connect().empty());
}
