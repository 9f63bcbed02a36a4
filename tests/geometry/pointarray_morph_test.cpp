/*
 * Checks pixel-shape operations on point arrays: tracing, thinning, filling, eroding and growing.
 * Inputs are mostly small boxes whose results can be drawn by hand. Some results are compared in
 * their exact order because that order is part of the behaviour; others are sorted first because
 * only the set of points matters. The last test covers points so far apart that a grid over their
 * bounds would be too large.
 */
#include "geometry/pointarray_morph.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/pointarray.h"

namespace {

// Points come row by row, the same order Sorted produces, so a filled box can be compared directly
// with a sorted result.
TPointArray FilledBox(int x1, int y1, int x2, int y2) { return CreateFromBox(Box(x1, y1, x2, y2), true); }

TPointArray Sorted(TPointArray a) {
  std::sort(a.begin(), a.end());
  return a;
}

}  // namespace

TEST(PointArrayMorphTest, EdgesKeepInputOrderAndRepeats) {
  const TPointArray square = FilledBox(0, 0, 2, 2);
  TPointArray ring = square;
  // Index 4 is the centre of the 3 x 3 box, the only point with all its neighbours present.
  ring.erase(ring.begin() + 4);  // (1, 1)
  EXPECT_EQ(Edges(square), ring);
  EXPECT_EQ(Edges({{7, 7}}), (TPointArray{{7, 7}}));
  // Repeats are returned as often as they were given.
  EXPECT_EQ(Edges({{7, 7}, {7, 7}}), (TPointArray{{7, 7}, {7, 7}}));
  EXPECT_TRUE(Edges({}).empty());
}

TEST(PointArrayMorphTest, BorderTracesTheOuterRing) {
  EXPECT_TRUE(Border({}).empty());
  // The trace starts at the top left and runs down the left side first, counterclockwise on
  // screen, through cells that are not in the input.
  EXPECT_EQ(Border({{5, 5}}), (TPointArray{{4, 4}, {4, 5}, {4, 6}, {5, 6}, {6, 6}, {6, 5}, {6, 4}, {5, 4}}));
  EXPECT_EQ(Border(FilledBox(0, 0, 2, 2)),
            (TPointArray{{-1, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}, {0, 3}, {1, 3}, {2, 3},
                         {3, 3}, {3, 2}, {3, 1}, {3, 0}, {3, -1}, {2, -1}, {1, -1}, {0, -1}}));
  // A hole is not traced: the border of a ring is its outside only.
  const TPointArray ring = CreateFromBox(Box(0, 0, 4, 4), false);
  EXPECT_EQ(Sorted(Border(ring)), Sorted(CreateFromBox(Box(-1, -1, 5, 5), false)));
}

TEST(PointArrayMorphTest, SkeletonThinsToOnePixel) {
  // An isolated point vanishes, but a line that is already one pixel wide survives unchanged.
  EXPECT_TRUE(Skeleton({{3, 3}}).empty());
  const TPointArray line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  EXPECT_EQ(Skeleton(line), line);
  const TPointArray bar = FilledBox(0, 0, 20, 4);
  const TPointArray thin = Skeleton(bar);
  ASSERT_FALSE(thin.empty());
  // The bar covers rows 0 to 4, so the thinned line has to stay on the middle row.
  for (TPoint p : thin) EXPECT_EQ(p.Y, 2) << p.X;
}

TEST(PointArrayMorphTest, FloodFillStaysInsideWalls) {
  const TPointArray outline = CreateFromBox(Box(0, 0, 4, 4), false);
  // The points act as walls, and a start outside their bounds fills nothing.
  EXPECT_TRUE(FloodFill(outline, {9, 9}, false).empty());
  const TPointArray inside = FloodFill(outline, {2, 2}, false);
  EXPECT_EQ(inside.front(), Point(2, 2));
  EXPECT_EQ(Sorted(inside), FilledBox(1, 1, 3, 3));
  // A diagonal wall stops the four-way fill but not the eight-way one.
  const TPointArray diagonal{{0, 0}, {1, 1}, {2, 2}};
  // The fill stays in the 3 x 3 bounds, where 6 cells are open. The four-way fill reaches the 3
  // above the diagonal; the eight-way fill slips between its points and reaches all 6.
  EXPECT_EQ(Sorted(FloodFill(diagonal, {2, 0}, false)), (TPointArray{{1, 0}, {2, 0}, {2, 1}}));
  EXPECT_EQ(FloodFill(diagonal, {2, 0}, true).size(), 6u);
}

