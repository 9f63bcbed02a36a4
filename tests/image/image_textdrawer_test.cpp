/*
 * Tests text measuring and drawing through the image's font methods, and the font loader behind
 * them. Tests that need real glyphs are skipped when the expected family is missing. Pixel checks
 * avoid exact glyph shapes, which depend on the font: they look at bounds, permitted colours and
 * rough positions instead. Each image has its own font settings, so the family is set on it before
 * measuring or drawing.
 */
#include "image/image_textdrawer.h"

#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include <algorithm>
#include <filesystem>

#include "image/image_utils.h"

namespace {

const char* FAMILY = "DejaVu Sans";

// Looks for an exact, case-sensitive match in the loaded font list.
bool HaveFamily() {
  const TStringArray names = TTavikImage::Fonts();
  return std::find(names.begin(), names.end(), FAMILY) != names.end();
}

TEST(TextDrawer, UnknownFontRaises) {
  TTavikImage img(10, 10);
  EXPECT_EQ(RaisedBy([&] { img.DrawText("a", {0, 0}); }), "Font \"\" not found");
  // Setting an unknown name does not raise; the font is looked up only when text is measured or
  // drawn.
  img.SetFontName("No Such Family");
  EXPECT_EQ(RaisedBy([&] { img.TextWidth("a"); }), "Font \"No Such Family\" not found");
  TTavikTextDrawerBase base;
  base.FontName = FAMILY;
  // The base drawer has no pixels: the first pixel operation it reaches raises.
  if (HaveFamily()) {
    EXPECT_EQ(RaisedBy([&] { base.DrawText("a", TPoint{0, 0}, 0); }), "GetClipRect");
  }
}

TEST(TextDrawer, FontListAndCache) {
  if (!HaveFamily()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const TStringArray names = TTavikImage::Fonts();
  // A set drops repeats, so equal sizes mean that no family is listed twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  TTavikFreeTypeFontLoader& loader = FontLoader();
  TFreeTypeFont* a = loader.GetFont(FAMILY, false, false, false, 20);
  // The same request must return the same pointer, while a different size or style flag must
  // select another font.
  EXPECT_EQ(loader.GetFont(FAMILY, false, false, false, 20), a);
  EXPECT_NE(loader.GetFont(FAMILY, false, false, false, 21), a);
  EXPECT_NE(loader.GetFont(FAMILY, true, false, false, 20), a);
  EXPECT_NE(loader.GetFont(FAMILY, false, true, true, 20), nullptr);
  // A folder without fonts makes LoadFonts return false, and the families already loaded must
  // remain listed.
  const auto empty = std::filesystem::temp_directory_path() / "tavik_no_fonts_here";
  std::filesystem::create_directories(empty);
  EXPECT_FALSE(TTavikImage::LoadFonts(empty.string()));
  EXPECT_EQ(TTavikImage::Fonts(), names);
  std::filesystem::remove_all(empty);
}

TEST(TextDrawer, Measuring) {
  if (!HaveFamily()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TTavikImage img(10, 10);
  img.SetFontName(FAMILY);
  EXPECT_EQ(img.TextHeight(""), 0);
  const int line = img.TextHeight("a");
  EXPECT_GT(line, 15);
  // Height depends on the line, not the glyphs: the descender in g adds nothing.
  EXPECT_EQ(img.TextHeight("Ag"), line);
  // Rounding happens once, on the total. For a line height of 23.3, two lines give 46.6 and so 47,
  // whereas rounding each line first would give 46.
  EXPECT_EQ(img.TextHeight("a\nb"), int(std::nearbyint(2 * FontLoader().GetFont(FAMILY, false, false, false, 20)->LineHeight())));
  EXPECT_GT(img.TextWidth("WWW"), img.TextWidth("iii"));
  EXPECT_EQ(img.TextSize("ab"), (TPoint{img.TextWidth("ab"), line}));
}

TEST(TextDrawer, DrawsInsideTheImageOnly) {
  if (!HaveFamily()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // The picture lies over a larger buffer: any write outside it would show.
  std::vector<TColorBGRA> buffer(40 * 30, TColorBGRA{0, 0, 0, 255});
  TTavikImage img;
  // The picture is rows 5 to 24 of a 40x30 buffer, leaving five guard rows, or 200 pixels, on
  // either side.
  img.SetExternalData(buffer.data() + 40 * 5, 40, 20);
  img.SetFontName(FAMILY);
  img.DrawColor = 0xFFFFFF;
  // The first text overlaps the top left corner and the second runs towards the right and bottom
  // edges, so clipping is tried in both directions.
  img.DrawText("Wy", {-5, -8});
  img.DrawText("Wy", {30, 10});
  for (int i = 0; i < 40 * 5; ++i) ASSERT_EQ(buffer[i], (TColorBGRA{0, 0, 0, 255}));
  for (int i = 40 * 25; i < 40 * 30; ++i) ASSERT_EQ(buffer[i], (TColorBGRA{0, 0, 0, 255}));
  const TTavikTextDrawer& d = img.TextDrawer();
  ASSERT_TRUE(d.DrawnAny);
  // A write past the right edge would land in the next row, where the guard rows may not show it,
  // so the drawn bounds are checked too.
  EXPECT_GE(d.DrawnBounds.X1, 0);
  EXPECT_LE(d.DrawnBounds.X2, 39);
  EXPECT_LE(d.DrawnBounds.Y2, 19);
  // Without antialiasing every written pixel is the text colour.
  for (int i = 40 * 5; i < 40 * 25; ++i)
    EXPECT_TRUE(buffer[i] == (TColorBGRA{0, 0, 0, 255}) || buffer[i] == (TColorBGRA{255, 255, 255, 255}));
}

TEST(TextDrawer, AntialiasingBlendsAndNegativeColourIsAutomatic) {
  if (!HaveFamily()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TTavikImage img(60, 30);
  img.SetFontName(FAMILY);
  img.SetFontAntialiasing(true);
  img.DrawColor = -2;
  img.DrawText("Oo", {2, 2});
  // The background is black, so an R strictly between 0 and 255 can only come from a blended glyph
  // edge, while pure red comes from a fully covered pixel.
  bool partial = false, full = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const TColorBGRA p = img.Row(y)[x];
      if (p.R == 255 && p.G == 0 && p.B == 0) full = true;
      else if (p.R > 0 && p.R < 255) partial = true;
      EXPECT_EQ(p.G, 0);  // DistinctColors[0] is pure red
    }
  EXPECT_TRUE(full);
  EXPECT_TRUE(partial);
}

TEST(TextDrawer, LinesAndBoxAlignment) {
  if (!HaveFamily()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TTavikImage probe(1, 1);
  probe.SetFontName(FAMILY);
  const int h = probe.TextHeight("Tavik");
  // With lines h + 1 apart, the third would start at y = 2 * (h + 1), which equals the image
  // height and so lies just outside.
  TTavikImage img(200, 2 * (h + 1) - 1);
  img.SetFontName(FAMILY);
  img.DrawColor = 0xFFFFFF;
  // Each line is drawn only while its top lies inside the image.
  img.DrawTextLines({"|||", "|||", "|||"}, {0, 0});
  img.DrawText("Left", TBox{0, 0, 199, img.Height() - 1}, EImageTextAlign::RIGHT | EImageTextAlign::BOTTOM);
  // The bars start at x = 0, so a lit pixel beyond 180 shows that the text was aligned to the
  // right of the box.
  int rightmost = 0;
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < 200; ++x)
      if (img.GetPixel(x, y) != 0) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, 180);
}

}  // namespace
