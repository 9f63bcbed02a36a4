/*
 * Tests resizing, rotating, downsampling and mirroring, then heat map colours and the random point
 * and shape generators. The transforms run on a picture whose pixel values encode their own
 * coordinates, so each result pixel can be traced to its source. Random output is checked by the
 * limits it must respect, not by exact values. Unknown algorithm or style values are expected to
 * give a null pointer.
 */
#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include <cmath>
#include <set>

#include "core/base.h"
#include "geometry/random.h"
#include "image/image.h"
#include "image/image_heatmap.h"
#include "image/random_shapes.h"

namespace {

// B holds x, G holds y and R mixes both; alpha changes by column. An operation that copies whole
// pixels can thus be told from one that rebuilds colour and sets alpha to 255.
std::unique_ptr<TTavikImage> Numbered(int w, int h) {
  auto img = std::make_unique<TTavikImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->Row(y)[x] = {uint8_t(x), uint8_t(y), uint8_t(x * 16 + y), uint8_t(100 + x)};
  return img;
}

// Stricter than Equals because alpha counts too. Sizes are compared first so that the loops never
// read past b.
bool Identical(const TTavikImage& a, const TTavikImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.Row(y)[x] == b.Row(y)[x])) return false;
  return true;
}

TEST(ImageTransform, Resize) {
  TTavikImage two(2, 1);
  two.SetPixel(1, 0, 0xFFFFFF);
  // Each output step moves (2 - 1) / 4 = 0.25 source pixels, giving 0, 63.75, 127.5 and 191.25,
  // which are truncated.
  auto wide = two.Resize(EImageResizeAlgo::BILINEAR, 4, 1);
  EXPECT_EQ(wide->GetColors(), (TColorArray{0, 0x3F3F3F, 0x7F7F7F, 0xBFBFBF}));  // never rounds up or reads beyond
  auto src = Numbered(4, 3);
  auto nn = src->Resize(EImageResizeAlgo::NEAREST_NEIGHBOUR, 8, 6);
  // Source positions scale down with truncation: x = 7 * 4 / 8 = 3 and y = 5 * 3 / 6 = 2.
  EXPECT_EQ(nn->Row(5)[7], src->Row(2)[3]);  // whole pixel, alpha included
  EXPECT_EQ(nn->Row(1)[2], src->Row(0)[1]);
  EXPECT_EQ(src->Resize(EImageResizeAlgo::NEAREST_NEIGHBOUR, 0.5f)->Width(), 2);
  // A zero side yields an empty image, not a null pointer.
  EXPECT_EQ(src->Resize(EImageResizeAlgo::BILINEAR, 0, 5)->Width(), 0);
  EXPECT_EQ(src->Resize(EImageResizeAlgo(2), 3, 3), nullptr);
}

TEST(ImageTransform, Rotate) {
  auto src = Numbered(6, 4);
  EXPECT_TRUE(Identical(*src->Rotate(EImageRotateAlgo::NEAREST_NEIGHBOUR, 0, false), *src));
  EXPECT_TRUE(Identical(*src->Rotate(EImageRotateAlgo::NEAREST_NEIGHBOUR, 0, true), *src));
  // Bilinear output is opaque even at angle 0, so Equals is used here instead of Identical; the
  // source alpha at x = 3 was 103.
  auto bl = src->Rotate(EImageRotateAlgo::BILINEAR, 0, false);
  EXPECT_TRUE(bl->Equals(*src));
  EXPECT_EQ(bl->GetAlpha(3, 2), 255);
  // A quarter turn of a wide picture, not expanded, leaves unreached corners black.
  auto q = src->Rotate(EImageRotateAlgo::NEAREST_NEIGHBOUR, float(M_PI / 2), false);
  EXPECT_EQ(q->Row(0)[0], (TColorBGRA{0, 0, 0, 255}));
  // Expanded, the canvas turns with it and every source pixel lands once.
  auto e = src->Rotate(EImageRotateAlgo::NEAREST_NEIGHBOUR, float(M_PI / 2), true);
  EXPECT_EQ(e->Width(), 4);
  EXPECT_EQ(e->Height(), 6);
  // Comparing collections of packed pixels leaves the direction of the turn open. A multiset also
  // counts repeats, so a pixel written twice in place of a lost one is noticed.
  std::multiset<uint32_t> before, after;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) before.insert(src->Row(y)[x].ToColor() | uint32_t(src->Row(y)[x].A) << 24);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) after.insert(e->Row(y)[x].ToColor() | uint32_t(e->Row(y)[x].A) << 24);
  EXPECT_EQ(before, after);
  auto eb = src->Rotate(EImageRotateAlgo::BILINEAR, float(M_PI / 2), true);
  EXPECT_EQ(eb->Width(), 4);
  EXPECT_EQ(src->Rotate(EImageRotateAlgo(5), 1, true), nullptr);
}

