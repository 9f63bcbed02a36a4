/*
 * Checks the array helpers on integer, 64-bit and floating point arrays: aggregates, search,
 * sorting, duplicate removal and set operations. Expected values pin down result order as well as
 * content, so a change that only reorders a result fails here too.
 */
#include "core/vartype_ordarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using Ints = TIntegerArray;
using Int64s = TInt64Array;

TEST(ArrayAggregates, MinMaxSum) {
  // Empty arrays give 0, which a caller cannot tell from a real 0.
  EXPECT_EQ(ArrayMin(Ints{}), 0);
  EXPECT_EQ(ArrayMax(Int64s{}), 0);
  EXPECT_EQ(ArraySum(Ints{}), 0);
  // The sum is formed in 64 bits: 2147483647 + 1 would overflow a 32-bit integer.
  EXPECT_EQ(ArraySum(Ints{2147483647, 1}), 2147483648LL);
  EXPECT_EQ(ArrayMin(Ints{3, -1, 2}), -1);
  EXPECT_EQ(ArrayMax(Int64s{3, 1LL << 40, 2}), 1LL << 40);
}

TEST(ArraySearch, IndexOfAndIndicesOf) {
  EXPECT_EQ(ArrayIndexOf(5, Ints{1, 2}), -1);
  EXPECT_TRUE(ArrayIndicesOf(5, Ints{1, 2}).empty());
  EXPECT_EQ(ArrayIndexOf(2, Ints{1, 2, 2}), 1);
  EXPECT_EQ(ArrayIndicesOf(2, Ints{2, 1, 2}), (Ints{0, 2}));
}

TEST(ArraySort, SortsEveryElementType) {
  // The fixed seed gives the same 1000 values on each run.
  std::mt19937 rng(7);
  Ints ints(1000);
  for (int32_t& v : ints) v = static_cast<int32_t>(rng());
  Ints expected = ints;
  std::sort(expected.begin(), expected.end());
  ArraySort(ints);
  EXPECT_EQ(ints, expected);

  TDoubleArray doubles{3.5, -1, 2, 2, 0};
  ArraySort(doubles);
  EXPECT_EQ(doubles, (TDoubleArray{-1, 0, 2, 2, 3.5}));

  Ints one{4}, none{};
  ArraySort(one);
  ArraySort(none);
  EXPECT_EQ(one, Ints{4});
  EXPECT_TRUE(none.empty());

  // NaN compares false both ways; the sort must still end and keep every value.
  TSingleArray withNaN{3, NAN, 1, 2};
  ArraySort(withNaN);
  EXPECT_EQ(withNaN.size(), 4u);
}

TEST(ArrayUnique, ExactAndTolerant) {
  EXPECT_EQ(ArrayUnique(Ints{3, 1, 3, 2, 1}), (Ints{3, 1, 2}));
  // Singles are compared with a tolerance, so 1.00005 counts as a repeat of 1.0 and the first one
  // stays. Doubles that differ by 1e-9 are kept apart.
  EXPECT_EQ(ArrayUnique(TSingleArray{1.0f, 1.00005f, 2.0f}), (TSingleArray{1.0f, 2.0f}));
  EXPECT_EQ(ArrayUnique(TDoubleArray{1.0, 1.0 + 1e-9, 1.0}), (TDoubleArray{1.0, 1.0 + 1e-9}));
}

TEST(ArraySetOperations, KeepOrderAndCountOnce) {
  // The repeated 2 is also reduced to one, although the second array does not contain it.
  EXPECT_EQ(ArrayDifference(Ints{1, 2, 2, 3}, Ints{3}), (Ints{1, 2}));
  // Values found only in the first array come first, then those found only in the second.
  EXPECT_EQ(ArraySymDifference(Ints{1, 2, 2}, Ints{2, 3, 3}), (Ints{1, 3}));
  // The result follows the order of the longer array, so swapping the arguments gives {3, 1}
  // again.
  EXPECT_EQ(ArrayIntersection(Ints{1, 2, 3}, Ints{3, 4, 1, 5}), (Ints{3, 1}));
  EXPECT_EQ(ArrayIntersection(Ints{3, 4, 1, 5}, Ints{1, 2, 3}), (Ints{3, 1}));
  EXPECT_EQ(ArraySymDifference(Int64s{1LL << 40}, Int64s{}), (Int64s{1LL << 40}));
}

TEST(ArraySetOperations, IntersectionNeverOutgrowsTheShorterArray) {
  // The longer array repeats a common value more often than the shorter has room for.
  Ints shorter{7, 8};
  Ints longer{7, 7, 7, 7, 8, 8};
  Ints result = ArrayIntersection(shorter, longer);
  EXPECT_LE(result.size(), shorter.size());
  EXPECT_EQ(result, (Ints{7, 8}));
}
