#include "ide/shell/tools/debugimage.h"

#include <QDockWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "core/base.h"
#include "core/threading.h"
#include "host/scriptcommunication.h"
#include "ide/controls/component_statusbar.h"
#include "ide/imageviewer/component_imagebox.h"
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

void TTavikDebugImageForm::SetSize(int Width, int Height, bool EnsureVisible) {
  QWidget* frame = Frame();
  if (Width >= 0 && Height >= 0) {
    int needed = Height + (ImageBox->ShowStatusBar() ? ImageBox->StatusBar()->sizeHint().height() : 0);
    if (frame != this) needed += frame->height() - height();  // the site's header and borders
    int width = frame->width(), height = frame->height();
    if (width < Width) width = std::min(Width, MaxWidth);
    if (height < needed) height = std::min(needed, MaxHeight);
    frame->resize(width, height);
  }
  if (EnsureVisible) {
    frame->show();
    frame->raise();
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
