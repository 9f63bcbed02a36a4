/*
 * Checks the colour searches over an image: finding, counting, matching, edges, brightness and
 * reading colours. Slow references built pixel by pixel from ColorDistance or SimilarColors give
 * the expected results, which the searches must meet exactly and in the same order. The OnBuffer
 * forms take raw pixels, while the OnTarget forms take a box on a target and can split the work
 * into bands. Other tests fix the edge cases: limits, zero weights, invalid colour spaces and
 * boxes outside the target.
 */
#include "target/finders/finder_color.h"

#include <gtest/gtest.h>

#include <cmath>

#include "finder_fixture.h"

namespace {

constexpr EColorSpace AllSpaces[] = {EColorSpace::RGB, EColorSpace::HSV, EColorSpace::HSL,   EColorSpace::XYZ,
                                     EColorSpace::LAB, EColorSpace::LCH, EColorSpace::DELTAE};

// The colour distance itself, pixel by pixel: what every search must agree with.
TPointArray Reference(const TTavikImage& image, EColorSpace space, TColor color, float tolerance,
                      const TChannelMultipliers& m) {
  // Collected row by row from the top, and the order is part of the comparison. A distance equal
  // to the tolerance counts as a match.
  TPointArray points;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      if (tolerance >= ColorDistance(color, image.GetPixel(x, y), space, m)) points.push_back({x, y});
  return points;
}

}  // namespace

TEST(FinderColor, EverySpaceAgreesWithTheColourDistanceAtItsTolerances) {
  TImageTarget t(61, 23);  // odd width: the four-pixel steps leave tails
  // Single pixels, runs long enough that whole groups of four repeat the
  // last colour, and a few colours that come back without forming runs.
  const struct {
    int32_t Runs;
    // Clears low bits of each channel. 0xE0C0E0 leaves 3 + 2 + 3 bits, at most 256 colours for
    // 1403 pixels, so colours must repeat.
    TColor Mask;
  } pictures[] = {{1, 0xFFFFFF}, {6, 0xFFFFFF}, {1, 0xE0C0E0}};
  for (const auto& picture : pictures) {
    for (const TChannelMultipliers& m : {DefaultMultipliers, TChannelMultipliers{0.5f, 2, 1.25f}})
      for (EColorSpace space : AllSpaces) {
        // Filled anew for every combination, because the mask below overwrites the pixels.
        FillNoise(*t.Image, 7, picture.Runs);
        for (int32_t i = 0; i < 61 * 23; ++i)
          t.Image->SetPixel(i % 61, i / 61, t.Image->GetPixel(i % 61, i / 61) & picture.Mask);
        const TColor color = t.Image->GetPixel(5, 5);
        // Tolerances at the exact percentage of some pixels and one step below
        // it: the boundary pixel is in for the first and out for the second.
        for (TPoint at : {TPoint{5, 5}, TPoint{17, 3}, TPoint{40, 20}, TPoint{60, 22}}) {
          const float exact = ColorDistance(color, t.Image->GetPixel(at.X, at.Y), space, m);
          // nextafter gives the closest smaller float, so a search that is off by a single
          // rounding step puts the boundary pixel on the wrong side. At (5, 5) the colour is
          // compared with itself, which also tries a tolerance just below that distance.
          for (float tolerance : {exact, std::nextafter(exact, -1.0f)}) {
            const TPointArray expected = Reference(*t.Image, space, color, tolerance, m);
            const TPointArray found = FindColorsOnBuffer(space, color, m, t.Image->Data(), 61, tolerance, 61, 23, 0, 0);
            ASSERT_EQ(found, expected) << int(space) << " tolerance " << tolerance;
            // A limit of -1 means no limit, so the count must equal the number of points found.
            TLimitCounter counter(-1);
            CountColorsOnBuffer(counter, space, color, m, t.Image->Data(), 61, tolerance, 61, 23);
            EXPECT_EQ(counter.Count, static_cast<int32_t>(expected.size()));
          }
        }
        // Takes no tolerance and so runs once per space. Each cell is 1 minus the distance,
        // compared without any allowance for rounding.
        const TSingleMatrix match = MatchColorsOnBuffer(space, color, m, t.Image->Data(), 61, 61, 23);
        for (int32_t y = 0; y < 23; ++y)
          for (int32_t x = 0; x < 61; ++x)
            ASSERT_EQ(match[y][x], 1 - ColorDistance(color, t.Image->GetPixel(x, y), space, m)) << x << "," << y;
      }
  }
}

