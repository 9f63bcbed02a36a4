// Drawing objects: font, pen and brush settings, a canvas that draws into a
// QImage through QPainter (pen modes as raster operations), and bitmaps.
// Lone fonts, pens, brushes and bitmaps are plain data and may be used on
// any thread; a control's canvas belongs to the GUI thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <functional>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/widgets/gui_object.h"

class QPainter;
class QFont;
class QColor;

namespace gui {

using TColor = int32_t;  // $00BBGGRR
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

struct TPoint {
  int32_t X, Y;
};

struct TRect {
  int32_t Left, Top, Right, Bottom;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
};

class TGraphicsObject : public TObject {
  GUI_CLASS(TGraphicsObject, TObject)
public:
  TNotifyEvent OnChanging, OnChange;
  // The control or canvas the object belongs to, told of every change.
  std::function<void()> OwnerNotify;

protected:
  void Changed() {
    OnChange(this);
    if (OwnerNotify) OwnerNotify();
  }
};

// Platform order: bold, italic, underline, strike-out.
enum EFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum class EFontPitch : int32_t { Default, Variable, Fixed };
enum class EFontQuality : int32_t { Default, Draft, Proof, NonAntialiased, Antialiased, Cleartype, CleartypeNatural };

class TFont : public TGraphicsObject {
  GUI_CLASS(TFont, TGraphicsObject)
public:
  std::string Name() const { return FName; }
  void SetName(const std::string& name);
  // Size in points; 0 is the platform's default size.
  int32_t Size() const { return FSize; }
  void SetSize(int32_t size);
  // Pixel height at 96 per inch, negative for character height.
  int32_t Height() const;
  void SetHeight(int32_t height);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  uint32_t Style() const { return FStyle; }
  void SetStyle(uint32_t style);
  int32_t Orientation = 0;
  EFontPitch Pitch = EFontPitch::Default;
  EFontQuality Quality = EFontQuality::Default;
  int32_t PixelsPerInch = 96;

  void Assign(const TFont& other);
  bool IsEqual(const TFont& other) const;
  bool IsDefault() const;
  void SetDefault();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  QFont ToQFont() const;
  bool IsMonoSpace() const;

private:
  std::string FName = "default";
  int32_t FSize = 0;
  TColor FColor = clDefault;
  uint32_t FStyle = 0;
  int32_t FUpdateCount = 0;
  void Modified();
};

enum class EPenStyle : int32_t { Solid, Dash, Dot, DashDot, DashDotDot, InsideFrame, Pattern, Clear };
enum class EPenMode : int32_t {
  Black, White, Nop, Not, Copy, NotCopy, MergePenNot, MaskPenNot, MergeNotPen, MaskNotPen, Merge, NotMerge, Mask,
  NotMask, Xor, NotXor
};
enum class EBrushStyle : int32_t { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross, Image, Pattern };

class TPen : public TGraphicsObject {
  GUI_CLASS(TPen, TGraphicsObject)
public:
  TColor Color = 0;
  bool Cosmetic = true;
  EPenMode Mode = EPenMode::Copy;
  EPenStyle Style = EPenStyle::Solid;
  int32_t Width = 1;
  void Assign(const TPen& other);
};

class TBrush : public TGraphicsObject {
  GUI_CLASS(TBrush, TGraphicsObject)
public:
  TColor Color = 0xFFFFFF;
  EBrushStyle Style = EBrushStyle::Solid;
  void Assign(const TBrush& other);
};

enum class EAntialiasingMode : int32_t { DontCare, On, Off };

class TGraphic;

// Draws into a target image. A control's canvas targets the control's
// backing image, which its paint shows; a bitmap's its pixels.
class TCanvas : public TObject {
  GUI_CLASS(TCanvas, TObject)
public:
  TCanvas();
  explicit TCanvas(QImage* target);
  ~TCanvas() override;

  TFont& Font() { return *FFont; }
  TPen& Pen() { return *FPen; }
  TBrush& Brush() { return *FBrush; }
  EAntialiasingMode AntialiasingMode = EAntialiasingMode::DontCare;
  bool AutoRedraw = false;
  TNotifyEvent OnChange, OnChanging;
  QImage* Target() const { return FTarget; }
  void SetTarget(QImage* target) { FTarget = target; }
  // Called after every drawing call (a control repaints).
  std::function<void()> AfterDraw;

