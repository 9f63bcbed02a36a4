#include "image/colormath.h"

#include <gtest/gtest.h>

#include "image/colormath_distance.h"

namespace {

constexpr TColor BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;

TEST(ColorMath, TableEntriesFollowTheFormula) {
  EXPECT_EQ(SRGBToLinear[0], 0.0f);
  EXPECT_FLOAT_EQ(SRGBToLinear[1], 0.000304f);
  EXPECT_FLOAT_EQ(SRGBToLinear[11], 0.003347f);  // the formula's value, rounded to six decimals
  EXPECT_EQ(SRGBToLinear[255], 1.0f);
}

TEST(ColorMath, XYZOfWhiteAndBack) {
  const TColorXYZ w = ColorToXYZ(WHITE);
  EXPECT_NEAR(w.X, 100.0032, 5e-5);
  EXPECT_NEAR(w.Y, 100.0, 5e-5);
  EXPECT_NEAR(w.Z, 100.0156, 5e-5);
  EXPECT_EQ(w.ToColor(), WHITE);
  // Read as absolute XYZ, (100, 100, 100) lies beyond white in red and clamps.
  EXPECT_EQ(XYZToRGB({100, 100, 100}), TColorRGB({255, 249, 244}).ToColor());
}

TEST(ColorMath, LabUsesTheThreeStepCubeRoot) {
  const TColorLAB red = ColorToLAB(RED);
  EXPECT_NEAR(red.L, 53.24, 0.01);
  EXPECT_NEAR(red.A, 80.10, 0.01);
  EXPECT_NEAR(red.B, 65.486, 0.0015);
  const TColorLAB black = ColorToLAB(BLACK);
  EXPECT_NEAR(black.L, 0, 1e-5);
  EXPECT_EQ(black.A, 0);
  EXPECT_EQ(black.B, 0);
}

TEST(ColorMath, HuesOfPrimariesAndBlack) {
  struct Case { TColor c; float hsvH; };
  for (const Case& k : {Case{RED, 0}, Case{GREEN, 120}, Case{BLUE, 240}}) {
    EXPECT_NEAR(ColorToHSV(k.c).H, k.hsvH, 1e-3) << k.c;
    EXPECT_NEAR(ColorToHSL(k.c).H, k.hsvH, 1e-3) << k.c;
  }
  const TColorLCH redLch = ColorToLCH(RED);
  EXPECT_GT(redLch.H, 0);
  EXPECT_LT(redLch.H, 360);
  EXPECT_EQ(ColorToLCH(BLACK).H, 360);
  const TColorHSV hsv = ColorToHSV(BLACK);
  const TColorHSL hsl = ColorToHSL(BLACK);
  EXPECT_EQ(hsv.H + hsv.S + hsv.V, 0);
  EXPECT_EQ(hsl.H + hsl.S + hsl.L, 0);
}

TEST(ColorMath, ByteHelpers) {
  const TColorBGRA p = ColorToBGRA(RED);
  EXPECT_EQ(p, (TColorBGRA{0, 0, 255, 0}));
  EXPECT_EQ(ColorToGray(WHITE), 255);
  EXPECT_EQ(ColorToGray(BLACK), 0);
  EXPECT_EQ(ColorIntensity(WHITE), 255);
  EXPECT_EQ(ColorToRGB(0x123456), (TColorRGB{0x56, 0x34, 0x12}));
  EXPECT_EQ(ColorToRGB(0x7F123456).ToColor(), 0x123456);  // the top byte is not part of the colour
}

TEST(ColorMath, HSVAndHSLGreysAndWrap) {
  EXPECT_EQ(HSVToRGB({360, 100, 100}), HSVToRGB({0, 100, 100}));
  EXPECT_EQ(HSVToRGB({0, 0, 50}), 0x7F7F7F);   // 127.5 truncated
  EXPECT_EQ(HSLToRGB({0, 0, 50}), 0x7F7F7F);   // 50 * 2.55 lies just below 127.5
  EXPECT_EQ(HSLToRGB({0, 0, 30}), 0x4C4C4C);   // 76.5 rounds to even
}

TEST(ColorMath, ColoursRoundTripThroughXYZAndHSL) {
  // A coarse grid over the cube. LAB and LCH do not round-trip exactly: the
  // three-step cube root is an approximation for small values.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const TColor c = TColorRGB{uint8_t(r), uint8_t(g), uint8_t(b)}.ToColor();
        EXPECT_EQ(ColorToXYZ(c).ToColor(), c);
        EXPECT_EQ(ColorToHSL(c).ToColor(), c);
        const TColorRGB hsv = ColorToHSV(c).ToRGB();
        EXPECT_LE(std::abs(hsv.R - r) + std::abs(hsv.G - g) + std::abs(hsv.B - b), 3) << c;  // HSV truncates
      }
}

