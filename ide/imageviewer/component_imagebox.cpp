/*
 * Shows an image in a view that scrolls and zooms, with a status bar below, and reports mouse
 * events in image coordinates. On each paint the scroll box works out the visible image rectangle
 * from bar positions and zoom, copies that part of the background to a canvas, lets the paint
 * callback draw on it, and scales the result into a display bitmap. The image box holds the
 * background and passes events on to optional callbacks. The scroll bars have to be recomputed
 * whenever the zoom, the view size or the image size changes, because painting and mouse positions
 * both derive from them.
 */
#include "ide/imageviewer/component_imagebox.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "core/base.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_statusbar.h"
#include "ide/controls/component_theme.h"
#include "ide/imageviewer/bitmap_bridge.h"
#include "target/finders/dtm.h"
#include "target/target.h"

namespace {

// These are panel indexes in the status bar; the first three must keep the order of the measure
// texts in the image box's constructor.
enum EStatusPanel { PANEL_MOUSE, PANEL_SIZE, PANEL_ZOOM, PANEL_STATUS };

// Bitmaps grow with this much slack and never shrink, so ordinary scrolling
// and resizing do not reallocate them.
constexpr int BitmapSlack = 150;

int BytesPerPixel(const QImage& Image) {
  // Zero marks a depth the pixel loops cannot handle, and CanCopy then refuses the image.
  const int depth = Image.depth();
  return depth == 24 || depth == 32 ? depth / 8 : 0;
}

// The pixel moves need both sides in the same 24- or 32-bit layout.
bool CanCopy(const QImage& Source, const QImage& Dest) {
  return BytesPerPixel(Source) != 0 && BytesPerPixel(Source) == BytesPerPixel(Dest);
}

template <int Bpp>
void PutPixel(uint8_t* Dst, const uint8_t* Src) {
  if constexpr (Bpp == 4) {
    // Going through memcpy keeps the read and write free of alignment and aliasing rules.
    uint32_t v;
    std::memcpy(&v, Src, 4);
    // The top byte is the alpha, forced to 0xFF so that a background with transparency is still
    // drawn opaque.
    v |= 0xFF000000u;
    std::memcpy(Dst, &v, 4);
  } else {
    std::memcpy(Dst, Src, 3);
  }
}

// Reads from (X, Y) in Source and writes from (0, 0) in Dest. No bounds are checked here or in the
// two scaling loops below, so the caller passes a rectangle that fits both bitmaps.
template <int Bpp>
void CopyRows(const QImage& Source, int X, int Y, int W, int H, QImage& Dest) {
  for (int k = 0; k < H; ++k) {
    const uint8_t* src = Source.constScanLine(Y + k) + X * Bpp;
    uint8_t* dst = Dest.scanLine(k);
    if constexpr (Bpp == 4) {
      const auto* s = reinterpret_cast<const uint32_t*>(src);
      auto* d = reinterpret_cast<uint32_t*>(dst);
      for (int l = 0; l < W; ++l) d[l] = s[l] | 0xFF000000u;
    } else {
      std::memcpy(dst, src, size_t(W) * 3);
    }
  }
}

// Draws each source pixel as a block of Factor by Factor. With Factor 4, a 2 by 1 area fills 8 by
// 4: row 0 is built pixel by pixel, and rows 1 to 3 are copied from the row above.
template <int Bpp>
void Replicate(int Factor, const QImage& Source, int X, int Y, int W, int H, QImage& Dest) {
  const int dw = W * Factor, dh = H * Factor;
  for (int k = 0; k < dh; ++k) {
    uint8_t* dst = Dest.scanLine(k);
    if (k % Factor != 0) {  // every row of a block is the same as its first
      std::memcpy(dst, Dest.constScanLine(k - 1), size_t(dw) * Bpp);
      continue;
    }
    const uint8_t* src = Source.constScanLine(Y + k / Factor) + X * Bpp;
    for (int l = 0; l < W; ++l, src += Bpp)
      for (int f = 0; f < Factor; ++f, dst += Bpp) PutPixel<Bpp>(dst, src);
  }
}

// Keeps the top-left pixel of each block of Factor by Factor, without averaging. The division
// drops an incomplete block at the edge: W 103 with Factor 4 gives 25 columns.
template <int Bpp>
void Decimate(int Factor, const QImage& Source, int X, int Y, int W, int H, QImage& Dest) {
  const int dw = W / Factor, dh = H / Factor;
  for (int k = 0; k < dh; ++k) {
    const uint8_t* src = Source.constScanLine(Y + k * Factor) + X * Bpp;
    uint8_t* dst = Dest.scanLine(k);
    for (int l = 0; l < dw; ++l, dst += Bpp) PutPixel<Bpp>(dst, src + size_t(l) * Factor * Bpp);
  }
}

// Chooses the pixel size once per call, so the inner loops have it as a compile-time constant.
// When the two layouts differ, Dest stays as it was.
template <template <int> class Op, class... A>
void ByPixelSize(const QImage& Source, QImage& Dest, A&&... Args) {
  if (!CanCopy(Source, Dest)) return;
  if (BytesPerPixel(Source) == 4)
    Op<4>::Run(std::forward<A>(Args)...);
  else
    Op<3>::Run(std::forward<A>(Args)...);
}

// A function template cannot be a template argument, so each pixel loop gets a struct to carry it
// into ByPixelSize.
template <int Bpp>
struct TCopyOp {
  static void Run(const QImage& S, int X, int Y, int W, int H, QImage& D) { CopyRows<Bpp>(S, X, Y, W, H, D); }
};
template <int Bpp>
struct TReplicateOp {
  static void Run(int F, const QImage& S, int X, int Y, int W, int H, QImage& D) { Replicate<Bpp>(F, S, X, Y, W, H, D); }
};
template <int Bpp>
struct TDecimateOp {
  static void Run(int F, const QImage& S, int X, int Y, int W, int H, QImage& D) { Decimate<Bpp>(F, S, X, Y, W, H, D); }
};

std::string ZoomText(int32_t Zoom) { return Format("%d%s", Zoom, "%"); }

}  // namespace

