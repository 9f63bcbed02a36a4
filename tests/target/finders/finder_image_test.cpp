/*
 * Checks the image finder against a direct search that applies ColorDistance to the opaque
 * template pixels at each position. TFixture supplies the noisy area and a template cut from it,
 * so at least one exact match exists. The first test drives the buffer form over the colour
 * spaces, the second the target form with its box, limit and band splitting, and the third the
 * extreme template sizes.
 */
#include "target/finders/finder_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "finder_fixture.h"
#include "geometry/pointarray.h"

namespace {

// Every candidate tested with the colour distance itself.
TPointArray Reference(const TTavikImage& area, const TTavikImage& templ, EColorSpace space, float tolerance,
                      const TChannelMultipliers& m) {
  TPointArray points;
  // An area smaller than the template fails the loop conditions at once, and a fully transparent
  // template fits everywhere because nothing clears fits.
  for (int32_t y = 0; y + templ.Height() <= area.Height(); ++y)
    for (int32_t x = 0; x + templ.Width() <= area.Width(); ++x) {
      bool fits = true;
      for (int32_t ty = 0; ty < templ.Height() && fits; ++ty)
        for (int32_t tx = 0; tx < templ.Width() && fits; ++tx)
          if (templ.GetAlpha(tx, ty) != 0)
            fits = tolerance >= ColorDistance(templ.GetPixel(tx, ty), area.GetPixel(x + tx, y + ty), space, m);
      if (fits) points.push_back({x, y});
    }
  return points;
}

// A noisy area whose colours repeat often enough that a loose tolerance
// fits at many places, and a template cut from it with holes.
struct TFixture {
  TImageTarget Area{37, 29};
  std::unique_ptr<TTavikImage> Templ;

  explicit TFixture(int32_t templWidth) {
    FillNoise(*Area.Image, 3);
    for (int32_t y = 0; y < 29; ++y)
      for (int32_t x = 0; x < 37; ++x) Area.Image->SetPixel(x, y, Area.Image->GetPixel(x, y) & 0x3F3F3F);
    // The box corners are inclusive, so this takes templWidth columns of rows 6 to 8: three rows.
    Templ = Area.Image->Copy(TBox{4, 6, 4 + templWidth - 1, 8});
    Templ->FillWithAlpha(255);
    // White is far from the area's channels of at most 63, so comparing the hidden pixel by
    // mistake would lose the template's own position.
    Templ->SetPixel(1, 1, 0xFFFFFF);
    Templ->SetAlpha(1, 1, 0);  // transparent: never compared
  }
};

}  // namespace

TEST(FinderImage, EverySpaceAgreesWithTheColourDistance) {
  for (int32_t templWidth : {3, 6}) {  // a tail only, and a four-pixel step with a tail
    TFixture f(templWidth);
    for (const TChannelMultipliers& m : {DefaultMultipliers, TChannelMultipliers{2, 0.5f, 1}})
      for (EColorSpace space : {EColorSpace::RGB, EColorSpace::HSV, EColorSpace::HSL, EColorSpace::XYZ,
                                EColorSpace::LAB, EColorSpace::LCH, EColorSpace::DELTAE}) {
        // The largest distance of the template placed at (10, 12) decides
        // that candidate exactly: at that tolerance it fits, below it not.
        float exact = 0;
        for (int32_t ty = 0; ty < 3; ++ty)
          for (int32_t tx = 0; tx < templWidth; ++tx)
            if (f.Templ->GetAlpha(tx, ty) != 0)
              exact = std::max(
                  exact, ColorDistance(f.Templ->GetPixel(tx, ty), f.Area.Image->GetPixel(10 + tx, 12 + ty), space, m));
        // Stepping towards -1 rather than 0 gives a smaller value even when exact is 0.
        for (float tolerance : {exact, std::nextafter(exact, -1.0f), 20.0f, 35.0f}) {
          TLimitCounter counter(-1);
          const TPointArray found =
              FindImageOnBuffer(counter, *f.Templ, space, m, f.Area.Image->Data(), tolerance, 37, 37, 29);
          ASSERT_EQ(found, Reference(*f.Area.Image, *f.Templ, space, tolerance, m)) << int(space) << " " << tolerance;
          EXPECT_EQ(counter.Count, static_cast<int32_t>(found.size()));
        }
      }
  }
}

