// TTavikImage: the in-memory image of the whole system. A width, a height and
// a row-major buffer of BGRA pixels (stride = width, no gap), either owned by
// the image or lying over a caller's buffer (a plugin's canvas, a capture).
// Drawing, text, filters, transforms, files and the string form are methods
// of the class implemented in their own units (image_draw.cpp, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/baseclass.h"
#include "geometry/box.h"
#include "geometry/circle.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/quad.h"
#include "image/colormath.h"

class TTavikTextDrawer;

enum class EImageBlurAlgo : int32_t { BOX, GAUSS };
enum class EImageResizeAlgo : int32_t { NEAREST_NEIGHBOUR, BILINEAR };
enum class EImageRotateAlgo : int32_t { NEAREST_NEIGHBOUR, BILINEAR };
enum class EImageMirrorStyle : int32_t { WIDTH, HEIGHT, LINE };

// Members of the text alignment set, bits 0..7 of one byte in this order.
enum class EImageTextAlign : uint8_t { LEFT, CENTER, RIGHT, JUSTIFY, TOP, VERTICAL_CENTER, BASE_LINE, BOTTOM };
using EImageTextAlignSet = uint8_t;
constexpr EImageTextAlignSet TextAlign(EImageTextAlign a) { return uint8_t(1u << uint8_t(a)); }
constexpr EImageTextAlignSet operator|(EImageTextAlign a, EImageTextAlign b) { return TextAlign(a) | TextAlign(b); }

// The native interface's window capture, installed by the target library so
// that images can capture windows without depending on it. Both return False
// when the window cannot be read; the bounds are (X, Y, X + width, Y + height).
struct TImageWindowCapture {
  std::function<bool(uint64_t Window, TBox& Bounds)> GetWindowBounds;
  std::function<bool(uint64_t Window, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                     std::vector<TColorBGRA>& Pixels)>
      GetWindowImage;
};
extern TImageWindowCapture ImageWindowCapture;

// Tracked: every live image is listed by the base (the script routine
// GetLoadedImages and the leak report read that list). The base's Name is the
// name the string form carries.
class TTavikImage : public TTavikBaseClass {
public:
  TTavikImage();
  TTavikImage(int32_t AWidth, int32_t AHeight);
  ~TTavikImage() override;
  TTavikImage(const TTavikImage&) = delete;
  TTavikImage& operator=(const TTavikImage&) = delete;

  static std::unique_ptr<TTavikImage> CreateFromFile(const std::string& FileName);
  static std::unique_ptr<TTavikImage> CreateFromString(const std::string& Str);
  static std::unique_ptr<TTavikImage> CreateFromData(int32_t AWidth, int32_t AHeight, const TColorBGRA* AData,
                                                     int32_t DataWidth);
  static std::unique_ptr<TTavikImage> CreateFromWindow(uint64_t Window);

  // The value of every pixel an operation creates without content.
  TColorBGRA DefaultPixel{0, 0, 0, 255};
  // -1: automatic colour (DistinctColors).
  TColor DrawColor = -1;
  // 255 draws opaque; anything lower blends every drawn pixel.
  uint8_t DrawAlpha = 255;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TPoint Center() const { return FCenter; }
  PColorBGRA Data() const { return FData; }
  bool DataOwner() const { return FDataOwner; }
  PColorBGRA Row(int32_t Y) const { return FRowTable[Y]; }
  TBox Bounds() const { return {0, 0, FWidth - 1, FHeight - 1}; }

  // Size and buffer.
  void SetSize(int32_t NewWidth, int32_t NewHeight);
  void SetExternalData(PColorBGRA AData, int32_t DataWidth, int32_t DataHeight);
  void ResetExternalData(int32_t NewWidth, int32_t NewHeight);
  bool InImage(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }
  void FromData(int32_t AWidth, int32_t AHeight, const TColorBGRA* AData, int32_t DataWidth);