void CopyPixels(const QImage& Source, int X, int Y, int W, int H, QImage& Dest) {
  ByPixelSize<TCopyOp>(Source, Dest, Source, X, Y, W, H, Dest);
}

void ReplicatePixels(int Factor, const QImage& Source, int X, int Y, int W, int H, QImage& Dest) {
  ByPixelSize<TReplicateOp>(Source, Dest, Factor, Source, X, Y, W, H, Dest);
}

void DecimatePixels(int Factor, const QImage& Source, int X, int Y, int W, int H, QImage& Dest) {
  ByPixelSize<TDecimateOp>(Source, Dest, Factor, Source, X, Y, W, H, Dest);
}

// --- TTavikImageScrollBox ---------------------------------------------------

TTavikImageScrollBox::TTavikImageScrollBox(TTavikImageBox* Box)
    : QWidget(Box),
      FBox(Box),
      FDisplay(1, 1, QImage::Format_RGB32),
      FVert(new TTavikScrollBar(Qt::Vertical, this)),
      FHorz(new TTavikScrollBar(Qt::Horizontal, this)) {
  // paintEvent fills the whole widget, so Qt need not erase it beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is down, and the coordinate panel would
  // stand still.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  for (TTavikScrollBar* bar : {FVert, FHorz}) {
    bar->SetMax(0);
    bar->SetPageSize(0);
    bar->OnChange = [this] { update(); };
  }
}

TTavikImageScrollBox::~TTavikImageScrollBox() = default;

// The remainder takes the sign of its left side, so a position below Factor rounds up and one
// above it rounds down. With Factor 4, position 3 gives 3 + 1 = 4, and 10 gives 10 - 2 = 8.
int32_t TTavikImageScrollBox::OffsetFor(int32_t Position, int32_t Factor) {
  // Snaps the bar position to a whole number of image pixels.
  return std::max(0, Position + (Factor - Position) % Factor);
}

