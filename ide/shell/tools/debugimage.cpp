#include "ide/shell/tools/debugimage.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "core/base.h"
#include "core/threading.h"
#include "host/scriptcommunication.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_statusbar.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/form_main.h"
#include "ide/widgets/gui_application.h"
#include "image/image_heatmap.h"

TTavikDebugImageForm* TavikDebugImageForm = nullptr;
TTavikDebugMatrixForm* TavikDebugMatrixForm = nullptr;

namespace {

constexpr int PaintIntervalMs = 10;

// A spare of the message's size, reused when it already has it. Null when
// the memory is not there; the rows are then read and dropped.
void SizeSpare(QImage& Spare, int Width, int Height) {
  if (Spare.width() != Width || Spare.height() != Height || Spare.format() != QImage::Format_RGB32)
    Spare = QImage(Width, Height, QImage::Format_RGB32);
}

}  // namespace

TTavikDebugImageForm::TTavikDebugImageForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikDebugImageForm");
  setWindowTitle("Debug Image");
  // Room for a first image before one arrives; each image grows it.
  resize(gui::Scale96ToScreen(400), gui::Scale96ToScreen(300));
  ImageBox = new TTavikImageBox(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ImageBox);
  FPaintTimer = new QTimer(this);
  FPaintTimer->setSingleShot(true);
  FPaintTimer->setInterval(PaintIntervalMs);
  connect(FPaintTimer, &QTimer::timeout, this, [this] { ImageBox->ScrollBox()->update(); });
}

TTavikDebugImageForm::~TTavikDebugImageForm() {
  if (TavikDebugImageForm == this) TavikDebugImageForm = nullptr;
  if (TavikDebugMatrixForm == this) TavikDebugMatrixForm = nullptr;
  // The box shows the bitmaps of this window: it goes before them.
  delete ImageBox;
}

QWidget* TTavikDebugImageForm::Frame() {
  if (auto* site = dynamic_cast<QDockWidget*>(parentWidget())) return site;
  return this;
}

void TTavikDebugImageForm::NeedPaint() {
  if (!FPaintTimer->isActive()) FPaintTimer->start();
}

void TTavikDebugImageForm::ShowSpare(bool Show, bool EnsureVisible) {
  std::swap(FShown, FSpare);
  ImageBox->SetBackground(&FShown);
  if (Show) SetSize(FShown.width(), FShown.height(), EnsureVisible);
  else if (EnsureVisible) SetSize(-1, -1, true);
  NeedPaint();
}

void TTavikDebugImageForm::ReceiveImage(TTavikIPCInputStream& Input) {
  std::lock_guard lock(FLock);
  const TDebugImageHeader header = ReadDebugImageHeader(Input);
  SizeSpare(FSpare, header.Width, header.Height);
  const size_t rowBytes = size_t(header.Width) * 4;
  // The channel's pixels are B, G, R, A in memory, the layout of the box's
  // 32-bit bitmaps, so rows go straight into the bitmap.
  std::vector<uint8_t> dropped(FSpare.isNull() ? rowBytes : 0);
  for (int y = 0; y < header.Height; y++)
    Input.Read(FSpare.isNull() ? dropped.data() : FSpare.scanLine(y), rowBytes);
  if (FSpare.isNull()) RaiseTavikException("Debug image of %d x %d does not fit in memory", header.Width, header.Height);
  RunOnMainThread([&] { ShowSpare(header.Show, header.EnsureVisible); });
}

void TTavikDebugImageForm::CloseWindow() { Frame()->close(); }

void TTavikDebugImageForm::SetMaxSize(int Width, int Height) {
  auto* site = dynamic_cast<QDockWidget*>(parentWidget());
  if (site == nullptr || (Width == MaxWidth && Height == MaxHeight)) return;
  MaxWidth = Width;
  MaxHeight = Height;
  if (Width < site->width()) site->resize(Width, site->height());
  if (MaxHeight < site->height()) site->resize(site->width(), MaxHeight);
}

void TTavikDebugImageForm::ShowFrame() {
  auto* site = dynamic_cast<TTavikDockSite*>(parentWidget());
  if (site != nullptr && TavikMainForm != nullptr && TavikMainForm->Docking != nullptr) {
    TavikMainForm->Docking->ShowDockSite(site, false);  // shown by a script
    return;
  }
  QWidget* frame = Frame();
  frame->show();
  frame->raise();
}