TEST(FinderImage, TargetFormSplitsCandidateRowsAndCutsToMaxToFind) {
  TFixture f(5);
  const TBox box{2, 3, 35, 27};
  std::unique_ptr<TTavikImage> boxImage = f.Area.Image->Copy(box);
  // Reference works in box coordinates; adding the box corner (2, 3) turns them into target
  // coordinates.
  const TPointArray all = Offset(Reference(*boxImage, *f.Templ, EColorSpace::RGB, 14, DefaultMultipliers), 2, 3);
  // The limit of 1 must have something to cut off, and all[0] is read below.
  ASSERT_GT(all.size(), 3u);
  for (TMultiprocessingFamily strategy : {TStrategyScope::Off, TStrategyScope::Bands}) {
    TStrategyScope scope(strategy);
    EXPECT_EQ(FindImageOnTarget(f.Area.Target, *f.Templ, box, EColorSpace::RGB, 14, DefaultMultipliers, -1), all);
    // Zero asks for no matches at all here, while -1 lifts the limit.
    EXPECT_TRUE(FindImageOnTarget(f.Area.Target, *f.Templ, box, EColorSpace::RGB, 14, DefaultMultipliers, 0).empty());
    // Just the number is checked, since this also runs with bands; the unsplit search after the
    // loop must return all[0] itself.
    EXPECT_EQ(FindImageOnTarget(f.Area.Target, *f.Templ, box, EColorSpace::RGB, 14, DefaultMultipliers, 1).size(), 1u);
    EXPECT_EQ(RaisedBy([&] {
                FindImageOnTarget(f.Area.Target, *f.Templ, box, EColorSpace(9), 30, {1, 1, 1}, -1);
              }),
              "MACRO_FINDCOLORS: Formula invalid!");
  }
  TStrategyScope scope(TStrategyScope::Off);
  EXPECT_EQ(FindImageOnTarget(f.Area.Target, *f.Templ, box, EColorSpace::RGB, 14, DefaultMultipliers, 1),
            TPointArray{all[0]});
  // With multipliers of zero no match is expected, even at tolerance 100.
  EXPECT_TRUE(FindImageOnTarget(f.Area.Target, *f.Templ, box, EColorSpace::LAB, 100, {0, 0, 0}, -1).empty());
}

TEST(FinderImage, WholeBoxTransparentAndOversizedTemplates) {
  TImageTarget t(8, 6);
  FillNoise(*t.Image, 5);
  const TBox box{2, 1, 6, 4};
  std::unique_ptr<TTavikImage> whole = t.Image->Copy(box);
  whole->FillWithAlpha(255);
  EXPECT_EQ(FindImageOnTarget(t.Target, *whole, box, EColorSpace::RGB, 0, DefaultMultipliers, -1),
            (TPointArray{{2, 1}}));
  whole->FillWithAlpha(0);  // fits everywhere
  // A 5 x 4 template in a 6 x 5 box leaves 6 - 5 + 1 = 2 columns and 5 - 4 + 1 = 2 rows of
  // positions.
  EXPECT_EQ(FindImageOnTarget(t.Target, *whole, {0, 0, 5, 4}, EColorSpace::RGB, 0, DefaultMultipliers, -1),
            (TPointArray{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  TTavikImage tall(2, 7), empty;
  EXPECT_TRUE(
      FindImageOnTarget(t.Target, tall, {-1, -1, -1, -1}, EColorSpace::RGB, 100, DefaultMultipliers, -1).empty());
  EXPECT_TRUE(
      FindImageOnTarget(t.Target, empty, {-1, -1, -1, -1}, EColorSpace::RGB, 100, DefaultMultipliers, -1).empty());
  EXPECT_TRUE(
      FindImageOnTarget(t.Target, tall, {20, 20, 30, 30}, EColorSpace::RGB, 100, DefaultMultipliers, -1).empty());
}
