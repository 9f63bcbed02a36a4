/*
 * Tests the image filters by comparing their output with values worked out independently: a
 * brute-force window mean for the box blur, hand-calculated pixels for the point filters. The
 * seeded noise picture gives repeatable input with varied alpha. Filters return a new image and
 * leave the source alone, so one picture can feed several checks; the ReplaceColor calls write in
 * place and therefore run on copies. Bad radii and values are checked through the text of the
 * raised message.
 */
#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include "core/base.h"
#include "image/image.h"
#include "image/image_filters.h"

namespace {

// Pseudo-random but fixed content with alpha varying.
std::unique_ptr<TTavikImage> Noise(int w, int h) {
  // The braces fill B, G, R, A in that order. The generator relies on uint32_t wrapping, so the
  // same size gives the same picture on each run.
  auto img = std::make_unique<TTavikImage>(w, h);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245 + 12345;
      img->Row(y)[x] = {uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24), uint8_t(s >> 4)};
    }
  return img;
}

// The box blur's definition: the mean over the clipped window.
TColorBGRA WindowMean(const TTavikImage& img, int x, int y, int half) {
  // The window is clipped, not padded, so n counts only pixels inside the picture: with half = 1 a
  // corner averages 4 pixels, not 9. The divisions truncate, and the blur must match that exactly.
  int64_t r = 0, g = 0, b = 0, n = 0;
  for (int yy = std::max(0, y - half); yy <= std::min(img.Height() - 1, y + half); ++yy)
    for (int xx = std::max(0, x - half); xx <= std::min(img.Width() - 1, x + half); ++xx) {
      const TColorBGRA p = img.Row(yy)[xx];
      r += p.R, g += p.G, b += p.B, ++n;
    }
  return {uint8_t(b / n), uint8_t(g / n), uint8_t(r / n), 255};
}

// Equals ignores alpha, so the loop separately requires b to be fully opaque. The argument order
// matters: the filter's result goes second.
bool SameRGBOpaque(const TTavikImage& a, const TTavikImage& b) {
  if (!a.Equals(b)) return false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Row(y)[x].A != 255) return false;
  return true;
}

TEST(ImageFilters, BoxBlurMatchesWindowMean) {
  auto img = Noise(23, 17);
  // Radius is the full window width. Width 1 covers just the pixel itself, so colours stay and
  // only alpha changes, to 255.
  EXPECT_TRUE(SameRGBOpaque(*img, *img->Blur(EImageBlurAlgo::BOX, 1)));
  for (int radius : {3, 7, 9, 11}) {
    auto res = img->Blur(EImageBlurAlgo::BOX, radius);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) ASSERT_EQ(res->Row(y)[x], WindowMean(*img, x, y, radius / 2)) << radius;
  }
  for (int bad : {2, -1, 0})
    EXPECT_EQ(RaisedBy([&] { img->Blur(EImageBlurAlgo::BOX, bad); }),
              Format("Blur: Radius(%d) must be odd (1,3,5 etc).", bad));
  // An unknown algorithm value gives a null pointer instead of raising, while an empty picture
  // gives a valid empty image.
  EXPECT_EQ(img->Blur(EImageBlurAlgo(7), 3), nullptr);
  EXPECT_EQ(TTavikImage().Blur(EImageBlurAlgo::BOX, 9)->Width(), 0);
}