  // Pixel access; every coordinate is checked.
  TColor GetPixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, TColor Color);
  uint8_t GetAlpha(int32_t X, int32_t Y) const;
  void SetAlpha(int32_t X, int32_t Y, uint8_t Value);
  TColorArray GetPixels(const TPointArray& Points) const;
  void SetPixels(const TPointArray& Points, TColor Color);
  void SetPixels(const TPointArray& Points, const TColorArray& Colors);
  void SetAlphas(const TPointArray& Points, uint8_t Value);
  TColorArray GetColors() const;
  TColorArray GetColors(const TBox& Box) const;
  TColorArray GetColors(const TPointArray& Points) const { return GetPixels(Points); }
  TPointArray FindAlpha(uint8_t Value) const;

  // Whole-image operations.
  void Fill(TColor Color);
  void FillWithAlpha(uint8_t Value);
  void Clear();
  void Clear(const TBox& Area);
  void ClearInverted(const TBox& Area);
  std::unique_ptr<TTavikImage> Copy() const;
  std::unique_ptr<TTavikImage> Copy(const TBox& Box) const;
  void Crop(const TBox& Box);
  void Pad(int32_t Amount);
  void Offset(int32_t X, int32_t Y);
  bool isBinary() const;
  void SplitChannels(TByteArray& B, TByteArray& G, TByteArray& R) const;
  void FromChannels(const TByteArray& B, const TByteArray& G, const TByteArray& R, int32_t W, int32_t H);
  TIntegerMatrix ToMatrix() const;
  TIntegerMatrix ToMatrix(const TBox& Box) const;
  TByteMatrix ToGreyMatrix() const;
  std::unique_ptr<TTavikImage> Blend(const TPointArray& Points, int32_t Radius) const;
  std::unique_ptr<TTavikImage> Blend(const TPointArray& Points, int32_t Radius, const TPointArray& IgnorePoints) const;

  // Comparison and finding on one image.
  bool Equals(const TTavikImage& Other) const;
  float Compare(const TTavikImage& Other) const;
  TPointArray PixelDifference(const TTavikImage& Other, float Tolerance = 0) const;
  TPointArray PixelDifference(const TTavikImage& Other, TPoint AOffset, float Tolerance) const;
  TPointArray FindColor(TColor Color, float Tolerance, const TBox& Area = {-1, -1, -1, -1}) const;
  TPoint FindImage(const TTavikImage& Image, float Tolerance, const TBox& Area = {-1, -1, -1, -1}) const;

  // Drawing (image_draw.cpp).
  TColorBGRA GetDrawColorBGRA() const;
  void DrawTPA(const TPointArray& TPA);
  void DrawATPA(const T2DPointArray& ATPA);
  void DrawLine(TPoint Start, TPoint Stop);
  void DrawLineGap(TPoint Start, TPoint Stop, int32_t GapSize);
  void DrawCrosshairs(TPoint ACenter, int32_t Size);
  void DrawCross(TPoint ACenter, int32_t Radius);
  void DrawBox(const TBox& B);
  void DrawBoxFilled(const TBox& B);
  void DrawBoxInverted(const TBox& B);
  void DrawPolygon(const TPolygon& Points);
  void DrawPolygonFilled(const TPolygon& Points);
  void DrawPolygonInverted(const TPolygon& Points);
  void DrawQuad(const TQuad& Quad);
  void DrawQuadFilled(const TQuad& Quad);
  void DrawQuadInverted(const TQuad& Quad);
  void DrawCircle(TPoint ACenter, int32_t Radius);
  void DrawCircleFilled(TPoint ACenter, int32_t Radius);
  void DrawCircleInverted(TPoint ACenter, int32_t Radius);
  void DrawCircle(const TCircle& Circle) { DrawCircle({Circle.X, Circle.Y}, Circle.Radius); }
  void DrawCircleFilled(const TCircle& Circle) { DrawCircleFilled({Circle.X, Circle.Y}, Circle.Radius); }
  void DrawCircleInverted(const TCircle& Circle) { DrawCircleInverted({Circle.X, Circle.Y}, Circle.Radius); }
  void DrawQuadArray(const TQuadArray& Quads, bool Filled);
  void DrawBoxArray(const TBoxArray& Boxes, bool Filled);
  void DrawPolygonArray(const TPolygonArray& Polygons, bool Filled);
  void DrawCircleArray(const TPointArray& Centers, int32_t Radius, bool Filled);
  void DrawCrossArray(const TPointArray& Points, int32_t Radius);
  void DrawImage(const TTavikImage& Image, TPoint Position);
  void DrawHSLCircle(TPoint ACenter, int32_t Radius);
  void DrawLineAA(TPoint Start, TPoint Stop, float Thickness = 1.5f);
  void DrawEllipseAA(TPoint ACenter, int32_t XRadius, int32_t YRadius, float Thickness = 1.5f);
  void DrawCircleAA(TPoint ACenter, int32_t Radius, float Thickness = 1.5f);
  void DrawCircleAA(const TCircle& Circle, float Thickness = 1.5f) {
    DrawCircleAA({Circle.X, Circle.Y}, Circle.Radius, Thickness);
  }

  // Text (image_textdrawer.cpp).
  TTavikTextDrawer& TextDrawer() const { return *FTextDrawer; }
  std::string FontName() const;
  void SetFontName(const std::string& Value);
  float FontSize() const;
  void SetFontSize(float Value);
  bool FontAntialiasing() const;
  void SetFontAntialiasing(bool Value);
  bool FontBold() const;
  void SetFontBold(bool Value);
  bool FontItalic() const;
  void SetFontItalic(bool Value);
  int32_t TextWidth(const std::string& Text) const;
  int32_t TextHeight(const std::string& Text) const;
  TPoint TextSize(const std::string& Text) const;
  void DrawText(const std::string& Text, TPoint Position);
  void DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments);
  void DrawTextLines(const TStringArray& Text, TPoint Position);
  static TStringArray Fonts();
  static bool LoadFonts(const std::string& Dir);

  // Filters and thresholds (image_filters.cpp).
  std::unique_ptr<TTavikImage> GreyScale() const;
  std::unique_ptr<TTavikImage> Brightness(int32_t Value) const;
  std::unique_ptr<TTavikImage> Invert() const;
  std::unique_ptr<TTavikImage> Posterize(int32_t Value) const;
  std::unique_ptr<TTavikImage> Sobel() const;
  std::unique_ptr<TTavikImage> Enhance(uint8_t Enchantment, float C) const;
  std::unique_ptr<TTavikImage> Blur(EImageBlurAlgo Algo, int32_t Radius) const;
  std::unique_ptr<TTavikImage> Convolute(const TDoubleMatrix& Matrix) const;
  std::unique_ptr<TTavikImage> Threshold(bool Invert = false, int32_t C = 0) const;
  std::unique_ptr<TTavikImage> ThresholdAdaptive(bool Invert = false, int32_t Radius = 25, int32_t C = 0) const;
  std::unique_ptr<TTavikImage> ThresholdAdaptiveSauvola(bool Invert = false, int32_t Radius = 25, float C = 0.2f) const;
  void ReplaceColor(TColor OldColor, TColor NewColor, float Tolerance = 0);
  void ReplaceColorBinary(bool Invert, TColor Color, float Tolerance = 0);
  void ReplaceColorBinary(bool Invert, const TColorArray& Colors, float Tolerance = 0);

  // Resize, rotate, downsample and mirror (image_transform.cpp).
  std::unique_ptr<TTavikImage> Resize(EImageResizeAlgo Algo, int32_t NewWidth, int32_t NewHeight) const;
  std::unique_ptr<TTavikImage> Resize(EImageResizeAlgo Algo, float Scale) const;
  std::unique_ptr<TTavikImage> Rotate(EImageRotateAlgo Algo, float Radians, bool Expand) const;
  std::unique_ptr<TTavikImage> Downsample(int32_t Scale) const;
  std::unique_ptr<TTavikImage> Downsample(int32_t Scale, const TPointArray& IgnorePoints) const;
  std::unique_ptr<TTavikImage> Mirror(EImageMirrorStyle Style) const;

  // Files (image_file.cpp).
  void FromFile(const std::string& FileName);
  void Load(const std::string& FileName) { FromFile(FileName); }
  void Load(const std::string& FileName, const TBox& Area);
  void LoadBitmapArea(const std::string& FileName, const TBox& Area);
  // The format is chosen by FileName's extension.
  void FromStream(const std::string& Bytes, const std::string& FileName);
  void FromZip(const std::string& ZipFile, const std::string& ZipEntry);
  bool Save(const std::string& FileName, bool OverwriteIfExists = false) const;

  // String form (image_string.cpp).
  void FromString(const std::string& Str);
  std::string SaveToString() const;

  // Matrix images (image_heatmap.cpp).
  void FromMatrix(const TIntegerMatrix& Matrix);
  void FromMatrix(const TSingleMatrix& Matrix, int32_t ColorMapType = 0);

private:
  void RaiseOutside(int32_t X, int32_t Y) const;
  void CheckInImage(int32_t X, int32_t Y) const {
    if (!InImage(X, Y)) RaiseOutside(X, Y);
  }
  void CheckExternal() const;
  void UpdateGeometry();
  // Detaches the buffer with its size; the image is empty afterwards.
  PColorBGRA TakeData(int32_t& W, int32_t& H);
  // Writes a detached picture back with the opaque copy rule, then frees it.
  void PlaceTaken(PColorBGRA Old, int32_t OldW, int32_t OldH, TPoint At);
  void DrawImageRule(const TColorBGRA* Src, int32_t SrcW, int32_t SrcH, TPoint Position, bool Opaque);
  // Inverted shapes: the eight boxes around the shape's clamped bounds, then
  // every pixel of those bounds that Inside rejects.
  template <class F>
  void DrawInvertedShape(TBox Bounds, F&& Inside);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPoint FCenter{0, 0};
  PColorBGRA FData = nullptr;
  bool FDataOwner = true;
  std::vector<PColorBGRA> FRowTable;
  std::unique_ptr<TTavikTextDrawer> FTextDrawer;
};

using TTavikImagePtr = std::unique_ptr<TTavikImage>;
