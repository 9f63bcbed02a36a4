/*
 * Builds test pictures from a fixed table of shapes, and random point sets inside a box.
 * RandomShapes picks table entries through StockShape, which has DrawStock paint each one on a
 * transparent canvas, then scales and turns them and sets them out in a grid. Colour 0 stands for
 * a hole throughout, so painting has to finish before the holes are made transparent. The point
 * functions do not use the pictures.
 */
#include "image/random_shapes.h"

#include <algorithm>
#include <cmath>

#include "geometry/random.h"
#include "geometry/rounding.h"
#include "image/image_utils.h"

namespace {

enum class EShape { BOX, CIRCLE, ELLIPSE, TRIANGLE, DIAMOND, CROSS, RING, STAR, HEXAGON, ARROW, FRAME, HOURGLASS };

// The stock pictures: a shape kind, a picture size within 44..182 x 58..136,
// and a colour. Drawn once each with the drawing primitives.
struct TStockShape {
  EShape Kind;
  int32_t Width, Height;
  TColor Color;
};

// No entry may have colour 0, because StockShape would turn the whole shape transparent. The
// number of entries has to match STOCK_SHAPE_COUNT: missing ones would be zero-filled into boxes
// of size 0.
constexpr TStockShape STOCK[STOCK_SHAPE_COUNT] = {
    {EShape::BOX, 60, 80, 0x0000FF},        {EShape::CIRCLE, 90, 90, 0x4BB43C},   {EShape::ELLIPSE, 150, 80, 0x19E1FF},
    {EShape::TRIANGLE, 100, 90, 0xD86343},  {EShape::DIAMOND, 70, 110, 0x3182F5}, {EShape::CROSS, 96, 96, 0xB41E91},
    {EShape::RING, 120, 120, 0xF4D442},     {EShape::STAR, 130, 124, 0xE632F0},   {EShape::HEXAGON, 110, 96, 0x45EFBF},
    {EShape::ARROW, 182, 70, 0xD4BEFA},     {EShape::FRAME, 140, 100, 0x909946},  {EShape::HOURGLASS, 80, 130, 0xFFBEDC},
    {EShape::BOX, 170, 58, 0x24639A},       {EShape::CIRCLE, 60, 60, 0xC8FAFF},   {EShape::ELLIPSE, 70, 136, 0x000080},
    {EShape::TRIANGLE, 44, 70, 0xC3FFAA},   {EShape::DIAMOND, 160, 90, 0x008080}, {EShape::CROSS, 66, 120, 0xB1D8FF},
    {EShape::RING, 80, 80, 0xF0F0F0},       {EShape::STAR, 90, 86, 0xA9A9A9},     {EShape::HEXAGON, 150, 130, 0x3C3CFF},
    {EShape::ARROW, 120, 90, 0x33CC99},     {EShape::FRAME, 64, 64, 0xFF9933},    {EShape::HOURGLASS, 120, 100, 0x9933FF},
};

// Returns n corners evenly spaced on an ellipse, starting at angle phase. Y grows downwards in an
// image, so a phase of -M_PI / 2 puts the first corner at the top.
TPointArray Regular(int32_t cx, int32_t cy, double rx, double ry, int n, double phase) {
  TPointArray p;
  for (int i = 0; i < n; ++i) {
    const double a = phase + 2 * M_PI * i / n;
    p.push_back({RoundToInt32(cx + rx * std::cos(a)), RoundToInt32(cy + ry * std::sin(a))});
  }
  return p;
}

// Draws one shape with a margin of m pixels: a 60 x 80 box runs from (2, 2) to (57, 77). DrawColor
// is left at 0 after the shapes with a hole.
void DrawStock(TTavikImage& img, const TStockShape& s) {
  const int32_t w = s.Width, h = s.Height, cx = w / 2, cy = h / 2, m = 2;
  img.DrawColor = s.Color;
  switch (s.Kind) {
    case EShape::BOX: img.DrawBoxFilled({m, m, w - 1 - m, h - 1 - m}); break;
    case EShape::CIRCLE: img.DrawCircleFilled({cx, cy}, std::min(w, h) / 2 - m); break;
    case EShape::ELLIPSE: img.DrawPolygonFilled(Regular(cx, cy, cx - m, cy - m, 64, 0)); break;
    case EShape::TRIANGLE: img.DrawPolygonFilled({{cx, m}, {w - 1 - m, h - 1 - m}, {m, h - 1 - m}}); break;
    case EShape::DIAMOND: img.DrawPolygonFilled({{cx, m}, {w - 1 - m, cy}, {cx, h - 1 - m}, {m, cy}}); break;
    case EShape::CROSS:
      img.DrawBoxFilled({cx - w / 6, m, cx + w / 6, h - 1 - m});
      img.DrawBoxFilled({m, cy - h / 6, w - 1 - m, cy + h / 6});
      break;
    // The disc has to be drawn first and the hole over it in colour 0. For 120 x 120 the radii are
    // 58 and 29.
    case EShape::RING: {
      const int32_t r = std::min(w, h) / 2 - m;
      img.DrawCircleFilled({cx, cy}, r);
      img.DrawColor = 0;
      img.DrawCircleFilled({cx, cy}, r / 2);
      break;
    }
    case EShape::STAR: {
      TPointArray star;
      const TPointArray outer = Regular(cx, cy, cx - m, cy - m, 5, -M_PI / 2);
      // The inner corners are turned by half of the 72 degrees between outer ones. Taking outer
      // and inner in turn gives the outline its spikes; any other order would make the edges
      // cross.
      const TPointArray inner = Regular(cx, cy, (cx - m) * 0.4, (cy - m) * 0.4, 5, -M_PI / 2 + M_PI / 5);
      for (int i = 0; i < 5; ++i) {
        star.push_back(outer[i]);
        star.push_back(inner[i]);
      }
      img.DrawPolygonFilled(star);
      break;
    }
    case EShape::HEXAGON: img.DrawPolygonFilled(Regular(cx, cy, cx - m, cy - m, 6, 0)); break;
    // The shaft is h / 6 to either side of the middle and meets the head at two thirds of the
    // width. For 182 x 70 it spans rows 24 to 46 up to column 121, and the tip is at column 179.
    case EShape::ARROW:
      img.DrawPolygonFilled({{m, cy - h / 6}, {w * 2 / 3, cy - h / 6}, {w * 2 / 3, m}, {w - 1 - m, cy},
                             {w * 2 / 3, h - 1 - m}, {w * 2 / 3, cy + h / 6}, {m, cy + h / 6}});
      break;
    case EShape::FRAME:
      img.DrawBoxFilled({m, m, w - 1 - m, h - 1 - m});
      img.DrawColor = 0;
      img.DrawBoxFilled({w / 4, h / 4, w - 1 - w / 4, h - 1 - h / 4});
      break;
    case EShape::HOURGLASS:
      img.DrawPolygonFilled({{m, m}, {w - 1 - m, m}, {cx, cy}});
      img.DrawPolygonFilled({{cx, cy}, {w - 1 - m, h - 1 - m}, {m, h - 1 - m}});
      break;
  }
}

}  // namespace