TEST(FinderColor, TargetFormsGiveTargetCoordinatesInBandsOrNot) {
  TImageTarget t(40, 90);
  FillNoise(*t.Image, 11, 5);
  const TBox box{3, 7, 36, 80};
  const TColor color = t.Image->GetPixel(10, 10);
  // The reference covers the whole image and is then cut to the box, corners included, so its
  // points are in target coordinates as the search must return them.
  TPointArray expected;
  for (const TPoint& p : Reference(*t.Image, EColorSpace::LAB, color, 12, DefaultMultipliers))
    if (p.X >= box.X1 && p.X <= box.X2 && p.Y >= box.Y1 && p.Y <= box.Y2) expected.push_back(p);
  // Guards the test itself: with few or no points the comparisons below would prove little.
  ASSERT_GT(expected.size(), 5u);
  // Both ways of working must give the same points in the same order, so bands have to be joined
  // from top to bottom.
  for (TMultiprocessingFamily strategy : {TStrategyScope::Off, TStrategyScope::Bands}) {
    TStrategyScope scope(strategy);
    EXPECT_EQ(FindColorsOnTarget(t.Target, box, EColorSpace::LAB, color, 12, DefaultMultipliers), expected);
    EXPECT_EQ(CountColorsOnTarget(t.Target, box, EColorSpace::LAB, color, DefaultMultipliers, 12, -1),
              static_cast<int32_t>(expected.size()));
    const TSingleMatrix match = MatchColorsOnTarget(t.Target, box, EColorSpace::RGB, color, DefaultMultipliers);
    // Rows 7 to 80 make 74 and columns 3 to 36 make 34.
    ASSERT_EQ(match.size(), 74u);
    ASSERT_EQ(match[0].size(), 34u);
    EXPECT_EQ(match[73][33], 1 - ColorDistance(color, t.Image->GetPixel(36, 80)));
    // Unlike the points, the matrix is relative to the box: [3][7] is row 7 + 3 and column 3 + 7,
    // the target point (10, 10).
    EXPECT_EQ(match[3][7], 1 - ColorDistance(color, t.Image->GetPixel(10, 10)));

    // Repeated for each strategy, since with bands the error must still reach the caller.
    EXPECT_EQ(RaisedBy([&] { FindColorsOnTarget(t.Target, box, EColorSpace(7), color, 1, DefaultMultipliers); }),
              "MACRO_FINDCOLORS: Formula invalid!");
    EXPECT_EQ(RaisedBy([&] { CountColorsOnTarget(t.Target, box, EColorSpace(-1), color, DefaultMultipliers, 1, 1); }),
              "MACRO_FINDCOLORS: Formula invalid!");
  }
}

