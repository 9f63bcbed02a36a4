/*
 * Checks the distance metrics, NextPower2 and RoundToDecimals on small exact cases and at the
 * limits of int32_t.
 */
#include "core/distance.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Distance, MetricsOnThreeFour) {
  struct Case { EDistanceAlgo algo; double want; };
  const Case cases[] = {{EDistanceAlgo::Euclidean, 5},
                        {EDistanceAlgo::EuclideanSq, 25},
                        {EDistanceAlgo::Manhattan, 7},
                        {EDistanceAlgo::Chebyshev, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(Distance(TDistancePoint{0, 0}, TDistancePoint{3, 4}, c.algo), c.want);
    EXPECT_EQ(Distance(0, 0, -3, -4, c.algo), c.want);
  }
}

TEST(Distance, RoundsOnceToSinglePrecisionAndNeverWraps) {
  // The expected number is the square root of 2 rounded to float and then widened; a result kept
  // in double would differ.
  EXPECT_EQ(Distance(TDistancePoint{0, 0}, TDistancePoint{1, 1}), 1.41421353816986083984375);
  // The true distance, 4294967294, does not fit in 32 bits and rounds to 2^32 as a float.
  EXPECT_EQ(EuclideanDistance(TDistancePoint{INT32_MIN + 1, 0}, TDistancePoint{INT32_MAX, 0}), 4294967296.0f);
  EXPECT_GT(ManhattanDistance(TDistancePoint{INT32_MIN, INT32_MIN}, TDistancePoint{INT32_MAX, INT32_MAX}), 0);
}

TEST(NextPower2, PatternsAndLimits) {
  // Zero and negative input give 0. Above 2^30 the next power is 2^31, whose bit pattern in
  // int32_t is INT32_MIN.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1},      {2, 2},     {3, 4},          {5, 8},
                                               {1024, 1024}, {0, 0},    {-7, 0},         {INT32_MIN + 1, 0},
                                               {(1 << 30) + 1, INT32_MIN}, {INT32_MAX, INT32_MIN}};
  for (auto [n, want] : cases) EXPECT_EQ(NextPower2(n), want) << n;
}

TEST(RoundToDecimals, CeilingAndUpwardRounding) {
  // Rounds towards positive infinity, so -2.9 becomes -2. A negative first argument rounds to
  // tens: 14 becomes 20.
  EXPECT_EQ(RoundToDecimals(0, 2.1), 3);
  EXPECT_EQ(RoundToDecimals(0, -2.9), -2);
  EXPECT_NEAR(RoundToDecimals(3, 0.1234), 0.124, 1e-12);
  EXPECT_NEAR(RoundToDecimals(-1, 14), 20, 1e-9);
}
