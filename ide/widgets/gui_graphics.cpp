/*
 * Implements drawing into QImage pixels and the loading, saving and sizing of those images. Canvas
 * drawing calls pass through Paint, which turns the pen, brush, pen mode and font into QPainter
 * state, runs the shape's own code and then reports the change; setting one pixel goes to the
 * image directly. A bitmap owns its pixels and creates a canvas over them on first use, and a
 * picture wraps one bitmap and adds its own notifications. Loaded images are converted to RGB32,
 * so the rest of the code meets one pixel format.
 */
#include "ide/widgets/gui_graphics.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/base.h"
#include "ide/widgets/gui_streams.h"

namespace gui {

// Red sits in the low byte, so 0x0000FF gives pure red and 0xFF0000 pure blue. The two marker
// colours become white, so a caller that wants another default must test for clDefault first, as
// TextOut does.
QColor ToQColor(TColor color) {
  if (color == clDefault || color == clNone) return QColor(255, 255, 255);
  const uint32_t c = static_cast<uint32_t>(color);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The reverse packing: red 255, green 128, blue 0 gives 0x0080FF. Alpha is dropped.
TColor FromQColor(const QColor& color) {
  return static_cast<TColor>(uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16);
}

// --- TFont

void TFont::Modified() {
  // Between BeginUpdate and EndUpdate the count is above zero and setters stay silent; the
  // outermost EndUpdate then reports once.
  if (FUpdateCount == 0) Changed();
}
void TFont::SetName(const std::string& name) {
  FName = name;
  Modified();
}
void TFont::SetSize(int32_t size) {
  FSize = size;
  Modified();
}
// Points become pixels, negated to mark a character height: size 10 at 96 per inch is 13.33,
// rounded to 13 and returned as -13. Size 0 stays 0, meaning the default size.
int32_t TFont::Height() const { return FSize == 0 ? 0 : -static_cast<int32_t>(std::lround(FSize * PixelsPerInch / 72.0)); }
// The sign is ignored, so 13 and -13 both give 9.75 points, rounded to 10, which undoes Height for
// that size.
void TFont::SetHeight(int32_t height) { SetSize(static_cast<int32_t>(std::lround(std::abs(height) * 72.0 / PixelsPerInch))); }
void TFont::SetColor(TColor color) {
  FColor = color;
  Modified();
}
void TFont::SetStyle(uint32_t style) {
  // Keeps the four style bits and drops the rest, so IsEqual never sees a difference in bits that
  // have no meaning here.
  FStyle = style & 15;
  Modified();
}
void TFont::EndUpdate() {
  // A call without a matching BeginUpdate does nothing, so the count cannot go below zero. The
  // closing call reports even if no setter ran in between.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

// Writes the fields directly instead of through the setters, so listeners hear one change and not
// one per property. PixelsPerInch, the event handlers and the update count stay those of this
// font.
void TFont::Assign(const TFont& other) {
  FName = other.FName;
  FSize = other.FSize;
  FColor = other.FColor;
  FStyle = other.FStyle;
  Orientation = other.Orientation;
  Pitch = other.Pitch;
  Quality = other.Quality;
  Modified();
}

bool TFont::IsEqual(const TFont& o) const {
  return FName == o.FName && FSize == o.FSize && FColor == o.FColor && FStyle == o.FStyle &&
         Orientation == o.Orientation && Pitch == o.Pitch && Quality == o.Quality;
}

// Compares with a freshly made font, so the defaults live in one place, the field initialisers of
// the class.
bool TFont::IsDefault() const { return IsEqual(TFont()); }
void TFont::SetDefault() { Assign(TFont()); }

QFont TFont::ToQFont() const {
  QFont font;
  // The name "default" is a marker and not a family; leaving the family unset keeps Qt's
  // application font.
  if (FName != "default") font.setFamily(QString::fromStdString(FName));
  // Qt accepts only point sizes above zero, so size 0 keeps the size Qt chose.
  if (FSize > 0) font.setPointSize(FSize);
  font.setBold(FStyle & fsBold);
  font.setItalic(FStyle & fsItalic);
  font.setUnderline(FStyle & fsUnderline);
  font.setStrikeOut(FStyle & fsStrikeOut);
  if (Pitch == EFontPitch::Fixed) font.setFixedPitch(true);
  if (Quality == EFontQuality::NonAntialiased) font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// QFontInfo describes the font the system really matched, which may differ from the family asked
// for.
bool TFont::IsMonoSpace() const { return QFontInfo(ToQFont()).fixedPitch(); }

// The pen's fields are public and a direct write tells nobody; Assign copies them and then reports
// one change.
void TPen::Assign(const TPen& o) {
  Color = o.Color;
  Cosmetic = o.Cosmetic;
  Mode = o.Mode;
  Style = o.Style;
  Width = o.Width;
  Changed();
}

void TBrush::Assign(const TBrush& o) {
  Color = o.Color;
  Style = o.Style;
  Changed();
}

// --- TCanvas

namespace {

// The raster operation of a pen mode and the source colour it combines:
// modes that ignore the pen draw a fixed colour.
struct TRasterOp {
  QPainter::CompositionMode Mode;
  int Source;  // 0 the pen, 1 black, 2 white
  // False unless given, so the two-value entries below draw with the pen; Nop sets it to leave the
  // pen out.
  bool Skip = false;
};

// In Qt's names the source is the pen and the destination the pixel already there. With Xor, pen
// 0xFF over 0x0F gives 0xF0, and the same again brings 0x0F back; MaskPenNot with pen 0xFF over
// 0xF0 gives 0x0F.
TRasterOp RasterOpOf(EPenMode mode) {
  using Q = QPainter;
  switch (mode) {
    case EPenMode::Black: return {Q::CompositionMode_Source, 1};
    case EPenMode::White: return {Q::CompositionMode_Source, 2};
    case EPenMode::Nop: return {Q::CompositionMode_Destination, 0, true};
    case EPenMode::Not: return {Q::RasterOp_NotDestination, 0};
    case EPenMode::Copy: return {Q::CompositionMode_SourceOver, 0};
    case EPenMode::NotCopy: return {Q::RasterOp_NotSource, 0};
    case EPenMode::MergePenNot: return {Q::RasterOp_SourceOrNotDestination, 0};
    case EPenMode::MaskPenNot: return {Q::RasterOp_SourceAndNotDestination, 0};
    case EPenMode::MergeNotPen: return {Q::RasterOp_NotSourceOrDestination, 0};
    case EPenMode::MaskNotPen: return {Q::RasterOp_NotSourceAndDestination, 0};
    case EPenMode::Merge: return {Q::RasterOp_SourceOrDestination, 0};
    case EPenMode::NotMerge: return {Q::RasterOp_NotSourceAndNotDestination, 0};
    case EPenMode::Mask: return {Q::RasterOp_SourceAndDestination, 0};
    case EPenMode::NotMask: return {Q::RasterOp_NotSourceOrNotDestination, 0};
    case EPenMode::Xor: return {Q::RasterOp_SourceXorDestination, 0};
    case EPenMode::NotXor: return {Q::RasterOp_NotSourceXorDestination, 0};
  }
  // Reached only by a value outside the enum, such as one cast from an integer; it then draws like
  // Copy.
  return {Q::CompositionMode_SourceOver, 0};
}

Qt::PenStyle QtPenStyle(EPenStyle style) {
  switch (style) {
    case EPenStyle::Dash: return Qt::DashLine;
    case EPenStyle::Dot: return Qt::DotLine;
    case EPenStyle::DashDot: return Qt::DashDotLine;
    case EPenStyle::DashDotDot: return Qt::DashDotDotLine;
    case EPenStyle::Clear: return Qt::NoPen;
    // InsideFrame and Pattern have no case of their own and come out solid, like Solid itself.
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle QtBrushStyle(EBrushStyle style) {
  switch (style) {
    case EBrushStyle::Clear: return Qt::NoBrush;
    case EBrushStyle::Horizontal: return Qt::HorPattern;
    case EBrushStyle::Vertical: return Qt::VerPattern;
    case EBrushStyle::FDiagonal: return Qt::FDiagPattern;
    case EBrushStyle::BDiagonal: return Qt::BDiagPattern;
    case EBrushStyle::Cross: return Qt::CrossPattern;
    case EBrushStyle::DiagCross: return Qt::DiagCrossPattern;
    // Image and Pattern brushes also end here and fill with the plain brush colour.
    default: return Qt::SolidPattern;
  }
}

// QRect built from two points includes both, while callers pass an exclusive far corner, hence the
// minus one: 0, 0, 10, 10 covers pixels 0 to 9, ten wide.
QRect RectOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)); }

}  // namespace

TCanvas::TCanvas() : TCanvas(nullptr) {}

TCanvas::TCanvas(QImage* target)
    : FTarget(target), FFont(new TFont), FPen(new TPen), FBrush(new TBrush), FLock(new std::recursive_mutex) {
  // A canvas made without a target uses its own image, which starts null; Paint returns early
  // until that image is given a size.
  if (FTarget == nullptr) FTarget = &FOwnImage;
}

TCanvas::~TCanvas() {
  delete FFont;
  delete FPen;
  delete FBrush;
  delete FLock;
}

// The mutex is recursive, so a thread may lock again while holding it, with one Unlock for each
// Lock. The drawing methods do not lock by themselves; a caller that shares a canvas holds the
// lock around its whole sequence.
void TCanvas::Lock() { FLock->lock(); }
bool TCanvas::TryLock() { return FLock->try_lock(); }
void TCanvas::Unlock() { FLock->unlock(); }

void TCanvas::Changed() {
  OnChange(this);
  if (AfterDraw) AfterDraw();
}

// Runs draw with a painter set up from the canvas state. usePen and useBrush say whether the shape
// wants them; when false the painter gets no pen or no brush, and draw may set its own. A null
// image means no drawing and no notifications.
template <class F>
void TCanvas::Paint(F&& draw, bool usePen, bool useBrush) {
  if (FTarget == nullptr || FTarget->isNull()) return;
  const TRasterOp op = RasterOpOf(FPen->Mode);
  Changing();
  {
    // The inner block ends the painter before Changed runs, so that handlers may read, repaint or
    // replace the image without a painter still active on it.
    QPainter painter(FTarget);
    // DontCare counts as off; only On smooths the edges.
    painter.setRenderHint(QPainter::Antialiasing, AntialiasingMode == EAntialiasingMode::On);
    if (usePen && FPen->Style != EPenStyle::Clear && !op.Skip) {
      const QColor color = op.Source == 1 ? QColor(Qt::black) : op.Source == 2 ? QColor(Qt::white) : ToQColor(FPen->Color);
      // A width of 0 or less is raised to 1. Square caps and mitred joins keep line ends and
      // rectangle corners sharp.
      QPen pen(color, std::max(1, FPen->Width), QtPenStyle(FPen->Style), Qt::SquareCap, Qt::MiterJoin);
      pen.setCosmetic(FPen->Cosmetic);
      painter.setPen(pen);
    } else {
      painter.setPen(Qt::NoPen);
    }
    if (useBrush && FBrush->Style != EBrushStyle::Clear)
      painter.setBrush(QBrush(ToQColor(FBrush->Color), QtBrushStyle(FBrush->Style)));
    else
      painter.setBrush(Qt::NoBrush);
    // The mode applies to whatever draw does, so brush fills, text and copied images follow the
    // pen mode too unless draw sets another mode.
    painter.setCompositionMode(op.Mode);
    painter.setFont(FFont->ToQFont());
    draw(painter);
  }
  Changed();
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
  FPenX = x;
  FPenY = y;
}

void TCanvas::LineTo(int32_t x, int32_t y) {
  Paint([&](QPainter& p) { p.drawLine(FPenX, FPenY, x, y); }, true, false);
  // The position moves after the drawing, since the lambda reads the old one as its start. It
  // moves even when there is no image to draw on.
  MoveTo(x, y);
}

void TCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

// Shapes cover x1..x2-1 and y1..y2-1, pen inside, as the platform draws them.
void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Paint([&](QPainter& p) {
    // The fill covers the full rectangle and comes first, so that the outline lies on top of it.
    if (p.brush().style() != Qt::NoBrush) p.fillRect(RectOf(x1, y1, x2, y2), p.brush());
    // A one-pixel outline reaches one pixel beyond the QRect's size, so the rectangle shrinks by
    // one: for 0, 0, 10, 10 it is 9 wide and the line runs over pixels 0 and 9.
    if (p.pen().style() != Qt::NoPen) p.drawRect(RectOf(x1, y1, x2, y2).adjusted(0, 0, -1, -1));
  }, true, true);
}

void TCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Paint([&](QPainter& p) { p.fillRect(RectOf(x1, y1, x2, y2), p.brush()); }, false, true);
}

void TCanvas::Frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Paint([&](QPainter& p) { p.drawRect(RectOf(x1, y1, x2, y2).adjusted(0, 0, -1, -1)); }, true, false);
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rx, int32_t ry) {
  // rx and ry are the full width and height of the corner ellipse, while Qt takes radii, so 10
  // becomes 5.
  Paint([&](QPainter& p) { p.drawRoundedRect(RectOf(x1, y1, x2, y2).adjusted(0, 0, -1, -1), rx / 2.0, ry / 2.0); }, true,
        true);
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Paint([&](QPainter& p) { p.drawEllipse(RectOf(x1, y1, x2, y2).adjusted(0, 0, -1, -1)); }, true, true);
}

