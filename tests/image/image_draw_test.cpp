/*
 * Draws shapes on small images and checks which pixels changed. Two helpers turn an image into
 * something comparable, either a set of points or rows of text, and both count a pixel as drawn
 * when it differs from the image's DefaultPixel. The tests therefore mostly draw in white and call
 * Clear between shapes, since leftovers of one shape would count towards the next. Where blending
 * or automatic colours matter, pixels are read directly instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

#include "image/colormath.h"
#include "image/image.h"
#include "image/image_utils.h"

namespace {

// Must differ from opaque black, or the helpers below would see nothing drawn.
constexpr TColor WHITE = 0xFFFFFF;

// The set of points whose pixel differs from DefaultPixel (opaque black).
std::set<std::pair<int, int>> Drawn(const TTavikImage& img) {
  // Points are (x, y), x first. A set makes the comparison independent of the order in which a
  // shape visits its pixels.
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (!(img.Row(y)[x] == img.DefaultPixel)) s.insert({x, y});
  return s;
}

// Renders the image as rows of '#' (drawn) and '.' for exact fixtures.
std::vector<std::string> Picture(const TTavikImage& img) {
  // The top row comes first, so Picture(img)[y][x] is the pixel (x, y).
  std::vector<std::string> rows;
  for (int y = 0; y < img.Height(); ++y) {
    std::string r;
    for (int x = 0; x < img.Width(); ++x) r += img.Row(y)[x] == img.DefaultPixel ? '.' : '#';
    rows.push_back(r);
  }
  return rows;
}

TEST(ImageDraw, LinesAndDashes) {
  TTavikImage img(12, 3);
  img.DrawColor = WHITE;
  img.DrawLine({0, 0}, {2, 1});
  EXPECT_EQ(Drawn(img), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}}));
  img.Clear();
  // A line whose ends coincide is still one pixel.
  img.DrawLine({5, 2}, {5, 2});
  EXPECT_EQ(Drawn(img).size(), 1u);
  img.Clear();
  // The start is drawn, then three pixels on and two off repeat: 1 to 3 on, 4 and 5 off, 6 to 8
  // on, 9 off. Pixel 10 would fall into the gap but is drawn as the line's end; pixel 11 lies past
  // the line.
  img.DrawLineGap({0, 0}, {10, 0}, 2);
  EXPECT_EQ(Picture(img)[0], "####..###.#.");
  img.Clear();
  img.DrawLineGap({0, 0}, {10, 0}, 0);
  EXPECT_EQ(Picture(img)[0], "###########.");
  img.Clear();
  img.DrawLine({-5, 1}, {20, 1});  // both ends outside
  EXPECT_EQ(Picture(img)[1], "############");
}

// Shapes reaching far past a small image draw what lies inside it, as fast as
// their visible part, and the same pixels as a shape that just reaches past
// the image.
TEST(ImageDraw, FarCoordinatesAndHugeRadii) {
  // 2 * Far still fits into 32 bits, but the span from -Max to Max does not, nor does a centre of
  // 5 plus a radius of Max.
  constexpr int32_t Far = 1000000000, Max = INT32_MAX;
  using TDraw = std::function<void(TTavikImage&)>;
  // Each pair must give the same picture; an empty Plain means nothing may show. The cross centred
  // on (Far, Far - 3) has one arm along y = x - 3, which enters the image at (3, 0) and leaves at
  // (9, 6). The circle centred on y = 5 - Max has its lowest point at y = 5 and is so flat across
  // ten pixels that it equals a straight line. The filled circle reaches the image because its
  // centre is about 1.41 * Far away, less than Max.
  const struct {
    const char* Name;
    TDraw Hostile, Plain;
  } cases[] = {
      {"line", [](TTavikImage& i) { i.DrawLine({-Far, 5}, {Far, 5}); }, [](TTavikImage& i) { i.DrawLine({-1, 5}, {10, 5}); }},
      {"diagonal", [](TTavikImage& i) { i.DrawLine({-Far, -Far}, {Far, Far}); },
       [](TTavikImage& i) { i.DrawLine({0, 0}, {9, 9}); }},
      {"cross", [](TTavikImage& i) { i.DrawCross({4, 6}, Max); }, [](TTavikImage& i) { i.DrawCross({4, 6}, 40); }},
      {"cross far away", [](TTavikImage& i) { i.DrawCross({Far, Far - 3}, Max); },
       [](TTavikImage& i) { i.DrawLine({3, 0}, {9, 6}); }},
      {"crosshairs", [](TTavikImage& i) { i.DrawCrosshairs({3, 7}, Max); },
       [](TTavikImage& i) { i.DrawCrosshairs({3, 7}, 30); }},
      {"circle around the image", [](TTavikImage& i) { i.DrawCircle({5, 5}, Max); }, [](TTavikImage&) {}},
      {"circle through the image", [](TTavikImage& i) { i.DrawCircle({5, 5 - Max}, Max); },
       [](TTavikImage& i) { i.DrawLine({0, 5}, {9, 5}); }},
      {"filled circle", [](TTavikImage& i) { i.DrawCircleFilled({-Far, -Far}, Max); },
       [](TTavikImage& i) { i.DrawBoxFilled({0, 0, 9, 9}); }},
      {"inverted circle", [](TTavikImage& i) { i.DrawCircleInverted({Max, Max}, Max); },
       [](TTavikImage& i) { i.DrawCircleInverted({Max, Max}, 5); }},
      {"polygon", [](TTavikImage& i) { i.DrawPolygon({{-Max, -Max}, {Max, -Max}, {Max, Max}, {-Max, Max}}); },
       [](TTavikImage&) {}},
      {"polygon edge", [](TTavikImage& i) { i.DrawPolygon({{-Max, 5}, {Max, 5}, {0, Max}}); },
       [](TTavikImage& i) { i.DrawLine({0, 5}, {9, 5}); }},
      {"filled polygon", [](TTavikImage& i) { i.DrawPolygonFilled({{-Max, -Max}, {Max, -Max}, {Max, Max}, {-Max, Max}}); },
       [](TTavikImage& i) { i.DrawBoxFilled({0, 0, 9, 9}); }},
      {"anti-aliased line", [](TTavikImage& i) { i.DrawLineAA({-Far, 5}, {Far, 5}, 1); },
       [](TTavikImage& i) { i.DrawLineAA({-30, 5}, {40, 5}, 1); }},
      {"colour wheel", [](TTavikImage& i) { i.DrawHSLCircle({-Far, 5}, Max); },
       [](TTavikImage& i) { i.DrawBoxFilled({0, 0, 9, 9}); }},
  };
  for (const auto& c : cases) {
    TTavikImage hostile(10, 10), plain(10, 10);
    hostile.DrawColor = plain.DrawColor = WHITE;
    c.Hostile(hostile);
    c.Plain(plain);
    // Only drawn or not drawn is compared, which is why the colour wheel can be held against a
    // white box.
    EXPECT_EQ(Picture(hostile), Picture(plain)) << c.Name;
  }
  // A radius the anti-aliased walk cannot step is refused.
  TTavikImage ring(10, 10);
  // ADD_FAILURE records the failure without throwing, so a missing exception is not mistaken for a
  // caught one. The message names the ellipse and two equal radii, because the circle is drawn as
  // one.
  try {
    ring.DrawCircleAA({5, 5}, Max, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "DrawEllipseAA: Invalid size (radii 2147483647, 2147483647; at most 16777216)");
  }
  // The dashes keep their phase where the walk enters the image.
  TTavikImage dashed(10, 1);
  dashed.DrawColor = WHITE;
  // Pixel x is step x + Far of the walk. For x = 0, (Far - 1) % 5 is 4, a gap; x = 1 to 3 give 0
  // to 2 and are drawn, so the row reads ".###..###.".
  dashed.DrawLineGap({-Far, 0}, {Far, 0}, 2);
  std::string expected;
  for (int64_t x = 0; x < 10; ++x) expected += (x + Far - 1) % 5 <= 2 ? '#' : '.';
  EXPECT_EQ(Picture(dashed)[0], expected);
}

TEST(ImageDraw, AutomaticColourAndAlpha) {
  TTavikImage img(10, 3);
  img.DrawLine({0, 0}, {1, 0});
  EXPECT_EQ(img.GetPixel(0, 0), DistinctColors[0]);
  // With no colour set, each element of an array takes the next entry of DistinctColors, while a
  // single shape takes the first.
  img.DrawBoxArray({{0, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}}, true);
  EXPECT_EQ(img.GetPixels({{0, 1}, {1, 1}, {2, 1}}), (TColorArray{DistinctColors[0], DistinctColors[1], DistinctColors[2]}));
  // Automatic colours are chosen per call and not stored, so DrawColor keeps its -1.
  EXPECT_EQ(img.DrawColor, -1);

  img.DrawColor = 0x0000FF;
  img.DrawAlpha = 128;
  // A pixel with alpha 0 has nothing to blend with: it takes the draw colour and DrawAlpha as they
  // are. The opaque black neighbour is blended to 255 * 128 / 255 = 128 in red and stays opaque.
  img.SetAlpha(5, 2, 0);
  img.DrawTPA({{5, 2}, {6, 2}});
  EXPECT_EQ(img.Row(2)[5], (TColorBGRA{0, 0, 255, 128}));
  EXPECT_EQ(img.Row(2)[6], (TColorBGRA{0, 0, 128, 255}));
}

TEST(ImageDraw, Boxes) {
  TTavikImage img(8, 6);
  img.DrawColor = WHITE;
  // Both corners belong to the box, so 1 to 5 is five pixels wide and 1 to 4 is four high.
  img.DrawBox({1, 1, 5, 4});
  EXPECT_EQ(Picture(img), (std::vector<std::string>{"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
  img.Clear();
  img.DrawAlpha = 200;  // blended: each outline pixel drawn once keeps one blend step
  // Top and bottom edge are the same row here. Drawing it twice would blend 200 up to about 243.
  img.DrawBox({2, 2, 6, 2});
  for (int x = 2; x <= 6; ++x) EXPECT_EQ(img.Row(2)[x].R, 200);
  img.DrawAlpha = 255;
  img.Clear();
  img.DrawBoxFilled({5, 0, 5, 10});
  EXPECT_EQ(Drawn(img).size(), 6u);
  img.Clear();
  img.DrawBoxFilled({-10, -10, -5, -5});
  img.DrawBoxFilled({3, 3, 2, 4});  // inverted
  EXPECT_TRUE(Drawn(img).empty());
  // The box covers the whole image, so nothing is left outside it to draw.
  img.DrawBoxInverted({0, 0, 7, 5});
  EXPECT_TRUE(Drawn(img).empty());
  img.DrawBoxInverted({1, 1, 6, 4});
  EXPECT_EQ(Picture(img), (std::vector<std::string>{"########", "#......#", "#......#", "#......#", "#......#", "########"}));
}

TEST(ImageDraw, Circles) {
  TTavikImage img(7, 7);
  img.DrawColor = WHITE;
  // The corners of the block lie 1.41 from the centre: a filled circle may include pixels slightly
  // beyond its radius.
  img.DrawCircleFilled({3, 3}, 1);
  EXPECT_EQ(Picture(img), (std::vector<std::string>{".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}));
  img.Clear();
  img.DrawCircleFilled({3, 3}, 2);
  EXPECT_EQ(Picture(img), (std::vector<std::string>{".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}));
  img.Clear();
  // The outline follows the outer edge of the filled circle of the same radius.
  img.DrawCircle({3, 3}, 2);
  EXPECT_EQ(Picture(img), (std::vector<std::string>{".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}));
  img.Clear();
  img.DrawCircle({3, 3}, 0);
  img.DrawCircleFilled({-100, 3}, 10);
  EXPECT_TRUE(Drawn(img).empty());
  img.DrawCircleInverted({3, 3}, 3);
  // The pixels at distance exactly 3 stay untouched; the corners are drawn.
  EXPECT_EQ(img.GetPixel(0, 3), 0);
  EXPECT_EQ(img.GetPixel(3, 6), 0);
  EXPECT_EQ(img.GetPixel(0, 0), WHITE);
  EXPECT_EQ(img.GetPixel(3, 3), 0);

  TTavikImage edge(20, 100);
  edge.DrawColor = WHITE;
  edge.DrawCircleFilled({-3, 50}, 10);
  // 121 is 11 squared, one pixel more than the radius, which allows for rounding. A circle shifted
  // or squeezed by clipping at the left edge would break the bound.
  for (const auto& [x, y] : Drawn(edge)) EXPECT_LE((x + 3) * (x + 3) + (y - 50) * (y - 50), 121);
  // Without this the loop above would also pass on an empty image.
  EXPECT_FALSE(Drawn(edge).empty());
}

TEST(ImageDraw, PolygonsAndCrosses) {
  TTavikImage img(7, 6);
  img.DrawColor = WHITE;
  // Two points enclose no area, and not even the line between them is drawn.
  img.DrawPolygon({{0, 0}, {5, 0}});
  EXPECT_TRUE(Drawn(img).empty());
  img.DrawPolygonFilled({{1, 1}, {5, 1}, {5, 4}, {1, 4}});
  // Half-open in Y: the bottom edge's row is not filled.
  EXPECT_EQ(Picture(img), (std::vector<std::string>{".......", ".#####.", ".#####.", ".#####.", ".......", "......."}));
  img.Clear();
  // Unlike the fill, the outline includes the bottom edge's row.
  img.DrawPolygon({{1, 1}, {5, 1}, {5, 4}, {1, 4}});
  EXPECT_EQ(Picture(img), (std::vector<std::string>{".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
  img.Clear();
  img.DrawPolygonInverted({{1, 1}, {5, 1}, {5, 4}, {1, 4}});
  EXPECT_EQ(img.GetPixel(0, 0), WHITE);
  EXPECT_EQ(img.GetPixel(2, 2), 0);
  img.Clear();
  img.DrawCross({3, 3}, 2);  // d = Round(1.414) = 1
  EXPECT_EQ(Drawn(img), (std::set<std::pair<int, int>>{{2, 2}, {3, 3}, {4, 4}, {4, 2}, {2, 4}}));
  img.Clear();
  // Radius 0 still leaves a visible mark of five pixels.
  img.DrawCrosshairs({3, 3}, 0);
  EXPECT_EQ(Drawn(img).size(), 5u);
}

TEST(ImageDraw, QuadsAndCircleRecords) {
  TTavikImage img(7, 7);
  img.DrawColor = WHITE;
  const TQuad diamond{{3, 1}, {5, 3}, {3, 5}, {1, 3}};
  // The fill is half-open in Y as for polygons, so the lowest corner (3, 5) is missing.
  img.DrawQuadFilled(diamond);
  EXPECT_EQ(Picture(img), (std::vector<std::string>{".......", "...#...", "..###..", ".#####.", "..###..", ".......", "......."}));
  img.Clear();
  img.DrawQuadInverted(diamond);
  for (const auto& [x, y] : Drawn(img)) EXPECT_FALSE(diamond.Contains({x, y}));
  EXPECT_EQ(img.GetPixel(0, 0), WHITE);
  img.Clear();
  // With false the quad is outlined, so its corner is drawn and its middle is not.
  img.DrawQuadArray({diamond}, false);
  EXPECT_EQ(img.GetPixel(3, 1), WHITE);
  EXPECT_EQ(img.GetPixel(3, 3), 0);
  img.Clear();
  img.DrawColor = -1;
  img.DrawCircleFilled(TCircle{3, 3, 1});
  EXPECT_EQ(img.GetPixel(2, 2), DistinctColors[0]);
}

TEST(ImageDraw, DrawImageRules) {
  TTavikImage src(3, 3);
  src.Fill(0x00FF00);
  src.SetAlpha(1, 1, 0);
  src.SetAlpha(2, 2, 7);
  TTavikImage dst(4, 4);
  // Only the source pixel (2, 2) lands inside, at (0, 0). Its alpha of 7 is not 0, so it is copied
  // in full.
  dst.DrawImage(src, {-2, -2});
  EXPECT_EQ(Drawn(dst), (std::set<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(dst.GetAlpha(0, 0), 255);  // source alpha only decides whether a pixel is copied
  dst.Clear();
  dst.DrawImage(src, {1, 1});
  EXPECT_EQ(dst.GetPixel(2, 2), 0);  // A = 0 skipped
  EXPECT_EQ(dst.GetPixel(3, 3), 0x00FF00);
  dst.Clear();
  dst.DrawAlpha = 128;
  dst.DrawImage(src, {0, 0});
  EXPECT_EQ(dst.Row(0)[0], (TColorBGRA{0, 128, 0, 255}));
}

TEST(ImageDraw, ColourWheelAndAntialiased) {
  TTavikImage img(101, 101);
  img.DrawHSLCircle({50, 50}, 50);
  EXPECT_EQ(img.GetPixel(0, 50), 0);     // distance 50: not coloured
  EXPECT_EQ(ColorToHSL(img.GetPixel(60, 50)).H, 0);
  // Hue grows clockwise on screen, as y points down: 90 lies below the centre. Colours rounded to
  // bytes do not give the hue back exactly, hence the tolerance.
  EXPECT_NEAR(ColorToHSL(img.GetPixel(50, 60)).H, 90, 2);

  TTavikImage aa(40, 40);
  aa.DrawColor = WHITE;
  aa.DrawEllipseAA({20, 20}, 0, 10);
  EXPECT_TRUE(Drawn(aa).empty());
  aa.DrawCircleAA({20, 20}, 10);
  const auto ring = Drawn(aa);
  EXPECT_FALSE(ring.empty());
  // Smoothing spreads the ring over several pixels, so a band of 2.5 on either side of the radius
  // is accepted.
  for (const auto& [x, y] : ring) {
    const double d = std::hypot(x - 20, y - 20);
    EXPECT_GT(d, 7.5);
    EXPECT_LT(d, 12.5);
  }
  TTavikImage neg(40, 40);
  neg.DrawColor = WHITE;
  // The sign of the radius is ignored.
  neg.DrawCircleAA({20, 20}, -10);
  EXPECT_EQ(Drawn(neg), ring);
  aa.Clear();
  aa.DrawLineAA({2, 2}, {30, 10}, 2);
  EXPECT_NE(aa.GetPixel(2, 2), 0);
  EXPECT_NE(aa.GetPixel(30, 10), 0);
  aa.DrawLineAA({-50, -50}, {100, 100}, 3);  // clipped, nothing written outside
}

}  // namespace
