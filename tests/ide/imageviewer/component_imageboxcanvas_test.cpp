#include "ide/imageviewer/component_imageboxcanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "image/image_heatmap.h"

namespace {

constexpr TColor Ink = 0x3366CC;
const ECanvasPixelFormat Layouts[] = {ECanvasPixelFormat::BGR, ECanvasPixelFormat::BGRA, ECanvasPixelFormat::ARGB};

// A canvas of W × H over the image rectangle at (Left, Top), cleared to 0.
void Begin(TTavikImageBoxCanvas& Canvas, int32_t W, int32_t H, int32_t Left = 0, int32_t Top = 0) {
  Canvas.BeginUpdate({Left, Top, Left + W, Top + H}, W, H);
  QImage& bitmap = Canvas.Bitmap();
  std::memset(bitmap.bits(), 0, size_t(bitmap.sizeInBytes()));
}

// '#' for Ink, '.' for 0, '?' for anything else.
std::vector<std::string> Picture(const TTavikImageBoxCanvas& Canvas) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < Canvas.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < Canvas.Width(); ++x) {
      const TColor c = Canvas.PixelAt(x, y);
      row += c == Ink ? '#' : c == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

struct TFixture {
  const char* Name;
  int32_t W, H;
  std::function<void(TTavikImageBoxCanvas&)> Draw;
  std::vector<std::string> Expected;
};

TEST(ImageBoxCanvas, PrimitivesArePixelExactInEveryLayout) {
  const TFixture fixtures[] = {
      {"line, halves to even", 7, 4, [](auto& c) { c.DrawLine({0, 0}, {6, 3}, Ink); },
       {"##.....", "..#....", "...###.", "......#"}},
      {"short line", 3, 2, [](auto& c) { c.DrawLine({0, 0}, {2, 1}, Ink); }, {"##.", "..#"}},
      {"gap line", 21, 1, [](auto& c) { c.DrawLineGap({0, 0}, {20, 0}, 3, Ink); }, {"#####...####...####.#"}},
      {"cross 5", 7, 7, [](auto& c) { c.DrawCross({3, 3}, 5, Ink); },
       {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}},
      {"cross 1", 3, 3, [](auto& c) { c.DrawCross({1, 1}, 1, Ink); }, {"...", ".#.", "..."}},
      {"2x2 box", 4, 4, [](auto& c) { c.DrawBox({1, 1, 2, 2}, Ink); }, {"....", ".##.", ".##.", "...."}},
      {"thin and reversed boxes", 4, 4,
       [](auto& c) {
         c.DrawBox({1, 0, 1, 3}, Ink);
         c.DrawBox({3, 3, 0, 0}, Ink);
         c.DrawBoxFilled({0, 2, 3, 2}, Ink);
       },
       {"....", "....", "....", "...."}},
      {"box clamped to the area", 4, 4, [](auto& c) { c.DrawBox({-2, 1, 2, 5}, Ink); },
       {"....", "###.", "#.#.", "###."}},
      {"filled box", 4, 3, [](auto& c) { c.DrawBoxFilled({1, 0, 5, 1}, Ink); }, {".###", ".###", "...."}},
      {"circle", 7, 7, [](auto& c) { c.DrawCircle({3, 3}, 2, Ink); },
       {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
      {"filled circle", 7, 7, [](auto& c) { c.DrawCircleFilled({3, 3}, 2, Ink); },
       {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
      {"filled circle partly left", 4, 7,
       [](auto& c) {
         c.DrawCircleFilled({0, 3}, 2, Ink);
         c.DrawCircleFilled({-5, 3}, 2, Ink);
       },
       {"....", "##..", "###.", "###.", "###.", "##..", "...."}},
      {"filled triangle", 6, 5, [](auto& c) { c.DrawPolyFilled({{0, 0}, {4, 0}, {0, 4}}, Ink); },
       {"#####.", "####..", "###...", "##....", "......"}},
      {"filled crossing at a half", 7, 2, [](auto& c) { c.DrawPolyFilled({{0, 0}, {5, 0}, {0, 2}}, Ink); },
       {"######.", "###...."}},
      {"empty and one-point polygons", 3, 3,
       [](auto& c) {
         c.DrawPolyFilled({}, Ink);
         c.DrawPolyFilled({{1, 1}}, Ink);
         c.DrawPoly({{1, 1}}, true, Ink);
       },
       {"...", "...", "..."}},
      {"open and closed outlines", 4, 4,
       [](auto& c) {
         c.DrawPoly({{0, 0}, {3, 0}, {3, 3}}, false, Ink);
         c.DrawQuad({{0, 3}, {1, 3}, {1, 3}, {0, 3}}, Ink);
       },
       {"####", "...#", "...#", "##.#"}},
      {"points outside are skipped", 3, 2, [](auto& c) { c.DrawPoints({{-1, 0}, {2, 1}, {3, 1}, {0, 2}}, Ink); },
       {"...", "..#"}},
  };
  for (const TFixture& f : fixtures)
    for (ECanvasPixelFormat layout : Layouts) {
      TTavikImageBoxCanvas canvas(layout);
      Begin(canvas, f.W, f.H);
      f.Draw(canvas);
      EXPECT_EQ(Picture(canvas), f.Expected) << f.Name << " in layout " << int(layout);
    }
}

TEST(ImageBoxCanvas, CoordinatesAreImagePixels) {
  TTavikImageBoxCanvas canvas;
  Begin(canvas, 3, 2, 10, 20);
  canvas.DrawPoint({10, 20}, Ink);
  canvas.DrawLine({11, 21}, {12, 21}, Ink);
  EXPECT_EQ(Picture(canvas), (std::vector<std::string>{"#..", ".##"}));
  EXPECT_EQ(canvas.Offset().X, -10);
  // The bitmap grows with slack and never shrinks.
  EXPECT_EQ(canvas.Bitmap().width(), 153);
  canvas.BeginUpdate({0, 0, 2, 2}, 2, 2);
  EXPECT_EQ(canvas.Bitmap().width(), 153);
}

TEST(ImageBoxCanvas, FourthByteAndColourOnlyWrites) {
  for (ECanvasPixelFormat layout : {ECanvasPixelFormat::BGRA, ECanvasPixelFormat::ARGB}) {
    TTavikImageBoxCanvas canvas(layout);
    Begin(canvas, 3, 1);
    const int spare = layout == ECanvasPixelFormat::BGRA ? 3 : 0;
    uint8_t* row = canvas.Bitmap().bits();
    for (int x = 0; x < 3; ++x) row[x * 4 + spare] = 0x77;
    canvas.DrawPoint({0, 0}, Ink);
    EXPECT_EQ(row[spare], 0) << "plain writes store 0 there";
    canvas.DrawBoxFilled({1, 0, 2, 0}, 0x0000FF, 0.5f);  // one row high: the guard draws nothing
    EXPECT_EQ(canvas.PixelAt(1, 0), 0);
  }
  struct {
    float T;
    TColor Over, Expected;
  } blends[] = {{0.5f, 0, 0x000080}, {1, 0x102030, 0x0000FF}, {0, 0x102030, 0x102030}, {0.25f, 0xFFFFFF, 0xBFBFFF}};
  for (const auto& b : blends)
    for (ECanvasPixelFormat layout : Layouts) {
      TTavikImageBoxCanvas canvas(layout);
      Begin(canvas, 2, 2);
      canvas.DrawBoxFilled({0, 0, 1, 1}, b.Over);
      if (layout == ECanvasPixelFormat::BGRA) canvas.Bitmap().bits()[3] = 0x55;
      canvas.DrawBoxFilled({0, 0, 1, 1}, 0x0000FF, b.T);
      EXPECT_EQ(canvas.PixelAt(0, 0), b.Expected) << b.T;
      EXPECT_EQ(canvas.PixelAt(1, 1), b.Expected) << b.T;
      if (layout == ECanvasPixelFormat::BGRA) {
        EXPECT_EQ(canvas.Bitmap().bits()[3], 0x55);
      }
    }
}

TEST(ImageBoxCanvas, HeatmapAndImageCopy) {
  InitHeatColorTable();
  auto heat = [](int i) { return HeatColorTable[i].R | HeatColorTable[i].G << 8 | HeatColorTable[i].B << 16; };
  for (ECanvasPixelFormat layout : Layouts) {
    TTavikImageBoxCanvas canvas(layout);
    Begin(canvas, 3, 2, 1, 0);  // image columns 1 .. 3
    canvas.DrawHeatmap({{NAN, -0.1f, 1.5f}, {0.5f, 0.0f, 1.0f}});
    EXPECT_EQ(canvas.PixelAt(0, 0), 0xFFFFFF);
    EXPECT_EQ(canvas.PixelAt(1, 0), 0xFFFFFF);
    EXPECT_EQ(canvas.PixelAt(0, 1), heat(0));
    EXPECT_EQ(canvas.PixelAt(1, 1), heat(500));
    EXPECT_EQ(canvas.PixelAt(2, 1), 0) << "beyond the matrix";

    Begin(canvas, 4, 4);
    TTavikImage image(2, 2);
    image.Data()[0] = {0x10, 0x20, 0x30, 255};
    image.Data()[1] = {0x11, 0x21, 0x31, 0};
    image.Data()[2] = {0x12, 0x22, 0x32, 1};
    image.Data()[3] = {0x13, 0x23, 0x33, 128};
    canvas.DrawImage(image, {3, 3});
    canvas.DrawImage(image, {9, 9});
    EXPECT_EQ(canvas.PixelAt(3, 3), 0x102030);
    canvas.DrawImage(image, {0, 0});
    EXPECT_EQ(canvas.PixelAt(0, 0), 0x102030);
    EXPECT_EQ(canvas.PixelAt(1, 0), 0) << "alpha 0 is skipped";
    EXPECT_EQ(canvas.PixelAt(0, 1), 0x122232) << "any other alpha copies fully";
    EXPECT_EQ(canvas.PixelAt(1, 1), 0x132333);
  }
}

TEST(ImageBoxCanvas, PixelFormats) {
  EXPECT_EQ(CanvasPixelFormatOf(QImage::Format_BGR888), 1);
  EXPECT_EQ(CanvasPixelFormatOf(QImage::Format_RGB32), 2);
  try {
    TTavikImageBoxCanvas canvas(QImage::Format_Grayscale8);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TavikImageBoxCanvas pixel format not supported");
  }
}

}  // namespace