TEST(ImageFilters, GaussianBlur) {
  auto img = Noise(20, 12);
  EXPECT_TRUE(SameRGBOpaque(*img, *img->Blur(EImageBlurAlgo::GAUSS, 0)));
  // A flat picture stays flat; a blurred noise picture varies less.
  TTavikImage flat(9, 9);
  flat.Fill(0x405060);
  EXPECT_TRUE(flat.Blur(EImageBlurAlgo::GAUSS, 2)->Equals(flat));
  auto blurred = img->Blur(EImageBlurAlgo::GAUSS, 2);
  // Measures max minus min of R along row 6, using columns 4 to 15 to keep away from the left and
  // right borders.
  auto spread = [](const TTavikImage& i) {
    int lo = 255, hi = 0;
    for (int x = 4; x < 16; ++x) lo = std::min<int>(lo, i.Row(6)[x].R), hi = std::max<int>(hi, i.Row(6)[x].R);
    return hi - lo;
  };
  EXPECT_LT(spread(*blurred), spread(*img) / 2);
  // Windows wider than the picture read only inside the channel arrays.
  Noise(3, 2)->Blur(EImageBlurAlgo::GAUSS, 6);
  // Boxes wider than the picture are bounded by it: any sigma past that
  // gives the same picture, at once.
  auto small = Noise(10, 10);
  EXPECT_TRUE(small->Blur(EImageBlurAlgo::GAUSS, INT32_MAX)->Equals(*small->Blur(EImageBlurAlgo::GAUSS, 1000)));
}

TEST(ImageFilters, PointFilters) {
  TTavikImage img(2, 1);
  // B = 10, G = 200, R = 250. The alpha of 7 shows that the filters below write 255 instead of
  // passing it on.
  img.Row(0)[0] = {10, 200, 250, 7};
  img.Row(0)[1] = {0, 0, 255, 255};
  EXPECT_EQ(img.GreyScale()->GetPixel(1, 0), 0x4C4C4C);  // 76.245
  // R would be 260 and clamps to 255; in the next check B would be -10 and clamps to 0.
  EXPECT_EQ(img.Brightness(10)->Row(0)[0], (TColorBGRA{20, 210, 255, 255}));
  EXPECT_EQ(img.Brightness(-20)->Row(0)[0], (TColorBGRA{0, 180, 230, 255}));
  EXPECT_EQ(img.Invert()->Row(0)[0], (TColorBGRA{245, 55, 5, 255}));
  EXPECT_TRUE(SameRGBOpaque(img, *img.Posterize(1)));
  // Each channel goes to the nearest multiple of the step: 10 / 100 gives 0, 200 / 100 gives 2,
  // and 250 / 100 ties down to 2, so R becomes 200.
  EXPECT_EQ(img.Posterize(100)->Row(0)[0], (TColorBGRA{0, 200, 200, 255}));  // 2.5 rounds to even
  EXPECT_EQ(img.Posterize(150)->Row(0)[0], (TColorBGRA{0, 150, 255, 255}));  // R: 300 clamps
  for (int bad : {0, 256})
    EXPECT_EQ(RaisedBy([&] { img.Posterize(bad); }), Format("TTavikImage.Posterize: Value(%d) out of range[1..255]", bad));
  EXPECT_EQ(img.Enhance(30, 1)->Row(0)[0], (TColorBGRA{0, 230, 255, 255}));
}

TEST(ImageFilters, SobelAndConvolute) {
  // A 2x2 picture has no interior pixel with a full 3x3 neighbourhood, so the result is opaque
  // black throughout.
  EXPECT_TRUE(SameRGBOpaque(TTavikImage(2, 2), *TTavikImage(2, 2).Sobel()));
  TTavikImage edge(5, 3);
  edge.DrawColor = 0xFFFFFF;
  // Box corners are inclusive: columns 3 and 4 turn white. At x = 1 the neighbourhood is still all
  // black; at x = 2 it touches column 3, giving (1 + 2 + 1) * 255 = 1020.
  edge.DrawBoxFilled({3, 0, 4, 2});
  auto s = edge.Sobel();
  EXPECT_EQ(s->GetPixel(1, 1), 0);
  EXPECT_EQ(s->GetPixel(2, 1), 0xFFFFFF);  // 1020 clamps
  EXPECT_EQ(s->GetPixel(0, 1), 0);         // border keeps opaque black

  TTavikImage c(2, 1);
  c.Fill(0xC8C8C8);
  // Unlike Brightness, Convolute wraps on overflow: 2 * 200 = 400, less 256 is 144, or 0x90.
  EXPECT_EQ(c.Convolute({{2}})->GetPixel(0, 0), 0x909090);  // 400 mod 256
  EXPECT_EQ(c.Convolute({})->GetPixel(0, 0), 0);
  // Borders replicate outward: a 3x1 mean of a flat row is the row.
  EXPECT_EQ(c.Convolute({{1.0 / 3, 1.0 / 3, 1.0 / 3}})->GetPixel(1, 0), 0xC8C8C8);
}