int32_t TTavikImageScrollBox::ScrollOffsetX() const { return OffsetFor(FHorz->Position(), FFactor); }
int32_t TTavikImageScrollBox::ScrollOffsetY() const { return OffsetFor(FVert->Position(), FFactor); }

// The result is a point of the zoomed image, not yet in image pixels.
TPoint TTavikImageScrollBox::Content(QPoint Client) const {
  return {Client.x() + ScrollOffsetX(), Client.y() + ScrollOffsetY()};
}

// Below 100 % one view pixel stands for FFactor image pixels; above it, one image pixel covers
// FFactor view pixels. With FFactor 4, a content x of 10 is image x 40 zoomed out and 2 zoomed in.
// The result is not limited to the image.
TPoint TTavikImageScrollBox::ClientToImage(TPoint Client) const {
  const TPoint c = Content({Client.X, Client.Y});
  return FZoom < 100 ? TPoint{c.X * FFactor, c.Y * FFactor} : TPoint{c.X / FFactor, c.Y / FFactor};
}

TPoint TTavikImageScrollBox::ImageToClient(TPoint Image) const {
  return {Scaled(Image.X) - ScrollOffsetX(), Scaled(Image.Y) - ScrollOffsetY()};
}

// A zoom that is not one of ZoomLevels is ignored; the nearest level is not taken instead.
void TTavikImageScrollBox::SetZoom(int32_t Zoom) {
  for (size_t i = 0; i < ZoomLevels.size(); ++i)
    if (ZoomLevels[i] == Zoom) {
      SetZoomLevel(ZoomLevels[i], ZoomFactors[i]);
      return;
    }
}

void TTavikImageScrollBox::SetZoomLevel(int32_t Zoom, int32_t Factor) {
  SetZoomLevel(Zoom, Factor, underMouse() ? std::optional(mapFromGlobal(QCursor::pos())) : std::nullopt);
}

// Factor must belong to Zoom; the callers here take both from the same index of their tables.
void TTavikImageScrollBox::SetZoomLevel(int32_t Zoom, int32_t Factor, std::optional<QPoint> Mouse) {
  TPoint centre;
  // Must come before FZoom and FFactor change, as the conversion uses both.
  if (Mouse) centre = ClientToImage({Mouse->x(), Mouse->y()});
  Zoom = std::clamp(Zoom, ZoomLevels.front(), ZoomLevels.back());
  if (Zoom == FZoom) return;
  FZoom = Zoom;
  FFactor = Factor;
  update();
  // MoveTo limits its target by the bars' Max and PageSize, so these have to match the new zoom
  // first.
  UpdateScrollBars();
  if (Mouse) MoveTo(centre);
  FBox->StatusBar()->SetPanelText(PANEL_ZOOM, ZoomText(FZoom));
}

void TTavikImageScrollBox::ZoomStep(bool ZoomIn, std::optional<QPoint> Mouse) {
  std::optional<size_t> next;
  // Relies on ZoomLevels ascending: zooming in stops at the first level above the current one,
  // zooming out keeps the last one below it. At either end next stays empty and nothing changes.
  for (size_t i = 0; i < ZoomLevels.size(); ++i) {
    if (ZoomIn && ZoomLevels[i] > FZoom) {
      next = i;
      break;
    }
    if (!ZoomIn && ZoomLevels[i] < FZoom) next = i;
  }
  if (next) SetZoomLevel(ZoomLevels[*next], ZoomFactors[*next], Mouse);
}

// Puts the point in the middle of the view: a scaled x of 500 in a view 400 wide asks for position
// 300. The cap stops the view at the image's right and bottom edges.
void TTavikImageScrollBox::MoveTo(TPoint ImageXY) {
  FHorz->SetPosition(std::min(Scaled(ImageXY.X) - width() / 2, FHorz->Max() - FHorz->PageSize()));
  FVert->SetPosition(std::min(Scaled(ImageXY.Y) - height() / 2, FVert->Max() - FVert->PageSize()));
}

