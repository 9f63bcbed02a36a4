/*
 * Checks that the random functions repeat after reseeding, stay in range and lean the right way.
 * They share a global seed and the global RandCutoff, so each test sets what it relies on.
 */
#include "geometry/random.h"

#include <gtest/gtest.h>

#include "core/base.h"

TEST(Random, SeedReproducesTheSequence) {
  SetRandSeed(1234);
  const double a = Random();
  const int32_t b = Random(1000);
  SetRandSeed(1234);
  EXPECT_EQ(Random(), a);
  EXPECT_EQ(Random(1000), b);
  // Drawing numbers does not change the reported seed.
  EXPECT_EQ(GetRandSeed(), 1234u);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(RandomRange(7, 7), 7);
}

TEST(Random, SkewedDistributions) {
  SetRandSeed(99);
  EXPECT_EQ(RandomLeft(5.0, 5.0), 5.0);
  // With no spread the mean itself comes back.
  EXPECT_EQ(GaussRand(7, 0), 7);
  int belowTwo = 0, leftHits = 0;
  for (int i = 0; i < 3000; ++i) {
    const double l = RandomLeft(0.0, 10.0);
    ASSERT_GE(l, 0);
    ASSERT_LT(l, 10);
    // Adds 1 when the test holds. About 2000 of 3000 are expected, and the band below leaves 300
    // on either side.
    belowTwo += l < 2;
    const double r = RandomRight(0.0, 10.0);
    ASSERT_GT(r, 0);
    ASSERT_LE(r, 10);
    ASSERT_GE(RandomMode(0.0, 0.0, 10.0), 0);   // always toward 10
    ASSERT_LE(RandomMode(10.0, 0.0, 10.0), 10);  // always toward 0
    const int64_t m = RandomMean(int64_t{0}, int64_t{10});
    ASSERT_GE(m, 0);
    ASSERT_LE(m, 9);
    leftHits += RandomLeft(int64_t{0}, int64_t{10}) == 0;
  }
  EXPECT_GT(belowTwo, 1700);  // about two in three
  EXPECT_LT(belowTwo, 2300);
  EXPECT_GT(leftHits, 300);
}

TEST(Random, CutoffMustBePositive) {
  // Saved because the value is global. EXPECT_THROW carries on after a failure, so the restore at
  // the end is still reached.
  const double saved = RandCutoff;
  for (double bad : {0.0, -1.0}) {
    RandCutoff = bad;
    EXPECT_THROW(RandomLeft(0.0, 1.0), ETavikException);
    EXPECT_THROW(RandomMean(0.0, 1.0), ETavikException);
  }
  RandCutoff = saved;
}
