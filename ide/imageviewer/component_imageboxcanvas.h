// The overlay surface the image box hands its paint handler: a 1:1 copy of
// the visible part of the background that owners draw on in image
// coordinates; the box scales it to the screen afterwards. Primitives write
// the bitmap's pixel memory directly, clipped to the drawing area.
#pragma once

#include <QImage>
#include <memory>

#include "geometry/box.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/quad.h"
#include "image/colormath.h"
#include "image/image.h"
#include "image/image_textdrawer.h"

// Pixel layouts the primitives can write, by their codes.
enum class ECanvasPixelFormat : uint8_t { BGR = 1, BGRA = 2, ARGB = 5 };

// The layout a bitmap of this format has in memory; 0 when not drawable.
int CanvasPixelFormatOf(QImage::Format Format);

class TTavikImageBoxCanvas {
public:
  // Raises "TavikImageBoxCanvas pixel format not supported" for a format
  // whose layout the primitives cannot write.
  explicit TTavikImageBoxCanvas(QImage::Format Format = QImage::Format_RGB32);
  // A bitmap whose 3- or 4-byte pixels are written in the given layout,
  // for toolkits that hand out one this platform's formats do not name.
  explicit TTavikImageBoxCanvas(ECanvasPixelFormat Layout);
  ~TTavikImageBoxCanvas();

  // R is the image rectangle being painted (right and bottom exclusive),
  // W × H the drawing area. The bitmap grows with 150 pixels of slack and
  // never shrinks.
  void BeginUpdate(const TRect& R, int32_t W, int32_t H);
  void EndUpdate() {}

  void DrawPoint(TPoint P, TColor Color) { DrawPoints({P}, Color); }
  void DrawPoints(const TPointArray& TPA, TColor Color);
  void DrawLine(TPoint Start, TPoint Stop, TColor Color);
  void DrawLineGap(TPoint Start, TPoint Stop, int32_t GapSize, TColor Color);
  void DrawCross(TPoint Center, int32_t Radius, TColor Color);
  void DrawCrossArray(const TPointArray& Centers, int32_t Radius, TColor Color);
  void DrawBox(const TBox& Box, TColor Color);
  void DrawBoxFilled(const TBox& Box, TColor Color);
  void DrawBoxFilled(const TBox& Box, TColor Color, float Transparency);
  void DrawCircle(TPoint Center, int32_t Radius, TColor Color);
  void DrawCircleFilled(TPoint Center, int32_t Radius, TColor Color);
  void DrawPoly(const TPointArray& Poly, bool Connect, TColor Color);
  void DrawPolyFilled(const TPointArray& Poly, TColor Color);
  void DrawQuad(const TQuad& Quad, TColor Color);
  void DrawQuadFilled(const TQuad& Quad, TColor Color);
  void DrawHeatmap(const TSingleMatrix& Mat);
  void DrawImage(const TTavikImage& Image, TPoint P);
  void DrawText(const std::string& Text, TPoint Position, TColor Color);
  void DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments, TColor Color);
  int32_t TextWidth(const std::string& Text);
  int32_t TextHeight(const std::string& Text);
  TPoint TextSize(const std::string& Text);

  TTavikTextDrawerBase& TextDrawer();

  int PixelFormat() const { return FPixelFormat; }
  // The owner copies the background in between BeginUpdate and drawing.
  QImage& Bitmap() { return FBitmap; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TPoint Offset() const { return FOffset; }
  const TRect& Rect() const { return FRect; }
  // The pixel at bitmap coordinates, decoded from the layout.
  TColor PixelAt(int32_t X, int32_t Y) const;

private:
  class TTextDrawer;

  QImage FBitmap;
  int FPixelFormat = 0;
  TPoint FOffset;
  TRect FRect;
  int32_t FWidth = 0, FHeight = 0;
  uint8_t* FData = nullptr;
  int32_t FBytesPerLine = 0;
  std::unique_ptr<TTextDrawer> FTextDrawer;

  template <class F>
  void WithRaster(F&& Body);
};
