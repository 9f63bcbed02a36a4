/*
 * Checks how a set of sample colours is turned into one colour, a tolerance and channel weights
 * that match all of them. Fixed samples pin down the centre and the weights, and the hue helpers
 * are tested where hues wrap from 360 to 0. Random samples are then put through GetBestColor and
 * back through SimilarColors in seven colour spaces.
 */
#include "target/finders/bestcolor.h"

#include <gtest/gtest.h>

#include <random>

#include "finder_fixture.h"

TEST(BestColor, OneNoneAndTwoRGBSamples) {
  // In the last case red runs from 16 to 116, so its centre is 66, or 0x42. The weights are scaled
  // to add up to 3: 0.02 + 1 + 1 = 2.02, and 0.02 * 3 / 2.02 = 0.029703.
  const struct {
    TColorArray Samples;
    TColor Color;
    TChannelMultipliers Mods;
  } cases[] = {
      {{0x336699}, 0x336699, {1, 1, 1}},
      {{}, 0, {1, 1, 1}},  // ranges stay at 10000 / -10000: centres 0, equal halves
      // Red differs by 100: 1/50 against 1 before normalising (0.029703,
      // 1.485148, 1.485148), rounded up at three decimals.
      {{0x202010, 0x202074}, 0x202042, {0.030f, 1.486f, 1.486f}},
  };
  for (const auto& c : cases) {
    const TBestColor best = GetBestColor(EColorSpace::RGB, c.Samples);
    EXPECT_EQ(best.Color, c.Color);
    EXPECT_EQ(best.Mods, c.Mods);
    if (c.Samples.size() < 2) {
      EXPECT_EQ(best.Tolerance, 0);
    }
  }
  EXPECT_EQ(RaisedBy([] { GetBestColor(EColorSpace(7), {0}); }), "GetBestColor: Invalid color space 7");
}

TEST(BestColor, HuesMeetAcrossZero) {
  // The result is signed, first minus second, by the shorter way round: 350 - 10 = 340 becomes
  // -20.
  EXPECT_EQ(AngleDiff(350, 10), -20);
  EXPECT_EQ(AngleDiff(10, 350), 20);
  EXPECT_EQ(AngleDiff(-400, 0), -40);
  // A plain average of 350 and 10 would be 180. AngleDiff does the comparing because a mean just
  // below 360 is as right as one just above 0.
  EXPECT_NEAR(AngleDiff(MeanAngle({350, 10}), 0), 0, 1e-9);
  EXPECT_NEAR(MeanAngle({80, 100}), 90, 1e-9);
  const TColorArray samples{TColorHSV{350, 100, 100}.ToColor(), TColorHSV{10, 100, 100}.ToColor()};
  std::array<double, 2> hues = FarthestHues(EColorSpace::HSV, samples);
  const double centre = CircularCentre(EColorSpace::HSV, samples, hues[0], hues[1]);
  EXPECT_NEAR(AngleDiff(centre, 0), 0, 0.1);  // not 180
  EXPECT_NEAR(std::max(std::fabs(AngleDiff(centre, hues[0])), std::fabs(AngleDiff(centre, hues[1]))), 10,
              0.2);  // hues of byte colours
  // A sample beyond the first pair widens it; the centre stays.
  double a = 350, b = 10;
  // Hue 30 lies on the side of b, so b moves out from 10 to 30 through the reference while a keeps
  // 350.
  EXPECT_NEAR(AngleDiff(CircularCentre(EColorSpace::HSV, {TColorHSV{30, 100, 100}.ToColor()}, a, b), 0), 0, 1e-9);
  EXPECT_EQ(a, 350);
  EXPECT_NEAR(b, 30, 0.2);
  // XYZ has no hue, so both results are 0.
  EXPECT_EQ(FarthestHues(EColorSpace::XYZ, samples), (std::array<double, 2>{0, 0}));
}

TEST(BestColor, EverySampleIsSimilarInEverySpace) {
  std::mt19937 random(17);
  for (EColorSpace space : {EColorSpace::RGB, EColorSpace::HSV, EColorSpace::HSL, EColorSpace::XYZ, EColorSpace::LAB,
                            EColorSpace::LCH, EColorSpace::DELTAE})
    for (int round = 0; round < 20; ++round) {
      // Samples around one colour, as a colour aid would pick them.
      const TColor base = random() & 0xFFFFFF;
      TColorArray samples;
      for (int i = 0, n = 1 + round % 6; i < n; ++i) {
        // Grows from 1 in the first round to 39 in the last, so both tight and wide groups are
        // tried.
        const int spread = 1 + round * 2;
        auto channel = [&](int shift) {
          const int v = ((base >> shift) & 0xFF) + int(random() % (2 * spread + 1)) - spread;
          // Without the clamp a channel below 0 or above 255 would spill into its neighbours when
          // shifted.
          return std::clamp(v, 0, 255) << shift;
        };
        samples.push_back(channel(0) | channel(8) | channel(16));
      }
      const TBestColor best = GetBestColor(space, samples);
      for (TColor s : samples)
        EXPECT_TRUE(SimilarColors(best.Color, s, best.Tolerance, space, best.Mods))
            << int(space) << " round " << round << ": " << ColorDistance(best.Color, s, space, best.Mods) << " > "
            << best.Tolerance;
    }
}