// Index must lie in 0..STOCK_SHAPE_COUNT - 1; it is not checked here.
std::unique_ptr<TTavikImage> StockShape(int32_t Index) {
  const TStockShape& s = STOCK[Index];
  auto img = std::make_unique<TTavikImage>();
  // Set before SetSize, so that the canvas is sized with the transparent default already in place.
  img->DefaultPixel = {0, 0, 0, 0};
  img->SetSize(s.Width, s.Height);
  DrawStock(*img, s);
  // Holes were drawn in colour 0: make them transparent like the surround.
  for (int32_t y = 0; y < img->Height(); ++y)
    for (int32_t x = 0; x < img->Width(); ++x)
      if (img->Row(y)[x].ToColor() == 0) img->Row(y)[x].A = 0;
  return img;
}

TPointArray RandomTPA(int32_t Amount, const TBox& Box) {
  TPointArray res(std::max(Amount, 0));
  for (TPoint& p : res) {
    // Y is drawn before X; swapping the two would give other points for the same random sequence.
    p.Y = RandomRange(Box.Y1, Box.Y2);
    p.X = RandomRange(Box.X1, Box.X2);
  }
  return res;
}

// Spreads the points around the box centre, denser towards the middle, because the allowed range
// grows by one step per point. With a half-width of 50 and Amount 10 the step is 5: the first
// point lies within 5 of the centre, the last within 50.
TPointArray RandomCenterTPA(int32_t Amount, const TBox& Box) {
  if (Amount <= 0) return {};
  const TPoint c = Box.Center();
  const float sx = float(double(Box.Width() / 2) / Amount), sy = float(double(Box.Height() / 2) / Amount);
  float rx = 0, ry = 0;
  TPointArray res(Amount);
  auto range = [](int64_t a, int64_t b) { return std::min(a, b) + Random(std::abs(b - a)); };
  for (TPoint& p : res) {
    rx += sx;
    ry += sy;
    p.X = int32_t(range(Round(c.X - rx), Round(c.X + rx)));
    p.Y = int32_t(range(Round(c.Y - ry), Round(c.Y + ry)));
  }
  return res;
}