bool TTavikImageScrollBox::IsPointVisible(TPoint ImageXY) const {
  // The bars lie over the view's edges, so a point beneath a shown bar does not count as visible.
  const TPoint c = ImageToClient(ImageXY);
  return c.X >= 0 && c.Y >= 0 && c.X < width() - (FVert->isVisibleTo(FBox) ? FVert->width() : 0) &&
         c.Y < height() - (FHorz->isVisibleTo(FBox) ? FHorz->height() : 0);
}

void TTavikImageScrollBox::UpdateScrollBars() {
  const int32_t sw = Scaled(FImageWidth), sh = Scaled(FImageHeight);
  FVert->SmallChange = FVert->LargeChange = FFactor;
  // The page size is set first because Max is computed from it. For height 500 and a bar of 15 the
  // page is 485, and Max is 15 + 485 + sh - 500 = sh. At Max - PageSize the last image row thus
  // sits just above the horizontal bar.
  FVert->SetPageSize(height() - FHorz->height());
  FVert->SetMax(std::max(0, FHorz->height() + FVert->PageSize() + sh - height()));
  FHorz->SmallChange = FHorz->LargeChange = FFactor;
  FHorz->SetPageSize(width() - FVert->width());
  FHorz->SetMax(std::max(0, sw - width() + FVert->width() + FHorz->PageSize()));
}

void TTavikImageScrollBox::BackgroundChanged() {
  const QImage& background = FBox->Background();
  // A new background of the same size keeps zoom and scroll position, so an image can be refreshed
  // in place. The callers request the repaint themselves.
  if (background.width() == FImageWidth && background.height() == FImageHeight) return;
  FImageWidth = background.width();
  FImageHeight = background.height();
  FZoom = 100;
  FFactor = 1;
  FHorz->SetPosition(0);
  FVert->SetPosition(0);
  UpdateScrollBars();
  FBox->StatusBar()->SetPanelText(PANEL_SIZE, Format("%d x %d", FImageWidth, FImageHeight));
  // The zoom went back to 100 %: the zoom panel says so too.
  FBox->StatusBar()->SetPanelText(PANEL_ZOOM, ZoomText(FZoom));
}

// Returns the size of the area filled in FDisplay, empty when no part of the image is in view.
QSize TTavikImageScrollBox::Render() {
  const int32_t sx = ScrollOffsetX(), sy = ScrollOffsetY();
  // The extra FFactor covers image pixels cut by the right and bottom edges. At FFactor 4, zoomed
  // in, with sx 8 and width 101, Left is 2 and Right is 113 / 4 = 28, so 26 pixels cover 104.
  // Without it, 25 pixels would cover just 100.
  TRect r{sx, sy, sx + width() + FFactor, sy + height() + FFactor};
  if (FZoom < 100) {
    r = {r.Left * FFactor, r.Top * FFactor, r.Right * FFactor, r.Bottom * FFactor};
  } else if (FZoom > 100) {
    r = {r.Left / FFactor, r.Top / FFactor, r.Right / FFactor, r.Bottom / FFactor};
  }
  r.Right = std::min(r.Right, FImageWidth);
  r.Bottom = std::min(r.Bottom, FImageHeight);
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w < 1 || h < 1) return {};
  const int32_t dw = Scaled(w), dh = Scaled(h);

  // The canvas holds the visible part at its original size, with r's top-left corner at its pixel
  // (0, 0). What the callback paints is therefore zoomed along with the image.
  FCanvas.BeginUpdate(r, w, h);
  CopyPixels(FBox->Background(), r.Left, r.Top, w, h, FCanvas.Bitmap());
  FBox->ImgPaint(FCanvas, r);
  // Each side keeps at least its old length, so growing one never shrinks the other. The canvas's
  // format is used so that the pixel moves accept the pair.
  if (FDisplay.width() < dw || FDisplay.height() < dh)
    FDisplay = QImage(std::max(dw + BitmapSlack, FDisplay.width()), std::max(dh + BitmapSlack, FDisplay.height()),
                      FCanvas.Bitmap().format());
  if (FZoom == 100)
    CopyPixels(FCanvas.Bitmap(), 0, 0, w, h, FDisplay);
  else if (FZoom > 100)
    ReplicatePixels(FFactor, FCanvas.Bitmap(), 0, 0, w, h, FDisplay);
  else
    DecimatePixels(FFactor, FCanvas.Bitmap(), 0, 0, w, h, FDisplay);
  FCanvas.EndUpdate();
  return {dw, dh};
}

void TTavikImageScrollBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Black shows wherever the image does not reach.
  painter.fillRect(rect(), Qt::black);
  const QSize shown = Render();
  // FDisplay is often larger than the area just rendered and may hold older pixels beyond it, so
  // only the shown part is drawn.
  if (!shown.isEmpty()) painter.drawImage(QPoint(0, 0), FDisplay, QRect(QPoint(0, 0), shown));
}

void TTavikImageScrollBox::LayoutBars() {
  // The horizontal bar stops short of the vertical one, or takes the full width when that one is
  // hidden.
  const int vw = FVert->isVisibleTo(this) ? FVert->width() : 0;
  FVert->setGeometry(width() - FVert->width(), 0, FVert->width(), height());
  FHorz->setGeometry(0, height() - FHorz->height(), width() - vw, FHorz->height());
}

void TTavikImageScrollBox::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutBars();
  UpdateScrollBars();
}

void TTavikImageScrollBox::UpdateMouse(QPoint Client) {
  const TPoint p = ClientToImage({Client.x(), Client.y()});
  FBox->MouseX = p.X;
  FBox->MouseY = p.Y;
}

void TTavikImageScrollBox::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  if (focusPolicy() != Qt::NoFocus) setFocus();
  const QPoint client = Event->position().toPoint();
  if (AllowMoving && Event->button() == Qt::RightButton) {
    // Stored as a content position, so later moves measure how far the grabbed point has drifted
    // from the mouse.
    FPanStart = Content(client);
    FPanning = true;
    setCursor(Qt::SizeAllCursor);
  }
  FPressed = Event->button() == Qt::LeftButton;
  UpdateMouse(client);
  FBox->ImgMouseDown(Event->button(), Event->modifiers(), FBox->MouseX, FBox->MouseY);
}

void TTavikImageScrollBox::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  const QPoint client = Event->position().toPoint();
  if (FPanning) {
    // Scrolls by the drift in whole steps: for a drift of 10 with FFactor 4, s is 2, or 2 * 4 = 8
    // when zoomed in. A smaller drift is not lost, since the start stays fixed and the next move
    // measures from it again.
    auto pan = [this](int32_t start, int32_t now, TTavikScrollBar* bar) {
      const int32_t d = std::abs(start - now);
      if (d == 0) return;
      int32_t s = d / FFactor;
      if (FZoom > 100) s *= FFactor;
      // Dragging left or up makes now smaller than start, which raises the bar position.
      if (s > 0) bar->SetPosition(bar->Position() + (start - now > 0 ? s : -s));
    };
    pan(FPanStart.Y, Content(client).Y, FVert);
    pan(FPanStart.X, Content(client).X, FHorz);
  }
  UpdateMouse(client);
  FBox->StatusBar()->SetPanelText(PANEL_MOUSE, Format("(%d, %d)", FBox->MouseX, FBox->MouseY));
  FBox->ImgMouseMove(Event->modifiers(), FBox->MouseX, FBox->MouseY);
}

void TTavikImageScrollBox::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  if (AllowMoving && Event->button() == Qt::RightButton) {
    FPanning = false;
    unsetCursor();
  }
  UpdateMouse(Event->position().toPoint());
  FBox->ImgMouseUp(Event->button(), Event->modifiers(), FBox->MouseX, FBox->MouseY);
  // A click needs both the left press and its release inside the view; dragging out before letting
  // go cancels it.
  if (FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
    FBox->ImgClick(FBox->MouseX, FBox->MouseY);
  FPressed = false;
}