TEST(ImageFilters, Thresholds) {
  TTavikImage flat(4, 4);
  flat.Fill(0x808080);
  EXPECT_EQ(flat.Threshold()->GetColors(), TColorArray(16, 0xFFFFFF));
  TTavikImage two(4, 1);
  two.SetPixel(0, 0, 0x101010);
  two.SetPixel(1, 0, 0x101010);
  two.SetPixel(2, 0, 0xE0E0E0);
  two.SetPixel(3, 0, 0xE0E0E0);
  EXPECT_EQ(two.Threshold()->GetColors(), (TColorArray{0, 0, 0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(two.Threshold(true)->GetColors(), (TColorArray{0xFFFFFF, 0xFFFFFF, 0, 0}));

  auto noise = Noise(10, 10);
  // Radius 1 makes the window the pixel itself, so with C = 0 each pixel equals its own threshold,
  // and equality counts as white.
  EXPECT_EQ(noise->ThresholdAdaptive(false, 1, 0)->GetColors(), TColorArray(100, 0xFFFFFF));
  EXPECT_EQ(RaisedBy([&] { noise->ThresholdAdaptive(false, 4); }),
            "ThresholdAdaptive: Radius(4) must be odd and not negative (1,3,5 etc).");
  EXPECT_EQ(RaisedBy([&] { noise->ThresholdAdaptiveSauvola(false, -3); }),
            "ThresholdAdaptive: Radius(-3) must be odd and not negative (1,3,5 etc).");
  auto a = noise->ThresholdAdaptive(false, 5, 0), b = noise->ThresholdAdaptiveSauvola(false, 5, 0);
  EXPECT_TRUE(a->isBinary());
  EXPECT_TRUE(a->Equals(*b));  // with C = 0 Sauvola's threshold is the mean
}

TEST(ImageFilters, ReplaceColours) {
  TTavikImage img(3, 1);
  img.SetPixel(0, 0, 0x0000FF);
  img.SetPixel(1, 0, 0x0101FE);
  img.SetPixel(2, 0, 0x00FF00);
  auto exact = img.Copy();
  exact->ReplaceColor(0x0000FF, 0x123456);
  EXPECT_EQ(exact->GetColors(), (TColorArray{0x123456, 0x0101FE, 0x00FF00}));
  auto near = img.Copy();
  // The middle pixel differs from 0x0000FF by 1 in each channel, so tolerance 1 takes it in while
  // green stays out.
  near->ReplaceColor(0x0000FF, 0x123456, 1);
  EXPECT_EQ(near->GetColors(), (TColorArray{0x123456, 0x123456, 0x00FF00}));
  auto bin = img.Copy();
  bin->ReplaceColorBinary(false, TColorArray{0x00FF00, 0x0000FF});
  EXPECT_EQ(bin->GetColors(), (TColorArray{0xFFFFFF, 0, 0xFFFFFF}));
  auto inv = img.Copy();
  // Nothing matches an empty list, and inversion turns the non-matching pixels white.
  inv->ReplaceColorBinary(true, TColorArray{});
  EXPECT_EQ(inv->GetColors(), TColorArray(3, 0xFFFFFF));
}

TEST(ImageFilters, IntegralImageRGB) {
  auto img = Noise(6, 5);
  const TTavikIntegralImageRGB ii = TTavikIntegralImageRGB::Create(*img);
  int64_t r, g, b;
  // Corners are inclusive, so this sums 3x3 pixels. Starting away from row 0 and column 0 makes
  // the query subtract the sums to the left and above.
  ii.Query(2, 1, 4, 3, r, g, b);
  int64_t er = 0;
  for (int y = 1; y <= 3; ++y)
    for (int x = 2; x <= 4; ++x) er += img->Row(y)[x].R;
  EXPECT_EQ(r, er);
}

}  // namespace