void TCanvas::Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  // Screen y grows downwards, so subtracting from cy makes angles grow anticlockwise, as Qt
  // expects. A point right of the centre is at 0 degrees, one straight above at 90.
  const double a1 = std::atan2(cy - sy, sx - cx) * 180 / M_PI, a2 = std::atan2(cy - ey, ex - cx) * 180 / M_PI;
  double span = a2 - a1;
  // Keeps the sweep anticlockwise: from 90 to 0 is -90 and becomes 270. Equal angles give the full
  // 360. Qt then takes sixteenths of a degree, so 90 is passed as 1440.
  if (span <= 0) span += 360;
  Paint([&](QPainter& p) { p.drawPie(RectOf(x1, y1, x2, y2), static_cast<int>(a1 * 16), static_cast<int>(span * 16)); },
        true, true);
}

void TCanvas::Polygon(const std::vector<QPoint>& points, bool winding, int32_t start, int32_t count) {
  // A negative count means all points from start on: with 5 points and start 2 it becomes 3.
  if (count < 0) count = static_cast<int32_t>(points.size()) - start;
  // An empty or out-of-range slice draws nothing and raises no event, which keeps the pointer
  // arithmetic below inside the vector.
  if (start < 0 || count <= 0 || start + count > static_cast<int32_t>(points.size())) return;
  Paint([&](QPainter& p) { p.drawPolygon(points.data() + start, count, winding ? Qt::WindingFill : Qt::OddEvenFill); },
        true, true);
}

