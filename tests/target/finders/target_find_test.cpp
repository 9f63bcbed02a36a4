/*
 * Runs each finder method of a target once, with most optional arguments left at their defaults,
 * over one small in-memory image: 8 by 6 pixels of 0x101010 with two pixels of 0x2020F0 at (2, 1)
 * and (5, 4). The expected values follow from that layout, so moving a pixel changes nearly all of
 * them. The DTM checks at the end share one dtm and one degrees list, and their order matters.
 */
#include <gtest/gtest.h>

#include "finder_fixture.h"

TEST(TargetFind, MethodsCallTheirFindersWithTheScriptDefaults) {
  TImageTarget t(8, 6, 0x101010);
  t.Image->SetPixel(2, 1, 0x2020F0);
  t.Image->SetPixel(5, 4, 0x2020F0);
  TTavikTarget& target = t.Target;

  EXPECT_EQ(target.FindColor(0x2020F0, 0), (TPointArray{{2, 1}, {5, 4}}));
  EXPECT_EQ(target.FindColor(0x2020F0, 0, {3, 0, 7, 5}), (TPointArray{{5, 4}}));
  EXPECT_EQ(target.FindColor(ColorTolerance(0x2020F0, 1, EColorSpace::HSV)), (TPointArray{{2, 1}, {5, 4}}));
  // 8 * 6 = 48 pixels less the two coloured ones.
  EXPECT_EQ(target.CountColor(0x101010, 0), 46);
  EXPECT_EQ(target.CountColor(ColorTolerance(0x101010, 0, EColorSpace::LAB), {0, 0, 1, 1}), 4);
  EXPECT_TRUE(target.HasColor(0x2020F0, 0, 2));
  EXPECT_FALSE(target.HasColor(0x2020F0, 0, 3));
  EXPECT_FALSE(target.HasColor(ColorTolerance(0x2020F0, 0), 1, {0, 2, 7, 3}));
  EXPECT_EQ(target.MatchColor(0x101010, EColorSpace::RGB, DefaultMultipliers, {0, 0, 1, 0}), (TSingleMatrix{{1, 1}}));
  EXPECT_EQ(target.GetColor({2, 1}), 0x2020F0);
  // Columns run from 0 to 7, so x = 8 is just outside and gives -1 instead of an error.
  EXPECT_EQ(target.GetColor({8, 1}), -1);
  EXPECT_EQ(target.GetColors({{5, 4}, {0, 0}}), (TColorArray{0x2020F0, 0x101010}));
  EXPECT_EQ(target.GetColorsMatrix({4, 4, 5, 4}), (TIntegerMatrix{{0x101010, 0x2020F0}}));
  EXPECT_EQ(target.FindEdges(5, {1, 0, 3, 2}), (TPointArray{{1, 0}, {0, 1}, {1, 1}}));  // relative to (1, 0)
  // The largest channel is 0xF0 = 240, and 240 / 255 is 94 percent.
  EXPECT_EQ(target.GetBrightness(ETavikTargetBrightnessAlgo::MAX, {2, 1, 2, 1}), 94);

  TTavikImage templ(1, 1);
  templ.SetPixel(0, 0, 0x2020F0);
  EXPECT_EQ(target.FindImage(templ, 0), (TPoint{2, 1}));
  EXPECT_EQ(target.FindImageEx(templ, 0), (TPointArray{{2, 1}, {5, 4}}));
  EXPECT_EQ(target.FindImageEx(templ, 0, EColorSpace::XYZ, DefaultMultipliers, -1, {3, 3, 7, 5}),
            (TPointArray{{5, 4}}));
  templ.SetPixel(0, 0, 0x00FF00);
  EXPECT_EQ(target.FindImage(templ, 5), (TPoint{-1, -1}));

  TDTM dtm{{{4, 4, 0x2020F0, 0, 0}, {2, 2, 0x101010, 0, 0}}};
  // Only (5, 4) matches: from (2, 1) the second point would fall on (0, -1), outside the image.
  EXPECT_EQ(target.FindDTM(dtm), (TPoint{5, 4}));  // normalised first: the second point lies at (-2, -2)
  EXPECT_EQ(dtm.Points[1].X, -2);
  EXPECT_EQ(target.FindDTMEx(dtm, 5), (TPointArray{{5, 4}}));
  // The stale 7 shows that a search replaces the list's contents.
  TDoubleArray degrees{7};
  EXPECT_EQ(target.FindDTMRotated(dtm, 0, 0, 10, degrees), (TPoint{5, 4}));
  EXPECT_EQ(degrees, (TDoubleArray{0}));
  // Turned half around, the second point lies at (2, 2).
  EXPECT_EQ(target.FindDTMRotatedEx(dtm, 170, 190, 10, degrees), (TPointArray{{2, 1}, {2, 1}, {2, 1}}));
  // The middle angle is tried first, then those to its sides.
  EXPECT_EQ(degrees, (TDoubleArray{180, 190, 170}));
  dtm.Points[0].Color = 0x00FF00;
  EXPECT_EQ(target.FindDTMRotated(dtm, 0, 360, 10, degrees), (TPoint{-1, -1}));
  EXPECT_TRUE(degrees.empty());
}
