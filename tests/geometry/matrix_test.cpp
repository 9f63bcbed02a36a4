/*
 * Checks the matrix functions on small literal matrices whose results can be worked out by hand. A
 * literal lists rows, so a cell is read as m[y][x], while points are written (x, y) and results
 * come back in that form. NaN and infinite cells are mixed into many inputs because the functions
 * treat them differently: some skip them, some turn them into 0. The tests share only the two
 * constants below, so they can run in any order.
 */
#include "geometry/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
}  // namespace

TEST(Matrix, Sizes) {
  TIntegerMatrix m;
  int32_t w = -1, h = -1;
  EXPECT_FALSE(GetSize(m, w, h));
  EXPECT_EQ(Width(m), 0);
  EXPECT_EQ(Area(m), 0);
  SetSize(m, 3, 2);
  EXPECT_EQ(m, (TIntegerMatrix{{0, 0, 0}, {0, 0, 0}}));
  // Yields the last valid column and row, so a 3 wide, 2 high matrix gives 2 and 1.
  EXPECT_TRUE(GetSizeMinusOne(m, w, h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  TBooleanMatrix b;
  SetSize(b, 2, 2);
  b[1][0] = true;
  EXPECT_TRUE(b[1][0]);
  EXPECT_FALSE(b[0][1]);
  EXPECT_EQ(Area(b), 4);
}

TEST(Matrix, CopyValuesFill) {
  const TIntegerMatrix m{{0}, {1}, {2}, {3}};
  // The end row is exclusive: 1 to 3 copies rows 1 and 2.
  EXPECT_EQ(Copy(m, 1, 3), (TIntegerMatrix{{1}, {2}}));
  const TIntegerMatrix sq{{1, 2}, {3, 4}};
  // Points outside the matrix are dropped without an error, so the result can be shorter than the
  // list of points.
  EXPECT_EQ(GetValues(sq, {{-1, 0}, {0, 0}, {5, 5}}), (TIntegerArray{1}));
  EXPECT_EQ(Flatten(sq), (TIntegerArray{1, 2, 3, 4}));

  TSingleMatrix f;
  SetSize(f, 3, 3);
  // The box lies wholly outside the matrix, yet cell (0, 0) is written, as if the box were clamped
  // to the nearest corner.
  Fill(f, Box(-10, -10, -5, -5), 7.0f);
  EXPECT_EQ(Indices(f, 7.0f, EComparator::__EQ__), (TPointArray{{0, 0}}));
  Fill(f, 2.0f);
  EXPECT_EQ(Indices(f, 2.0f, EComparator::__NE__), TPointArray{});
  SetValue(f, {{1, 1}, {9, 9}}, 5.0f);
  SetValues(f, {{2, 2}}, TSingleArray{8});
  EXPECT_EQ(Indices(f, 4.0f, EComparator::__GT__), (TPointArray{{1, 1}, {2, 2}}));
  try {
    SetValues(f, {{0, 0}, {1, 0}}, TSingleArray{1});
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "SetValues: Length(Indices) <> Length(Values)");
  }
  // The length mismatch has to be found before the first write, so (0, 0) still holds the 2 from
  // Fill.
  EXPECT_EQ(f[0][0], 2.0f);
}

TEST(Matrix, IndicesSkipNonFiniteCells) {
  const TSingleMatrix m{{1, NaN, 3}, {INF, 0, -2}};
  // Infinity is skipped too, although it would satisfy >= 1.
  EXPECT_EQ(Indices(m, 1.0f, EComparator::__GE__), (TPointArray{{0, 0}, {2, 0}}));
  EXPECT_EQ(Indices(m, 1.0f, EComparator::__LT__), (TPointArray{{1, 1}, {2, 1}}));
  EXPECT_EQ(Indices(m, 3.0f, EComparator::__LE__).size(), 4u);
}

TEST(Matrix, Statistics) {
  const TSingleMatrix m{{1, NaN, 5}, {5, -3, INF}};
  float lo, hi;
  MinMax(m, lo, hi);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 5);
  EXPECT_EQ(ArgMax(m), Point(2, 0));  // first of the ties in row order
  EXPECT_EQ(ArgMin(m), Point(1, 1));
  // Non-finite cells add nothing to the sum but still count in the divisor: 1 + 5 + 5 - 3 = 8 over
  // 6 cells.
  EXPECT_FLOAT_EQ(Mean(m), 8.0f / 6);
  MinMax(TSingleMatrix{{NaN, NaN}}, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(ArgMax(TSingleMatrix{{NaN}}), Point(0, 0));

  // An empty matrix has a NaN mean here, while MeanStdev below reports 0 for both results.
  EXPECT_TRUE(std::isnan(Mean(TSingleMatrix{})));
  double mean = -1, stdev = -1;
  MeanStdev(TSingleMatrix{}, mean, stdev);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(stdev, 0);
  MeanStdev(TSingleMatrix{{1, 3}}, mean, stdev);
  EXPECT_DOUBLE_EQ(mean, 2);
  // This is the population deviation: 1 and 3 lie 1 from the mean 2, so the variance is (1 + 1) /
  // 2 = 1.
  EXPECT_DOUBLE_EQ(stdev, 1);
}

TEST(Matrix, NormMinMaxAndConversions) {
  // A constant matrix has no range to stretch, and the result is 0 rather than the lower bound 5.
  EXPECT_EQ(NormMinMax(TSingleMatrix{{4, 4}, {4, 4}}, 5, 10), (TSingleMatrix{{0, 0}, {0, 0}}));
  EXPECT_EQ(NormMinMax(TSingleMatrix{{0, 5, 10, NaN}}, 0, 1), (TSingleMatrix{{0, 0.5f, 1, 0}}));
  // Conversion truncates toward zero, turns NaN into 0 and saturates at the largest 32-bit
  // integer.
  EXPECT_EQ(ToIntegerMatrix(TSingleMatrix{{-1.7f, 2.9f, NaN, 1e20f}}), (TIntegerMatrix{{-1, 2, 0, 2147483647}}));
  const TSingleMatrix r = Rot90(TSingleMatrix{{1, 2, 3}, {4, 5, 6}});
  // Columns become rows read from top to bottom: column 0 holds 1 and 4 and becomes the first row.
  EXPECT_EQ(r, (TSingleMatrix{{1, 4}, {2, 5}, {3, 6}}));
  TSingleMatrix nf{{NaN, 1, -INF}};
  ReplaceNonFinite(nf, 9);
  EXPECT_EQ(nf, (TSingleMatrix{{9, 1, 9}}));
}

TEST(Matrix, Equals) {
  EXPECT_FALSE(Equals(TSingleMatrix{}, TSingleMatrix{}));
  // The default tolerance grows with the values: a gap of 0.05 passes at 1000, while a gap of
  // 0.001 fails at 1.
  EXPECT_TRUE(Equals(TSingleMatrix{{1, 1000}}, TSingleMatrix{{1.00005f, 1000.05f}}));
  EXPECT_FALSE(Equals(TSingleMatrix{{1}}, TSingleMatrix{{1.001f}}));
  EXPECT_TRUE(Equals(TSingleMatrix{{1}}, TSingleMatrix{{1.001f}}, 0.01f));
  EXPECT_FALSE(Equals(TSingleMatrix{{NaN}}, TSingleMatrix{{NaN}}, 1));
  // Both hold the cells 1 and 2, so only the shape tells them apart.
  EXPECT_FALSE(Equals(TSingleMatrix{{1, 2}}, TSingleMatrix{{1}, {2}}));
}

TEST(Matrix, ArgMultiKeepsTheBest) {
  const TSingleMatrix m{{5, 1, 9}, {NaN, 7, 3}};
  TPointArray top = ArgMulti(m, 2, true);
  // The order of the returned points is not part of the contract, so they are sorted by row before
  // comparing.
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (TPointArray{{2, 0}, {1, 1}}));
  TPointArray bottom = ArgMulti(m, 2, false);
  std::sort(bottom.begin(), bottom.end());
  EXPECT_EQ(bottom, (TPointArray{{1, 0}, {2, 1}}));
  EXPECT_TRUE(ArgMulti(TSingleMatrix{}, 3, true).empty());
  EXPECT_THROW(ArgMulti(m, 0, true), std::runtime_error);
}