void TTavikImageScrollBox::mouseDoubleClickEvent(QMouseEvent* Event) {
  QWidget::mouseDoubleClickEvent(Event);
  // Uses the position stored by an earlier mouse event, as this one does not update it.
  FBox->ImgDoubleClick(FBox->MouseX, FBox->MouseY);
}

void TTavikImageScrollBox::enterEvent(QEnterEvent* Event) {
  FBox->ImgMouseEnter();
  QWidget::enterEvent(Event);
}

void TTavikImageScrollBox::leaveEvent(QEvent* Event) {
  FPanning = false;
  FBox->StatusBar()->SetPanelText(PANEL_MOUSE, "");
  FBox->ImgMouseLeave();
  QWidget::leaveEvent(Event);
}

void TTavikImageScrollBox::wheelEvent(QWheelEvent* Event) {
  // Only the sign of the turn counts, so one event moves one zoom level, however large its delta.
  if ((Event->modifiers() & Qt::ControlModifier) && AllowZoom && Event->angleDelta().y() != 0)
    ZoomStep(Event->angleDelta().y() > 0, Event->position().toPoint());
  Event->accept();  // without Ctrl the wheel does not move the view
}

void TTavikImageScrollBox::keyPressEvent(QKeyEvent* Event) {
  QWidget::keyPressEvent(Event);
  // The callback takes the key by reference, hence the local copy; a value it writes there is not
  // read again.
  int key = Event->key();
  FBox->ImgKeyDown(key, Event->modifiers());
}

void TTavikImageScrollBox::keyReleaseEvent(QKeyEvent* Event) {
  QWidget::keyReleaseEvent(Event);
  int key = Event->key();
  FBox->ImgKeyUp(key, Event->modifiers());
}

// --- TTavikImageBox ---------------------------------------------------------

TTavikImageBox::TTavikImageBox(QWidget* Parent)
    : QWidget(Parent), FStatusBar(nullptr), FOwnBackground(0, 0, QImage::Format_RGB32), FBackground(&FOwnBackground) {
  // The outer row lets InsertLeft place a control beside both the view and the bottom panel, over
  // the full height.
  FRow = new QHBoxLayout(this);
  FRow->setContentsMargins(0, 0, 0, 0);
  FRow->setSpacing(0);
  auto* layout = new QVBoxLayout();
  layout->setSpacing(0);
  FRow->addLayout(layout, 1);
  FBottomPanel = new QWidget(this);
  FUserPanel = new QWidget(FBottomPanel);
  FStatusBar = new TTavikStatusBar(FBottomPanel);
  for (QWidget* panel : {FBottomPanel, FUserPanel}) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ToQColor(TavikComponentTheme->ColorFrame));
    panel->setPalette(palette);
    // A plain child widget does not paint its palette's window colour unless this is on.
    panel->setAutoFillBackground(true);
  }
  auto* bottom = new QVBoxLayout(FBottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  bottom->addWidget(FUserPanel);
  bottom->addWidget(FStatusBar);
  FStatusBar->SetPanelCount(4);
  const char* measures[] = {"(1235, 1234)", "1234 x 1234", "1000%"};
  for (int i = 0; i < 3; ++i) FStatusBar->SetPanelMeasureText(i, measures[i]);
  FStatusBar->SetPanelText(PANEL_ZOOM, "100%");
  FScrollBox = new TTavikImageScrollBox(this);
  layout->addWidget(FScrollBox, 1);
  layout->addWidget(FBottomPanel);
}

TTavikImageBox::~TTavikImageBox() = default;

void TTavikImageBox::InsertLeft(QWidget* Control) { FRow->insertWidget(0, Control); }