// RandScale is the largest relative change, so 0.2 gives factors from 0.8 to 1.2. RandRotate is a
// share of a full turn, so 0.25 gives angles from -90 to 90 degrees. At 0 or below the step is
// skipped and draws no random number.
std::unique_ptr<TTavikImage> RandomShapes(int32_t Amount, int32_t ShapesPerRow, float RandScale, float RandRotate) {
  Amount = std::max(Amount, 1);
  ShapesPerRow = std::max(ShapesPerRow, 1);
  auto uniform = [](double a, double b) { return a + Random() * (b - a); };
  std::vector<std::unique_ptr<TTavikImage>> shapes;
  int32_t maxW = 0, maxH = 0;
  for (int32_t i = 0; i < Amount; ++i) {
    auto shape = StockShape(Random(STOCK_SHAPE_COUNT));
    // Nearest neighbour is needed here: it copies alpha, while the bilinear resize would make the
    // transparent surround opaque.
    if (RandScale > 0) shape = shape->Resize(EImageResizeAlgo::NEAREST_NEIGHBOUR, float(1 + uniform(-RandScale, RandScale)));
    if (RandRotate > 0) {
      const float angle = float(uniform(-360.0 * RandRotate, 360.0 * RandRotate) * M_PI / 180);
      shape = shape->Rotate(EImageRotateAlgo::NEAREST_NEIGHBOUR, angle, true);
    }
    // Measured after scaling and turning, so that the largest finished shape sets the cell size
    // for all.
    maxW = std::max(maxW, shape->Width());
    maxH = std::max(maxH, shape->Height());
    shapes.push_back(std::move(shape));
  }
  // One row more than Amount div ShapesPerRow, even when it divides evenly;
  // neighbouring cells share their border column and row.
  const int32_t rows = Amount / ShapesPerRow + 1;
  auto res = std::make_unique<TTavikImage>(ShapesPerRow * maxW + 1, rows * maxH + 1);
  for (int32_t i = 0; i < Amount; ++i) {
    const int32_t col = i % ShapesPerRow, row = i / ShapesPerRow;
    // With cells of 100 x 80 and 4 per row, shape 5 gets column 1, row 1 and the cell (100,
    // 80)..(200, 160). A shape whose centre is (30, 40) is then placed at (120, 80).
    const TBox cell{col * maxW, row * maxH, (col + 1) * maxW, (row + 1) * maxH};
    res->DrawImage(*shapes[i], cell.Center() - shapes[i]->Center());
  }
  return res;
}