void TCanvas::Polyline(const std::vector<QPoint>& points, int32_t start, int32_t count) {
  if (count < 0) count = static_cast<int32_t>(points.size()) - start;
  if (start < 0 || count <= 0 || start + count > static_cast<int32_t>(points.size())) return;
  Paint([&](QPainter& p) { p.drawPolyline(points.data() + start, count); }, true, false);
}

// One pixel on, one off, inverting what is there, so that drawing the same
// rectangle twice removes it.
void TCanvas::DrawFocusRect(const TRect& r) {
  Paint([&](QPainter& p) {
    QPen pen(Qt::white, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Set inside the callback, as it must replace the mode Paint has just installed. White xor a
    // pixel inverts it: 0x20 becomes 0xDF, and a second call restores 0x20.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  }, false, false);
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  Paint([&](QPainter& p) {
    const QFontMetrics metrics(p.font());
    const QString s = QString::fromStdString(text);
    const QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
    if (FBrush->Style != EBrushStyle::Clear) p.fillRect(box, ToQColor(FBrush->Color));
    // ToQColor would turn clDefault into white, so the default text colour is mapped to black
    // here.
    p.setPen(ToQColor(FFont->Color() == clDefault ? 0 : FFont->Color()));
    // Qt places text by its baseline while y is the top of the text: y 10 with an ascent of 12
    // draws at 22.
    p.drawText(x, y + metrics.ascent(), s);
  }, false, false);
  // Leaves the pen at the right end of the text, so that a following LineTo starts there.
  MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text) {
  Paint([&](QPainter& p) {
    // Text outside r is cut off. Unlike TextOut, this fills no background and leaves the pen
    // position alone.
    p.setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
    p.setPen(ToQColor(FFont->Color() == clDefault ? 0 : FFont->Color()));
    p.drawText(x, y + QFontMetrics(p.font()).ascent(), QString::fromStdString(text));
  }, false, false);
}

int32_t TCanvas::TextWidth(const std::string& text) const {
  return QFontMetrics(FFont->ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

int32_t TCanvas::TextHeight(const std::string&) const { return QFontMetrics(FFont->ToQFont()).height(); }

TColor TCanvas::GetPixel(int32_t x, int32_t y) const {
  // valid is false for every point of a null image, so this test covers an empty target as well.
  if (FTarget == nullptr || !FTarget->valid(x, y)) return clNone;
  return FromQColor(FTarget->pixelColor(x, y));
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  if (FTarget == nullptr || !FTarget->valid(x, y)) return;
  // This bypasses Paint, so the pen mode has no effect and both notifications must be raised here.
  Changing();
  FTarget->setPixelColor(x, y, ToQColor(color));
  Changed();
}

void TCanvas::Clear() {
  if (FTarget == nullptr) return;
  // Fills with the current brush, not with a fixed background colour.
  FillRect(0, 0, FTarget->width(), FTarget->height());
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
  if (source.FTarget == nullptr) return;
  // Taking a copy first lets source and destination be the same canvas, even with overlapping
  // areas. The copy is stretched if the sizes differ: 10 by 10 drawn into 20 by 20 doubles.
  const QImage part = source.FTarget->copy(src.Left, src.Top, src.Width(), src.Height());
  Paint([&](QPainter& p) { p.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), part); }, false, false);
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic& graphic) {
  if (graphic.Empty()) return;
  Paint([&](QPainter& p) { p.drawImage(x, y, graphic.Image()); }, false, false);
}

// --- TBitmap

TBitmap::TBitmap() = default;
// The canvas points at FImage, which is destroyed after this body, so the canvas goes first.
TBitmap::~TBitmap() { delete FCanvas; }

void TBitmap::SetSize(int32_t w, int32_t h) {
  if (w == Width() && h == Height()) return;
  // The sides are kept even when the image comes out null: on a new bitmap, width 40 gives 40 by 0
  // without pixels, and height 20 then makes a real 40 by 20 image.
  FWidth = std::max(0, w);
  FHeight = std::max(0, h);
  QImage image(FWidth, FHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (!FImage.isNull()) {
    // The old pixels stay at the top left, cropped when the bitmap shrinks and surrounded by white
    // when it grows.
    QPainter painter(&image);
    painter.drawImage(0, 0, FImage);
  }
  // Replaces the contents of FImage and not its address, so a canvas created earlier still targets
  // the new pixels.
  FImage = std::move(image);
  Modified = true;
  OnChange(this);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  QImage image;
  // Loading into a local image keeps the current picture when the file cannot be read.
  if (!image.load(QString::fromStdString(fileName))) RaiseTavikException("Unable to load image \"%s\"", fileName);
  FImage = image.convertToFormat(QImage::Format_RGB32);
  OnChange(this);
}

namespace {

// Takes an extension with or without its dot: ".png" and "png" both give "png", and an empty
// format gives the fallback.
std::string FormatOr(const std::string& format, const char* fallback) {
  std::string f = format.empty() ? fallback : format;
  if (!f.empty() && f[0] == '.') f.erase(0, 1);
  return f;
}

}  // namespace

void TBitmap::SaveToFile(const std::string& fileName) { SaveToFile(fileName, "BMP"); }

void TBitmap::SaveToFile(const std::string& fileName, const std::string& format) {
  if (!FImage.save(QString::fromStdString(fileName), FormatOr(format, "BMP").c_str()))
    RaiseTavikException("Unable to save image \"%s\"", fileName);
}

void TBitmap::LoadFromStream(TStream& stream, int64_t size, const std::string& format) {
  // A negative size means the rest of the stream: size 100 at position 30 reads 70 bytes.
  if (size < 0) size = stream.Size() - stream.Position();
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  stream.ReadBuffer(bytes.data(), size);
  QImage image;
  const std::string f = FormatOr(format, "");
  // If the named format does not fit the data, the second attempt lets Qt detect it from the
  // bytes, so a wrong extension alone does not fail the load.
  if (!image.loadFromData(bytes, f.empty() ? nullptr : f.c_str()) && !image.loadFromData(bytes))
    RaiseTavikException("Unable to load image from stream");
  FImage = image.convertToFormat(QImage::Format_RGB32);
  OnChange(this);
}

void TBitmap::SaveToStream(TStream& stream, const std::string& format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding goes to memory first, so a failed encode writes nothing to the stream.
  if (!FImage.save(&buffer, FormatOr(format, "BMP").c_str())) RaiseTavikException("Unable to save image to stream");
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::LoadFromClipboard() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) RaiseTavikException("Unsupported clipboard format");
  FImage = image.convertToFormat(QImage::Format_RGB32);
  OnChange(this);
}

TCanvas& TBitmap::Canvas() {
  // Created on first use and kept until the bitmap is destroyed; the returned reference must not
  // outlive the bitmap.
  if (FCanvas == nullptr) FCanvas = new TCanvas(&FImage);
  return *FCanvas;
}

// --- TPicture

TPicture::TPicture() : FBitmap(new TBitmap) {}
TPicture::~TPicture() { delete FBitmap; }

void TPicture::Notify() {
  OnChange(this);
  if (Changed) Changed();
}

void TPicture::SetBitmap(const TGraphic* graphic) {
  FBitmap->Clear();
  // A graphic without pixels can still carry one side, such as 40 by 0, and SetSize preserves that
  // where copying the null image would lose it.
  if (graphic != nullptr && graphic->Image().isNull()) FBitmap->SetSize(graphic->Width(), graphic->Height());
  else if (graphic != nullptr) FBitmap->Image() = graphic->Image().convertToFormat(QImage::Format_RGB32);
  Notify();
}

void TPicture::Clear() {
  FBitmap->Clear();
  Notify();
}

void TPicture::LoadFromFile(const std::string& fileName) {
  FBitmap->LoadFromFile(fileName);
  Notify();
}

void TPicture::LoadFromStreamWithFileExt(TStream& stream, const std::string& fileExt) {
  FBitmap->LoadFromStream(stream, -1, fileExt);
  Notify();
}

void TPicture::SaveToFile(const std::string& fileName, const std::string& fileExt) {
  std::string format = fileExt;
  if (format.empty()) {
    const size_t dot = fileName.rfind('.');
    // The dot counts only in the last path component: "/a.b/file" has a slash after its dot, so
    // the format stays empty and the bitmap is saved as BMP.
    if (dot != std::string::npos && fileName.find('/', dot) == std::string::npos) format = fileName.substr(dot + 1);
  }
  FBitmap->SaveToFile(fileName, format);
}

void TPicture::SaveToStreamWithFileExt(TStream& stream, const std::string& fileExt) {
  FBitmap->SaveToStream(stream, fileExt);
}

}  // namespace gui