// The pixels are copied, so Image is not needed afterwards. With FreeImage the box deletes it, so
// it must come from new; it must not be null in either case.
void TTavikImageBox::SetImage(TTavikImage* Image, bool FreeImage) {
  FOwnBackground = TavikImageToBitmap(*Image);
  FBackground = &FOwnBackground;
  if (FreeImage) delete Image;
  FScrollBox->BackgroundChanged();
  // BackgroundChanged returns early for an image of the same size, so the repaint is requested
  // here.
  FScrollBox->update();
}

// Only the pointer is kept: Bitmap must not be null and must stay alive until another background
// is set.
void TTavikImageBox::SetBackground(const QImage* Bitmap) {
  FBackground = Bitmap;
  FScrollBox->BackgroundChanged();
  FScrollBox->update();
}

// Converts the whole background anew for each call. The search sees the plain background at its
// original size, without zoom or anything the paint callback drew.
template <class R, class F>
R TTavikImageBox::WithTarget(F&& Body) {
  TTavikTarget target;  // frees the image it is given, also when Body raises
  target.SetImage(BitmapToTavikImage(*FBackground).release());
  return Body(target);
}

TPointArray TTavikImageBox::FindDTM(TDTM& DTM) {
  return WithTarget<TPointArray>([&](TTavikTarget& t) { return t.FindDTMEx(DTM, -1); });
}

TPointArray TTavikImageBox::FindColor(const TColorTolerance& ColorTolerance) {
  return WithTarget<TPointArray>([&](TTavikTarget& t) { return t.FindColor(ColorTolerance); });
}

TSingleMatrix TTavikImageBox::MatchColor(const TColorTolerance& ColorTolerance) {
  return WithTarget<TSingleMatrix>([&](TTavikTarget& t) {
    return t.MatchColor(ColorTolerance.Color, ColorTolerance.ColorSpace, ColorTolerance.Multipliers);
  });
}

void TTavikImageBox::SetShowScrollBars(bool Value) {
  FShowScrollBars = Value;
  FScrollBox->VertScrollBar()->setVisible(Value);
  FScrollBox->HorzScrollBar()->setVisible(Value);
}

void TTavikImageBox::SetShowStatusBar(bool Value) {
  FShowStatusBar = Value;
  FStatusBar->setVisible(Value);
}

std::string TTavikImageBox::Status() const { return FStatusBar->GetPanelText(PANEL_STATUS); }
void TTavikImageBox::SetStatus(const std::string& Text) { FStatusBar->SetPanelText(PANEL_STATUS, Text); }

void TTavikImageBox::ImgKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  if (OnImgKeyDown) OnImgKeyDown(this, Key, Shift);
}
void TTavikImageBox::ImgKeyUp(int& Key, Qt::KeyboardModifiers Shift) {
  if (OnImgKeyUp) OnImgKeyUp(this, Key, Shift);
}
void TTavikImageBox::ImgMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  if (OnImgMouseDown) OnImgMouseDown(this, Button, Shift, X, Y);
}
void TTavikImageBox::ImgMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  if (OnImgMouseUp) OnImgMouseUp(this, Button, Shift, X, Y);
}
void TTavikImageBox::ImgMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  if (OnImgMouseMove) OnImgMouseMove(this, Shift, X, Y);
}
// R is the visible rectangle in image pixels, and the call comes before scaling.
void TTavikImageBox::ImgPaint(TTavikImageBoxCanvas& Canvas, const TRect& R) {
  if (OnImgPaint) OnImgPaint(this, Canvas, R);
}
void TTavikImageBox::ImgClick(int32_t X, int32_t Y) {
  if (OnImgClick) OnImgClick(this, X, Y);
}
void TTavikImageBox::ImgDoubleClick(int32_t X, int32_t Y) {
  if (OnImgDoubleClick) OnImgDoubleClick(this, X, Y);
}
void TTavikImageBox::ImgMouseEnter() {
  if (OnImgMouseEnter) OnImgMouseEnter(this);
}
void TTavikImageBox::ImgMouseLeave() {
  if (OnImgMouseLeave) OnImgMouseLeave(this);
}