  void Lock();
  bool TryLock();
  void Unlock();
  void Changing() { OnChanging(this); }
  void Changed();
  void Refresh() {}

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rx, int32_t ry);
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
  void Polygon(const std::vector<QPoint>& points, bool winding, int32_t start, int32_t count);
  void Polyline(const std::vector<QPoint>& points, int32_t start, int32_t count);
  void DrawFocusRect(const TRect& r);
  void TextOut(int32_t x, int32_t y, const std::string& text);
  void TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text);
  int32_t TextWidth(const std::string& text) const;
  int32_t TextHeight(const std::string& text) const;
  TColor GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor color);
  void Clear();
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
  void Draw(int32_t x, int32_t y, TGraphic& graphic);
  bool HandleAllocated() const { return FTarget != nullptr; }

private:
  QImage FOwnImage;  // the target of a canvas made on its own
  QImage* FTarget;
  TFont* FFont;
  TPen* FPen;
  TBrush* FBrush;
  int32_t FPenX = 0, FPenY = 0;
  std::recursive_mutex* FLock;

  template <class F>
  void Paint(F&& draw, bool usePen, bool useBrush);
};

class TGraphic : public TObject {
  GUI_CLASS(TGraphic, TObject)
public:
  virtual void Clear() = 0;
  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t w) = 0;
  virtual void SetHeight(int32_t h) = 0;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  virtual void SaveToFile(const std::string& fileName) = 0;
  virtual const QImage& Image() const = 0;
  bool Modified = false;
  bool Transparent = false;
  TNotifyEvent OnChange;
};

class TStream;

class TBitmap : public TGraphic {
  GUI_CLASS(TBitmap, TGraphic)
public:
  TBitmap();
  ~TBitmap() override;
  void Clear() override {
    FImage = QImage();
    FWidth = FHeight = 0;
  }
  bool Empty() const override { return FImage.isNull(); }
  // A size with one side 0 holds no pixels but keeps the other side, so
  // that setting Width and then Height sizes a new bitmap.
  int32_t Width() const override { return FImage.isNull() ? FWidth : FImage.width(); }
  int32_t Height() const override { return FImage.isNull() ? FHeight : FImage.height(); }
  void SetWidth(int32_t w) override { SetSize(w, Height()); }
  void SetHeight(int32_t h) override { SetSize(Width(), h); }
  void SetSize(int32_t w, int32_t h);
  void LoadFromFile(const std::string& fileName) override;
  void SaveToFile(const std::string& fileName) override;
  // format: a file extension without the dot ("png"); empty guesses from
  // the data on load and means BMP on save.
  void LoadFromStream(TStream& stream, int64_t size = -1, const std::string& format = "");
  void SaveToStream(TStream& stream, const std::string& format = "");
  void SaveToFile(const std::string& fileName, const std::string& format);
  // The clipboard's image (GUI thread).
  void LoadFromClipboard();
  const QImage& Image() const override { return FImage; }
  QImage& Image() { return FImage; }
  TCanvas& Canvas();
  TColor TransparentColor = clDefault;
  int32_t TransparentMode = 0;

private:
  QImage FImage;
  int32_t FWidth = 0, FHeight = 0;
  TCanvas* FCanvas = nullptr;
};

// A picture holds one graphic, here always a bitmap: Graphic is nil while
// the bitmap is empty.
class TPicture : public TObject {
  GUI_CLASS(TPicture, TObject)
public:
  TPicture();
  ~TPicture() override;
  TBitmap& Bitmap() { return *FBitmap; }
  void SetBitmap(const TGraphic* graphic);
  TGraphic* Graphic() { return FBitmap->Empty() ? nullptr : FBitmap; }
  void SetGraphic(const TGraphic* graphic) { SetBitmap(graphic); }
  int32_t Width() const { return FBitmap->Width(); }
  int32_t Height() const { return FBitmap->Height(); }
  void Clear();
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream) { LoadFromStreamWithFileExt(stream, ""); }
  void LoadFromStreamWithFileExt(TStream& stream, const std::string& fileExt);
  // The format is fileExt's, or the file name's extension when it is empty.
  void SaveToFile(const std::string& fileName, const std::string& fileExt);
  void SaveToStream(TStream& stream) { SaveToStreamWithFileExt(stream, ""); }
  void SaveToStreamWithFileExt(TStream& stream, const std::string& fileExt);
  TNotifyEvent OnChange;
  // The control that shows the picture hears of each change.
  std::function<void()> Changed;

private:
  TBitmap* FBitmap;
  void Notify();
};

}  // namespace gui