TEST(Matrix, ArgExtrema) {
  const TSingleMatrix row{{1, 3, 3, 2, 5}};
  // The plateau 3, 3 is reported once, at its right end, and the 5 in the last column is not
  // reported.
  EXPECT_EQ(ArgExtrema(row, 10, true, false), (TPointArray{{2, 0}}));
  EXPECT_TRUE(ArgExtrema(row, 10, true, true).empty());
  const TSingleMatrix peaks{{0, 0, 0, 0, 0}, {0, 4, 0, 9, 0}, {0, 0, 0, 0, 0}};
  EXPECT_EQ(ArgExtrema(peaks, 10), (TPointArray{{3, 1}, {1, 1}}));
  EXPECT_EQ(ArgExtrema(peaks, 1, true), (TPointArray{{3, 1}}));
  // The flag only reverses the order: the same two peaks come back, lowest first, not the minima.
  EXPECT_EQ(ArgExtrema(peaks, 10, false), (TPointArray{{1, 1}, {3, 1}}));
  // NaN cells end a climb without stalling the scan.
  EXPECT_EQ(ArgExtrema(TSingleMatrix{{1, NaN, 2, 5, 1}}, 10, true, false), (TPointArray{{3, 0}}));
}

TEST(Matrix, Smoothen) {
  const TSingleMatrix original{{0, 0, 0}, {0, 9, 0}, {0, 0, 0}};
  // Even, negative and one-cell blocks must leave the matrix untouched.
  for (int32_t block : {1, 2, -1, -3}) {
    TSingleMatrix m = original;
    Smoothen(m, block);
    EXPECT_EQ(m, original) << block;
  }
  TSingleMatrix m = original;
  Smoothen(m, 3);
  EXPECT_FLOAT_EQ(m[1][1], 1);
  EXPECT_FLOAT_EQ(m[0][0], 9.0f / 4);  // the window shrinks at the corner
  // On the top edge the window covers 2 rows of 3 cells, so the 9 is shared by 6.
  EXPECT_FLOAT_EQ(m[0][1], 9.0f / 6);
}