TEST(ImageTransform, DownsampleAndMirror) {
  auto src = Numbered(5, 5);
  // 5 / 2 = 2 whole blocks fit each way, so the fifth row and column are dropped.
  auto d = src->Downsample(2);
  ASSERT_EQ(d->Width(), 2);
  ASSERT_EQ(d->Height(), 2);
  // Block (2..3, 0..1): B = mean(2,3,2,3) = 2.5 -> 2, G = mean(0,0,1,1) = 0.5 -> 0.
  EXPECT_EQ(d->Row(0)[1], (TColorBGRA{2, 0, 40, 255}));
  EXPECT_EQ(RaisedBy([&] { src->Downsample(0); }), "TTavikImage.Downsample: Scale(0) must be 1 or more");
  // A marked point outside the picture has no effect.
  EXPECT_TRUE(Identical(*src->Downsample(2, {{100, 100}}), *d));
  auto ig = src->Downsample(2, {{3, 1}});
  // One of four marked: it counts as the integer mean of the other three.
  const int sum = 2 + 3 + 2;  // B of (2,0), (3,0), (2,1)
  // sum is 7 and sum / 3 is 2, so the block gives (7 + 2) * 0.25 = 2.25, rounded to 2.
  EXPECT_EQ(ig->Row(0)[1].B, uint8_t(std::nearbyint((sum + sum / 3) * 0.25)));
  EXPECT_EQ(src->Downsample(2, {{0, 0}})->Row(0)[0], src->Row(0)[0]);  // marked top-left is copied whole

  auto m = Numbered(3, 2);
  auto line = m->Mirror(EImageMirrorStyle::LINE);
  ASSERT_EQ(line->Width(), 2);
  ASSERT_EQ(line->Height(), 3);
  // LINE swaps the axes: a 3x2 picture becomes 2x3 and (x, y) moves to (y, x).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(line->Row(x)[y], m->Row(y)[x]);
  EXPECT_EQ(m->Mirror(EImageMirrorStyle::WIDTH)->Row(1)[0], m->Row(1)[2]);
  EXPECT_EQ(m->Mirror(EImageMirrorStyle::HEIGHT)->Row(0)[2], m->Row(1)[2]);
  EXPECT_EQ(m->Mirror(EImageMirrorStyle(3)), nullptr);
}