TEST(PointArrayMorphTest, ShapeFillFillsRowGapsInsideTheOutline) {
  const TPointArray outline = Connect({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  const TPointArray filled = ShapeFill(outline);
  // The 16 outline points come first, followed by the 9 points inside.
  ASSERT_EQ(filled.size(), 25u);
  EXPECT_TRUE(std::equal(outline.begin(), outline.end(), filled.begin()));
  EXPECT_EQ(Sorted(filled), FilledBox(0, 0, 4, 4));
  // A U shape: the gap between the arms is outside and stays empty.
  const TPointArray u = Connect({{0, 0}, {1, 0}, {1, 3}, {3, 3}, {3, 0}, {4, 0}, {4, 4}, {0, 4}});
  const TPointArray uFilled = ShapeFill(u);
  EXPECT_EQ(std::count(uFilled.begin(), uFilled.end(), Point(2, 1)), 0);
}

TEST(PointArrayMorphTest, ErodeAndGrowByLayers) {
  // Zero steps give an empty array, not a copy of the input.
  EXPECT_TRUE(Erode(FilledBox(0, 0, 4, 4), 0).empty());
  EXPECT_TRUE(Grow(FilledBox(0, 0, 4, 4), 0).empty());
  EXPECT_TRUE(Grow({}, 3).empty());
  EXPECT_EQ(Erode(FilledBox(0, 0, 4, 4), 1), FilledBox(1, 1, 3, 3));
  // Each layer takes one ring off: 5 x 5 becomes 3 x 3, then a single point, then nothing.
  EXPECT_EQ(Erode(FilledBox(0, 0, 4, 4), 2), (TPointArray{{2, 2}}));
  EXPECT_TRUE(Erode(FilledBox(0, 0, 4, 4), 3).empty());
  EXPECT_EQ(Grow({{5, 5}}, 1), FilledBox(4, 4, 6, 6));
  // Three layers turn one point into a 7 x 7 box, and the repeated input point adds nothing.
  EXPECT_EQ(Grow({{5, 5}, {5, 5}}, 3), FilledBox(2, 2, 8, 8));
  TPointArray both = FilledBox(-2, -2, 2, 2);
  const TPointArray right = FilledBox(8, -2, 12, 2);
  // The grown squares span -2..2 and 8..12, so they do not touch and no point appears twice.
  both.insert(both.end(), right.begin(), right.end());
  EXPECT_EQ(Sorted(Grow({{0, 0}, {10, 0}}, 2)), Sorted(both));
  EXPECT_THROW(Erode({{0, 0}}, -1), ETavikException);
  EXPECT_THROW(Grow({{0, 0}}, -1), ETavikException);
}

TEST(PointArrayMorphTest, SimplePolygonOutlineAndFilling) {
  const TPointArray outline = CreateFromSimplePolygon({0, 0}, 4, 5, false);
  // With four sides and a size of 5 the corners lie at ±5 in both directions, and the outline
  // starts at the lower right.
  EXPECT_EQ(outline.front(), Point(5, 5));
  EXPECT_EQ(Sorted(outline), Sorted(CreateFromBox(Box(-5, -5, 5, 5), false)));
  EXPECT_EQ(Sorted(CreateFromSimplePolygon({0, 0}, 4, 5, true)), Sorted(FilledBox(-5, -5, 5, 5)));
  EXPECT_THROW(CreateFromSimplePolygon({0, 0}, 0, 5, false), ETavikException);
}

TEST(PointArrayMorphTest, GridsOverHugeBoundsRaiseInsteadOfExhaustingMemory) {
  // Two points are enough to span more than 40 billion grid cells.
  const TPointArray far{{0, 0}, {200000, 200000}};
  EXPECT_THROW(Border(far), ETavikException);
  EXPECT_THROW(FloodFill(far, {5, 5}, false), ETavikException);
  EXPECT_THROW(Grow(far, 1), ETavikException);
  // Edges looks thinly spread points up without a grid: a 3 x 3 square far
  // from another point still has its interior point.
  TPointArray spread = FilledBox(0, 0, 2, 2);
  spread.push_back({300000, 300000});
  TPointArray expected = spread;
  // Only the centre of the square goes: the far point has no neighbours, so it counts as an edge.
  expected.erase(expected.begin() + 4);
  EXPECT_EQ(Edges(spread), expected);
}
