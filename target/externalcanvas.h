// A drawing surface over a pixel buffer that somebody else owns, typically a
// native plugin that shows the buffer as an overlay on its target. It draws
// through an inner image and serialises every change with one re-entrant
// lock, because the owner and the resizing thread touch the buffer too.
//
// Direct mode: the inner image lies over the owner's buffer and every drawing
// call changes it at once. Double-buffered mode: the image has a private copy;
// drawing happens inside BeginUpdate/EndUpdate, each call marks the area it
// may change, and the outermost EndUpdate copies only that area (grown by one
// pixel) into the owner's buffer, so the owner never sees half a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/baseclass.h"
#include "image/image.h"

class TTavikExternalCanvas;

// OP(name, parameters, arguments, region): the drawing operations that mark
// an area before they draw, with the area as an expression over the
// parameters (see the Region helpers in the .cpp file). Each forwards to
// the inner image's method of the same name.
#define TAVIK_CANVAS_DRAWING(OP)                                                                                     \
  OP(SetPixels, (const TPointArray& Points, TColor Color), (Points, Color), Unmarked())                              \
  OP(SetPixels, (const TPointArray& Points, const TColorArray& Colors), (Points, Colors), Unmarked())                \
  OP(Fill, (TColor Color), (Color), Everything())                                                                    \
  OP(FillWithAlpha, (uint8_t Value), (Value), Everything())                                                          \
  OP(Clear, (), (), Everything())                                                                                    \
  OP(Clear, (const TBox& Area), (Area), Region(Area))                                                                \
  OP(ClearInverted, (const TBox& Area), (Area), Everything())                                                        \
  OP(DrawTPA, (const TPointArray& TPA), (TPA), Region(TPA))                                                          \
  OP(DrawATPA, (const T2DPointArray& ATPA), (ATPA), Region(ATPA))                                                    \
  OP(DrawImage, (const TTavikImage& Image, TPoint P), (Image, P),                                                    \
    Region(TBox{P.X, P.Y, P.X + Image.Width(), P.Y + Image.Height()}))                                               \
  OP(DrawBox, (const TBox& B), (B), Region(B))                                                                       \
  OP(DrawBoxFilled, (const TBox& B), (B), Region(B))                                                                 \
  OP(DrawBoxInverted, (const TBox& B), (B), Everything())                                                            \
  OP(DrawPolygon, (const TPolygon& Points), (Points), Region(Points))                                                \
  OP(DrawPolygonFilled, (const TPolygon& Points), (Points), Region(Points))                                          \
  OP(DrawPolygonInverted, (const TPolygon& Points), (Points), Everything())                                          \
  OP(DrawQuad, (const TQuad& Quad), (Quad), Region(Quad))                                                            \
  OP(DrawQuadFilled, (const TQuad& Quad), (Quad), Region(Quad))                                                      \
  OP(DrawQuadInverted, (const TQuad& Quad), (Quad), Everything())                                                    \
  OP(DrawCircle, (TPoint Center, int32_t Radius), (Center, Radius), Region(Center, Radius))                          \
  OP(DrawCircleFilled, (TPoint Center, int32_t Radius), (Center, Radius), Region(Center, Radius))                    \
  OP(DrawCircleInverted, (TPoint Center, int32_t Radius), (Center, Radius), Everything())                            \
  OP(DrawCircle, (const TCircle& Circle), (Circle), Region(Circle))                                                  \
  OP(DrawCircleFilled, (const TCircle& Circle), (Circle), Region(Circle))                                            \
  OP(DrawCircleInverted, (const TCircle& Circle), (Circle), Everything())                                            \
  OP(DrawCrosshairs, (TPoint Center, int32_t Size), (Center, Size), Region(Center, Size))                            \
  OP(DrawCross, (TPoint Center, int32_t Radius), (Center, Radius), Region(Center, Radius))                           \
  OP(DrawLine, (TPoint Start, TPoint Stop), (Start, Stop), Region(Start, Stop))                                      \
  OP(DrawLineGap, (TPoint Start, TPoint Stop, int32_t GapSize), (Start, Stop, GapSize), Region(Start, Stop))         \
  OP(DrawLineAA, (TPoint Start, TPoint Stop, float Thickness), (Start, Stop, Thickness),                             \
    LineAARegion(Start, Stop, Thickness))                                                                            \
  OP(DrawEllipseAA, (TPoint Center, int32_t XRadius, int32_t YRadius, float Thickness),                              \
    (Center, XRadius, YRadius, Thickness), EllipseAARegion(Center, XRadius, YRadius, Thickness))                     \
  OP(DrawCircleAA, (TPoint Center, int32_t Radius, float Thickness), (Center, Radius, Thickness),                    \
    EllipseAARegion(Center, Radius, Radius, Thickness))                                                              \
  OP(DrawQuadArray, (const TQuadArray& Quads, bool Filled), (Quads, Filled), Region(Quads))                          \
  OP(DrawBoxArray, (const TBoxArray& Boxes, bool Filled), (Boxes, Filled), Region(Boxes))                            \
  OP(DrawPolygonArray, (const TPolygonArray& Polygons, bool Filled), (Polygons, Filled), Region(Polygons))           \
  OP(DrawCircleArray, (const TPointArray& Centers, int32_t Radius, bool Filled), (Centers, Radius, Filled),          \
    Region(Centers, Radius))                                                                                         \
  OP(DrawCrossArray, (const TPointArray& Points, int32_t Radius), (Points, Radius), Region(Points, Radius))