void TTavikDebugImageForm::SetSize(int Width, int Height, bool EnsureVisible) {
  // Shown first: a site the layout never placed floats from then on, and a
  // shown frame tells how much its header and borders take.
  if (EnsureVisible) ShowFrame();
  if (Width < 0 || Height < 0) return;
  QWidget* frame = Frame();
  // What the frame needs beyond the image: its header and borders, the
  // status bar and the view's scroll bars.
  const TTavikImageScrollBox* view = ImageBox->ScrollBox();
  QSize chrome;
  if (frame->isVisible()) {
    chrome = frame->size() - view->size();
    if (view->HorzScrollBar()->isVisible()) chrome.rheight() += view->HorzScrollBar()->height();
    if (view->VertScrollBar()->isVisible()) chrome.rwidth() += view->VertScrollBar()->width();
  } else {
    chrome = frame == this ? QSize(0, 0) : frame->sizeHint() - sizeHint();
    if (ImageBox->ShowStatusBar()) chrome.rheight() += ImageBox->StatusBar()->height();
  }
  const int needed = Height + chrome.height();
  const int neededWidth = Width + chrome.width();
  int width = frame->width(), height = frame->height();
  if (width < neededWidth) width = std::min(neededWidth, MaxWidth);
  if (height < needed) height = std::min(needed, MaxHeight);
  auto* site = dynamic_cast<QDockWidget*>(frame);
  auto* main = site != nullptr ? dynamic_cast<QMainWindow*>(site->parentWidget()) : nullptr;
  if (main != nullptr && !site->isFloating() && main->dockWidgetArea(site) != Qt::NoDockWidgetArea) {
    // A docked site takes its size from the main window's layout.
    main->resizeDocks({site}, {width}, Qt::Horizontal);
    main->resizeDocks({site}, {height}, Qt::Vertical);
  } else {
    frame->resize(width, height);
    // Grown past the screen's edge, it moves back onto the screen.
    const QRect area = WorkAreaOf(frame);
    if (frame->isWindow() && !area.contains(frame->frameGeometry())) CentreWindow(frame, area);
  }
}

TTavikDebugMatrixForm::TTavikDebugMatrixForm(QWidget* Parent) : TTavikDebugImageForm(Parent) {
  setObjectName("TavikDebugMatrixForm");
  setWindowTitle("Debug Matrix");
  ImageBox->OnImgMouseMove = [this](TTavikImageBox* Box, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    const std::string text = CellText(X, Y);
    if (!text.empty()) Box->SetStatus(text);
  };
  ImageBox->OnImgDoubleClick = [this](TTavikImageBox*, int32_t X, int32_t Y) {
    const std::string text = CellText(X, Y);
    if (!text.empty()) OutputLine(EOutputLineFlag::FOCUS, text);
  };
}

std::string TTavikDebugMatrixForm::CellText(int X, int Y) const {
  if (Y < 0 || size_t(Y) >= Matrix.size() || X < 0 || size_t(X) >= Matrix[Y].size()) return "";
  return Format("Matrix[%d,%d] := %.5f", Y, X, Matrix[Y][X]);
}

void TTavikDebugMatrixForm::ReceiveImage(TTavikIPCInputStream& Input) {
  std::lock_guard lock(FLock);
  TDebugMatrixData data = ReadDebugMatrix(Input);
  TSingleMatrix scaled = NormMinMax(data.Matrix, 0, 1);
  SizeSpare(FSpare, data.Width, data.Height);
  if (FSpare.isNull()) RaiseTavikException("Debug matrix of %d x %d does not fit in memory", data.Width, data.Height);
  for (int y = 0; y < data.Height; y++) {
    auto* row = reinterpret_cast<QRgb*>(FSpare.scanLine(y));
    for (int x = 0; x < data.Width; x++) {
      uint8_t r, g, b;
      ColorMapToRGB(data.ColorMapType, scaled[y][x], r, g, b);
      row[x] = qRgb(r, g, b);
    }
  }
  RunOnMainThread([&] {
    Matrix = std::move(scaled);
    ShowSpare(data.Show, data.EnsureVisible);
  });
}
