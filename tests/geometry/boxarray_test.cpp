/*
 * Checks the free functions over TBoxArray with literal arrays. Equality compares element by
 * element, so each expected array also fixes the order of the result, which callers may index by.
 */
#include "geometry/boxarray.h"

#include <gtest/gtest.h>

TEST(BoxArray, CreateGrid) {
  // The step is size plus spacing, 10 + 5 + 1 = 16, while X2 is start plus size, so each box
  // covers six cells a side.
  EXPECT_EQ(CreateBoxArray({10, 10}, 2, 2, 5, 5, {1, 1}),
            (TBoxArray{{10, 10, 15, 15}, {16, 10, 21, 15}, {10, 16, 15, 21}, {16, 16, 21, 21}}));
  EXPECT_TRUE(CreateBoxArray({0, 0}, 0, 5, 5, 5, {0, 0}).empty());
}

TEST(BoxArray, Pack) {
  EXPECT_TRUE(Pack({}).empty());
  // The result keeps the input's order although the second box takes the origin. The first starts
  // at y = 10, the second's Y2, so the two share that line.
  EXPECT_EQ(Pack({{0, 0, 10, 5}, {0, 0, 5, 10}}), (TBoxArray{{0, 10, 10, 15}, {0, 0, 5, 10}}));
  // Sizes survive packing, whatever the positions.
  const TBoxArray in{{3, 3, 7, 9}, {100, 100, 104, 101}, {-5, -5, 5, 5}, {0, 0, 2, 2}};
  const TBoxArray out = Pack(in);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].Width(), in[i].Width());
    EXPECT_EQ(out[i].Height(), in[i].Height());
    EXPECT_GE(out[i].X1, 0);
    EXPECT_GE(out[i].Y1, 0);
  }
}

TEST(BoxArray, Sorts) {
  const TBoxArray boxes{{0, 0, 9, 9}, {20, 0, 21, 1}, {5, 5, 9, 6}};
  EXPECT_EQ(SortByWidth(boxes), (TBoxArray{{20, 0, 21, 1}, {5, 5, 9, 6}, {0, 0, 9, 9}}));
  EXPECT_EQ(SortByArea(boxes, false), (TBoxArray{{0, 0, 9, 9}, {5, 5, 9, 6}, {20, 0, 21, 1}}));
  EXPECT_EQ(SortByX(boxes), (TBoxArray{{0, 0, 9, 9}, {5, 5, 9, 6}, {20, 0, 21, 1}}));
  EXPECT_EQ(SortFrom(boxes, {21, 1}).front(), Box(20, 0, 21, 1));
  // Two weights for three boxes: on a length mismatch the boxes come back in their old order.
  EXPECT_EQ(Sort(boxes, TIntegerArray{3, 1}), boxes);
  EXPECT_EQ(Sort(boxes, TDoubleArray{0.5, 0.25, 0.75}, false), (TBoxArray{{5, 5, 9, 6}, {0, 0, 9, 9}, {20, 0, 21, 1}}));
}

TEST(BoxArray, MergeContainsAndMaps) {
  EXPECT_EQ(Merge({}), TBox{});
  EXPECT_EQ(Merge({{0, 0, 1, 1}, {5, -2, 6, 0}}), Box(0, -2, 6, 1));
  EXPECT_EQ(ContainsPoint({}, {0, 0}), -1);
  // The result is an index: box 0 ends at 1 and misses (3,3), box 1 holds it.
  EXPECT_EQ(ContainsPoint({{0, 0, 1, 1}, {0, 0, 5, 5}}, {3, 3}), 1);
  EXPECT_EQ(Centers({{10, 10, 19, 19}}), (TPointArray{{15, 15}}));
  EXPECT_EQ(Offset(TBoxArray{{0, 0, 1, 1}}, Point(2, 3)), (TBoxArray{{2, 3, 3, 4}}));
  EXPECT_EQ(Expand(TBoxArray{{0, 0, 1, 1}}, 1, 2), (TBoxArray{{-1, -2, 2, 3}}));
}

TEST(BoxArray, SetOperations) {
  const TBox A{0, 0, 1, 1}, B{2, 2, 3, 3}, C{4, 4, 5, 5};
  EXPECT_EQ(Unique({A, B, A}), (TBoxArray{A, B}));
  // Repeats survive an intersection whichever side holds them, whereas the two differences below
  // list each box once, even when nothing is subtracted.
  EXPECT_EQ(Intersection({A}, {A, A, C}), (TBoxArray{A, A}));
  EXPECT_EQ(Intersection({A, A, C}, {A}), (TBoxArray{A, A}));
  EXPECT_EQ(SymDifference({A, B, B}, {B, C, C}), (TBoxArray{A, C}));
  EXPECT_EQ(Difference({A, A, C}, {}), (TBoxArray{A, C}));
  EXPECT_EQ(Difference({A, B, C, B}, {B}), (TBoxArray{A, C}));
}