TEST(ColorMath, ColorText) {
  struct Case { TColor c; const char* text; };
  for (const Case& k : {Case{255, "$0000FF"}, Case{-1, "$FFFFFFFF"}, Case{0, "$000000"}, Case{0x1000000, "$1000000"}}) {
    EXPECT_EQ(ColorToStr(k.c), k.text);
    EXPECT_EQ(StrToColor(k.text), k.c);
  }
  EXPECT_EQ(StrToColor(""), 0);
  EXPECT_EQ(StrToColor("red"), 0);
  EXPECT_EQ(StrToColor("$"), 0);
  EXPECT_EQ(StrToColor(" 1234 "), 1234);
  EXPECT_EQ(StrToColor("-5"), -5);
  EXPECT_EQ(StrToColor("0x10"), 16);
  EXPECT_EQ(StrToColor("99999999999"), 0);
}

TEST(ColorDistance, ExactValues) {
  EXPECT_NEAR(ColorDistance(BLACK, WHITE, EColorSpace::HSV, DefaultMultipliers), 43.68520, 1e-4);
  EXPECT_NEAR(ColorDistanceMax(EColorSpace::DELTAE, DefaultMultipliers), 134.30154, 1e-3);
  EXPECT_NEAR(MaxRGBDistance, 441.67296, 1e-4);
  // The three-step cube root of a small value stays well above the true root.
  EXPECT_NEAR(ColorToLAB(0x1E0000).B, -18.796, 1e-3);
  for (TChannelMultipliers m : {DefaultMultipliers, TChannelMultipliers{2, 0.5f, 1}})
    EXPECT_NEAR(ColorDistance(BLACK, WHITE, EColorSpace::RGB, m), 100, 1e-4);
}

TEST(ColorDistance, SelfDistanceIsZeroEverywhereAndBadSpaceIsHundred) {
  for (int s = 0; s <= 6; ++s)
    for (TColor c : {BLACK, WHITE, RED, 0x336699})
      EXPECT_EQ(ColorDistance(c, c, EColorSpace(s), DefaultMultipliers), 0) << s;
  EXPECT_EQ(ColorDistance(RED, RED, EColorSpace(7), DefaultMultipliers), 100);
  EXPECT_EQ(ColorDistance(RED, BLUE, EColorSpace::LAB, {0, 0, 0}), 0);
}

TEST(ColorDistance, HueHandling) {
  // 350 and 10 degrees at full saturation and value are 20 degrees apart.
  const TColor h350 = HSVToRGB({350, 100, 100}), h10 = HSVToRGB({10, 100, 100});
  const float raw = DistanceHSV(ColorToHSV(h350), ColorToHSV(h10), DefaultMultipliers);
  EXPECT_NEAR(raw, 20, 0.5);
  // A grey has no hue: only S and V count.
  const TColorHSV grey = ColorToHSV(0x808080), red = ColorToHSV(RED);
  EXPECT_FLOAT_EQ(DistanceHSV(grey, red, {1000, 0, 0}), 0);
  EXPECT_FLOAT_EQ(DistanceHSL(ColorToHSL(0x808080), ColorToHSL(RED), {1000, 0, 0}), 0);
  // LCH: below chroma 0.4 the hue term vanishes.
  EXPECT_FLOAT_EQ(DistanceLCH({50, 0.3f, 10}, {50, 60, 200}, {0, 0, 1}), 0);
  EXPECT_GT(DistanceLCH({50, 0.5f, 10}, {50, 60, 200}, {0, 0, 1}), 0);
}

TEST(ColorDistance, Similarity) {
  EXPECT_TRUE(SimilarColors(RED, 0x0101FE, 1));
  EXPECT_FALSE(SimilarColors(RED, 0x0101FE, 0));
  const TColorBGRA a{10, 20, 30, 0}, b{10, 20, 30, 255}, c{11, 20, 30, 0};
  EXPECT_TRUE(SimilarRGB(a, b, 0));  // alpha is not compared
  EXPECT_FALSE(SimilarRGB(a, c, 0));
  EXPECT_TRUE(SimilarRGB(a, c, 0.3f));
  EXPECT_TRUE(SimilarRGB({0, 0, 0, 0}, {255, 255, 255, 0}, 100));
}

}  // namespace