class TTavikExternalCanvas : public TTavikBaseClass {
public:
  TTavikExternalCanvas();
  // Frees the inner image, never the owner's buffer.
  ~TTavikExternalCanvas() override;

  // Points the canvas at the owner's Width x Height buffer (stride Width).
  void SetMemory(TColorBGRA* AData, int32_t AWidth, int32_t AHeight);
  // New size after the owner has made its buffer hold NewWidth x NewHeight
  // pixels: the private copy keeps what overlaps and the whole of it is
  // copied into the buffer. Fails in direct mode, where the image lies over
  // the owner's memory.
  void Resize(int32_t NewWidth, int32_t NewHeight);
  // Resize unless another thread holds the canvas (False then). A thread
  // that resizes in the background uses it, so that whoever holds the
  // canvas can stop that thread without both waiting for each other.
  bool TryResize(int32_t NewWidth, int32_t NewHeight);

  // Both do nothing in direct mode. The outermost BeginUpdate takes the lock
  // and the matching EndUpdate copies what changed and releases it.
  void BeginUpdate();
  void EndUpdate();

  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value);

  TColorBGRA* Data() const { return FData; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // The inner image. The script properties DefaultPixel, the font settings,
  // DrawColor, DrawAlpha, Alpha and Pixel read and write it directly,
  // without the lock and without marking anything changed.
  TTavikImage& Image() { return *FImage; }
  const TTavikImage& Image() const { return *FImage; }

#define TAVIK_CANVAS_DECLARE(name, params, args, region) void name params;
  TAVIK_CANVAS_DRAWING(TAVIK_CANVAS_DECLARE)
#undef TAVIK_CANVAS_DECLARE
  // Text marks the box the text drawer reports as drawn, after drawing.
  void DrawText(const std::string& Text, TPoint Position);
  void DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments);
  void DrawTextLines(const TStringArray& Text, TPoint Position);
  // Measured with the inner image's font, without the lock.
  int32_t TextWidth(const std::string& Text) const { return FImage->TextWidth(Text); }
  int32_t TextHeight(const std::string& Text) const { return FImage->TextHeight(Text); }
  TPoint TextSize(const std::string& Text) const { return FImage->TextSize(Text); }

  // Runs once when the canvas is destroyed, before anything is freed and
  // without the lock; whoever keeps a thread working on the canvas stops it
  // here. Replaces an earlier hook; an empty one removes it.
  void SetDestroyHook(std::function<void()> Hook);

  void* UserData = nullptr;
  // Set when a plugin creates the canvas for its target's debug image: a
  // plugin target then keeps the canvas at the target's size.
  bool AutoResize = false;

  // What a drawing call may change: nothing to copy (and no update needed),
  // nothing yet, a box, or the whole canvas.
  struct TRegion {
    enum class EKind : uint8_t { UNMARKED, EMPTY, BOX, EVERYTHING };
    EKind Kind = EKind::EMPTY;
    TBox Box{};
    TRegion& Add(const TBox& B);
  };

private:
  template <class Body>
  void Drawing(const TRegion& Region, Body&& Draw);
  template <class Body>
  void DrawingText(Body&& Draw);
  // Raises "Not in BeginUpdate/EndUpdate" outside an update.
  void Mark(const TRegion& Region);
  void Flush();
  void ResizeLocked(int32_t NewWidth, int32_t NewHeight);

  TColorBGRA* FData = nullptr;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::unique_ptr<TTavikImage> FImage;
  std::recursive_mutex FLock;
  std::atomic<bool> FDoubleBuffered{false};
  int32_t FUpdateCount = 0;
  bool FDirty = false;
  TBox FDirtyBox{};
  std::mutex FHookLock;
  std::function<void()> FDestroyHook;
};