TEST(FinderColor, ExactRGBIgnoresAlphaAndZeroWeightsFindNothing) {
  TImageTarget t(5, 4, 0x102030);
  t.Image->SetPixel(1, 2, 0x405060);
  t.Image->SetPixel(4, 0, 0x405060);
  t.Image->SetAlpha(4, 0, 7);
  // One step away in a single channel, which a tolerance of 0 must leave out.
  t.Image->SetPixel(2, 2, 0x405061);
  // A box of four -1 values stands for the whole target.
  EXPECT_EQ(FindColorsOnTarget(t.Target, {-1, -1, -1, -1}, EColorSpace::RGB, 0x405060, 0, DefaultMultipliers),
            (TPointArray{{4, 0}, {1, 2}}));
  EXPECT_EQ(FindColorsOnTarget(t.Target, {1, 1, 3, 3}, EColorSpace::RGB, 0x405060, 0, DefaultMultipliers),
            (TPointArray{{1, 2}}));
  // With every weight zero no channel would count and all colours would look equal. The searches
  // treat this as no match instead, even at tolerance 100, and the matrix holds 0.
  const TChannelMultipliers zero{0, 0, 0};
  for (EColorSpace space : AllSpaces) {
    EXPECT_TRUE(FindColorsOnTarget(t.Target, {-1, -1, -1, -1}, space, 0x405060, 100, zero).empty());
    EXPECT_EQ(CountColorsOnTarget(t.Target, {-1, -1, -1, -1}, space, 0x405060, zero, 100, -1), 0);
    EXPECT_EQ(MatchColorsOnTarget(t.Target, {0, 0, 3, 1}, space, 0x405060, zero),
              (TSingleMatrix(2, TSingleArray(4, 0.0f))));
  }
  // The farthest colour matches at 1 - 100.
  TImageTarget white(1, 1, 0xFFFFFF);
  // Black and white are 100 apart, so the cell is 1 - 100 = -99: match values are not confined to
  // 0 to 1.
  EXPECT_EQ(MatchColorsOnTarget(white.Target, {-1, -1, -1, -1}, EColorSpace::RGB, 0, DefaultMultipliers),
            (TSingleMatrix{{-99.0f}}));
  // Nothing outside the target.
  EXPECT_TRUE(FindColorsOnTarget(t.Target, {10, 10, 20, 20}, EColorSpace::RGB, 0, 100, DefaultMultipliers).empty());
  EXPECT_EQ(CountColorsOnTarget(t.Target, {10, 10, 20, 20}, EColorSpace::RGB, 0, DefaultMultipliers, 100, -1), 0);
  EXPECT_TRUE(MatchColorsOnTarget(t.Target, {10, 10, 20, 20}, EColorSpace::RGB, 0, DefaultMultipliers).empty());
}

TEST(FinderColor, CountStopsAtTheEndOfTheRowThatReachedTheLimit) {
  TImageTarget t(10, 300, 0xFFFFFF);
  {
    TStrategyScope scope(TStrategyScope::Off);
    EXPECT_EQ(CountColorsOnTarget(t.Target, {-1, -1, -1, -1}, EColorSpace::RGB, 0xFFFFFF, DefaultMultipliers, 0, 1),
              10);
    // The limit is looked at after whole rows: 10 is below 15, so a second row is counted in full
    // and the result is 20.
    EXPECT_EQ(CountColorsOnTarget(t.Target, {-1, -1, -1, -1}, EColorSpace::RGB, 0xFFFFFF, DefaultMultipliers, 0, 15),
              20);
    // A limit of 0 also means no limit: 10 * 300 = 3000.
    EXPECT_EQ(CountColorsOnTarget(t.Target, {-1, -1, -1, -1}, EColorSpace::RGB, 0xFFFFFF, DefaultMultipliers, 0, 0),
              3000);
  }
  TStrategyScope scope(TStrategyScope::Bands);
  const int32_t count =
      CountColorsOnTarget(t.Target, {-1, -1, -1, -1}, EColorSpace::RGB, 0xFFFFFF, DefaultMultipliers, 0, 1);
  EXPECT_GE(count, 10);
  // How many rows the bands finish before they notice the limit is not fixed, so only whole rows
  // and at least one of them can be expected.
  EXPECT_EQ(count % 10, 0);
}

TEST(FinderColor, ColoursAtPointsAndOverAreas) {
  TImageTarget t(4, 3);
  // The colour encodes its position, so a wrong pixel shows where it came from: (3, 2) holds 3 +
  // 16 * 2 = 35.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) t.Image->SetPixel(x, y, x + 16 * y);
  EXPECT_EQ(GetColorOnTarget(t.Target, {3, 2}), 35);
  for (TPoint outside : {TPoint{4, 0}, TPoint{0, 3}, TPoint{-1, -1}, TPoint{-1, 0}})
    EXPECT_EQ(GetColorOnTarget(t.Target, outside), -1) << outside.X << "," << outside.Y;
  // Points outside are dropped without a gap, and the repeated point is kept: five points give
  // three colours.
  EXPECT_EQ(GetColorsOnTarget(t.Target, {{1, 1}, {9, 9}, {0, 2}, {-3, 0}, {1, 1}}), (TColorArray{17, 32, 17}));
  // The box is cut to the 4 by 3 image, leaving columns 1 to 3 and rows 1 to 2.
  EXPECT_EQ(GetColorsMatrixOnTarget(t.Target, {1, 1, 9, 9}), (TIntegerMatrix{{17, 18, 19}, {33, 34, 35}}));
  EXPECT_TRUE(GetColorsMatrixOnTarget(t.Target, {5, 5, 9, 9}).empty());
}