TEST(HeatMap, ColourMaps) {
  uint8_t r, g, b;
  ColorMapToRGB(4, 0.5f, r, g, b);
  EXPECT_EQ(r, 127);  // 50 * 2.55 lies just below 127.5
  ColorMapToRGB(0, 0, r, g, b);
  EXPECT_GT(b, r);
  ColorMapToRGB(0, 1, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  // Map 120 behaves like HSL hue 120 with the value as lightness: pure green at 0.5, white at 1.
  ColorMapToRGB(120, 0.5f, r, g, b);
  EXPECT_EQ((TColorRGB{r, g, b}), (TColorRGB{0, 255, 0}));
  ColorMapToRGB(120, 1, r, g, b);
  EXPECT_EQ((TColorRGB{r, g, b}), (TColorRGB{255, 255, 255}));
  // These values also serve the matrix check below, so r, g and b must not change in between.
  ColorMapToRGB(0, 0, r, g, b);
  EXPECT_EQ((TColorRGB{HeatColorTable[0].R, HeatColorTable[0].G, HeatColorTable[0].B}), (TColorRGB{r, g, b}));

  TTavikImage img;
  // A constant matrix has no range to scale by; its pixels take the colour for 0.
  img.FromMatrix(TSingleMatrix{{3, 3}, {3, 3}});
  EXPECT_EQ(img.GetPixel(1, 1), TColorRGB({r, g, b}).ToColor());
  img.FromMatrix(TSingleMatrix{});
  EXPECT_EQ(img.Width(), 0);
  // Integer matrices are taken as colours directly, with no heat map, and stored opaque.
  img.FromMatrix(TIntegerMatrix{{0x010203, 0x0000FF}});
  EXPECT_EQ(img.Row(0)[0], (TColorBGRA{1, 2, 3, 255}));
}

TEST(RandomSets, PointsStayInTheirWindows) {
  SetRandSeed(7);
  // The far edges are excluded: a box ending at 9 yields at most 8. A box of a single point still
  // yields that point.
  for (const TPoint& p : RandomTPA(200, {0, 0, 9, 9})) {
    EXPECT_GE(p.X, 0);
    EXPECT_LE(p.X, 8);
    EXPECT_LE(p.Y, 8);
  }
  for (const TPoint& p : RandomTPA(10, {4, 4, 4, 4})) EXPECT_EQ(p, (TPoint{4, 4}));
  const TPointArray c = RandomCenterTPA(100, {0, 0, 99, 99});
  ASSERT_EQ(c.size(), 100u);
  // Points spread out from the middle as the index grows: k = 0 may be 2 away from 50, k = 99 up
  // to 49 + 2 = 51.
  for (size_t k = 0; k < c.size(); ++k) EXPECT_LE(std::abs(c[k].X - 50), int(k) / 2 + 2) << k;
  EXPECT_TRUE(RandomCenterTPA(0, {0, 0, 9, 9}).empty());
}

TEST(RandomSets, ShapesGrid) {
  for (int i = 0; i < STOCK_SHAPE_COUNT; ++i) {
    auto s = StockShape(i);
    EXPECT_GE(s->Width(), 44);
    EXPECT_LE(s->Width(), 182);
    EXPECT_GE(s->Height(), 58);
    EXPECT_LE(s->Height(), 136);
    // Shapes have a transparent corner but contain some fully opaque pixels.
    EXPECT_EQ(s->GetAlpha(0, 0), 0);
    EXPECT_FALSE(s->FindAlpha(255).empty());
  }
  SetRandSeed(3);
  auto one = RandomShapes(0, 5, 0, 0);
  // Unscaled and unturned: the canvas is 5 cells of the one shape plus 1.
  EXPECT_EQ((one->Width() - 1) % 5, 0);
  const int cellW = (one->Width() - 1) / 5;
  bool known = false;
  // The shape is picked at random, so the cell size is matched against each stock shape in turn.
  for (int i = 0; i < STOCK_SHAPE_COUNT; ++i) {
    auto s = StockShape(i);
    known |= s->Width() == cellW && s->Height() == one->Height() - 1;
  }
  EXPECT_TRUE(known);
  auto grid = RandomShapes(10, 5);
  EXPECT_EQ((grid->Height() - 1) % 3, 0);  // three rows of cells, the last empty
  const int cellH = (grid->Height() - 1) / 3;
  // The extra canvas pixel shifts this by one: the third row of cells starts at y = 2 * cellH + 1.
  TBox lastRow{0, 2 * cellH + 1, grid->Width() - 1, grid->Height() - 1};
  for (TColor c : grid->GetColors(lastRow)) ASSERT_EQ(c, 0);
}

}  // namespace