TEST(FinderColor, EdgesAreRelativeToTheBox) {
  TImageTarget t(300, 300, 0x000000);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 150; x < 300; ++x) t.Image->SetPixel(x, y, 0xFFFFFF);
  // White starts at x = 150, so the pixel at 149 differs from its right neighbour; relative to the
  // box that is 149 - 100 = 49.
  const TPointArray edges = FindEdgesOnTarget(t.Target, {100, 100, 199, 199}, EColorSpace::RGB, DefaultMultipliers, 10);
  ASSERT_EQ(edges.size(), 99u);  // rows 0..98: the last row is never reported
  for (const TPoint& p : edges) EXPECT_EQ(p.X, 49);
  EXPECT_EQ(edges.back().Y, 98);
  // Black and white are exactly 100 apart, and an edge needs more than the given difference.
  EXPECT_TRUE(FindEdgesOnTarget(t.Target, {100, 100, 199, 199}, EColorSpace::RGB, DefaultMultipliers, 100).empty());
}

TEST(FinderColor, EdgesAgreeWithSimilarColorsInEverySpace) {
  TImageTarget t(23, 9);
  FillNoise(*t.Image, 13, 2);
  const TTavikImage& image = *t.Image;
  auto reference = [&](EColorSpace space, float minDiff, const TChannelMultipliers& m) {
    TPointArray edges;
    // Each pixel is compared with its right and lower neighbours, so the last row and column have
    // nothing to compare with and are left out.
    for (int32_t y = 0; y + 1 < 9; ++y)
      for (int32_t x = 0; x + 1 < 23; ++x) {
        const TColor c = image.GetPixel(x, y);
        if (!SimilarColors(c, image.GetPixel(x + 1, y), minDiff, space, m) ||
            !SimilarColors(c, image.GetPixel(x, y + 1), minDiff, space, m))
          edges.push_back({x, y});
      }
    return edges;
  };
  std::vector<EColorSpace> spaces(std::begin(AllSpaces), std::end(AllSpaces));
  spaces.push_back(EColorSpace(7));  // measured as 100 apart
  for (EColorSpace space : spaces)
    for (const TChannelMultipliers& m :
         {DefaultMultipliers, TChannelMultipliers{0, 0, 0}, TChannelMultipliers{1, 0, 2}})
      for (float minDiff : {0.0f, 15.0f, 40.0f, 100.0f}) {
        const TPointArray edges = FindEdgesOnBuffer(image.Data(), 23, 23, 9, space, minDiff, m);
        ASSERT_EQ(edges, reference(space, minDiff, m)) << int(space) << " " << minDiff;
      }
}

TEST(FinderColor, Brightness) {
  TImageTarget t(3, 1, 0xFFFFFF);
  t.Image->SetPixel(1, 0, 0x000000);
  t.Image->SetPixel(2, 0, 0x00FF00);  // green: 0.587 * 255 = 149.685
  // Each pixel is rounded before averaging: 255 + 0 + 150 = 405 gives 135, where the unrounded
  // 149.685 would end at 134. The division drops the remainder, so 255 div 2 is 127.
  const struct {
    ETavikTargetBrightnessAlgo Algo;
    TBox Box;
    int32_t Expected;
  } cases[] = {
      {ETavikTargetBrightnessAlgo::MEAN, {0, 0, 1, 0}, 127},      // (255 + 0) div 2
      {ETavikTargetBrightnessAlgo::MEAN, {-1, -1, -1, -1}, 135},  // (255 + 0 + 150) div 3
      {ETavikTargetBrightnessAlgo::MIN, {-1, -1, -1, -1}, 0},    {ETavikTargetBrightnessAlgo::MAX, {1, 0, 2, 0}, 150},
      {ETavikTargetBrightnessAlgo::MAX, {5, 5, 6, 6}, 0},  // no pixels
  };
  for (const auto& c : cases) EXPECT_EQ(GetBrightnessOnTarget(t.Target, c.Algo, c.Box), c.Expected);
}
