/*
 * Shows the pixels around an image point enlarged, or one plain colour, next to a text describing
 * the pixel. The sign of FColour picks the mode: LoadPixels sets it to -1 and fills the bitmap,
 * while SetColor stores a colour that paintEvent draws instead of the bitmap. The panel's Move and
 * ShowColor do no drawing themselves; they replace the queued update, and that update later fills
 * the zoom view and the label together.
 */
#include "ide/imageviewer/component_imageboxzoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/base.h"
#include "ide/controls/colors.h"
#include "ide/controls/fonthelpers.h"

namespace {

// Outer border spacing of the panel and the space right of its zoom view.
constexpr int PanelSpacing = 5;
constexpr int LabelGap = 10;

}  // namespace

TTavikImageBoxZoom::TTavikImageBoxZoom(QWidget* Parent) : QWidget(Parent), FBitmap(5, 5, QImage::Format_RGB32) {
  FBitmap.fill(Qt::black);
  SetZoom(5, 5);
}

void TTavikImageBoxZoom::SetZoom(int Count, int Size) {
  // An odd FN gives the grid a true centre pixel. FS is taken from Count before rounding, so
  // SetZoom(4, 5) yields FN = 5 and FS = 9, and a widget of 2 * 5 * 9 + 2 = 92 pixels a side.
  FN = Count % 2 == 1 ? Count : Count + 1;
  FS = Count + Size;
  FBitmap = QImage(FN, FN, QImage::Format_RGB32);
  FBitmap.fill(Qt::black);
  setFixedSize(sizeHint());
  updateGeometry();
}

QSize TTavikImageBoxZoom::sizeHint() const { return {2 * FN * FS + 2, 2 * FN * FS + 2}; }

void TTavikImageBoxZoom::SetColor(TColor Color) {
  if (Color == FColour) return;
  FColour = Color;
  update();
}

void TTavikImageBoxZoom::LoadPixels(const QImage& Source, int X, int Y) {
  // Leaves swatch mode; with a colour still set, paintEvent would return before reaching the
  // bitmap.
  FColour = -1;
  const int c = FN / 2;
  for (int j = 0; j < FBitmap.height(); ++j)
    for (int i = 0; i < FBitmap.width(); ++i) {
      const TColor color = ColorAt(Source, X - c + i, Y - c + j);
      FBitmap.setPixel(i, j, ToQColor(color).rgb());
    }
  update();
}

void TTavikImageBoxZoom::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (FColour >= 0) {
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(FColour));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  const QPoint centre(width() / 2, height() / 2);
  painter.drawImage(QRect(1, 1, width() - 2, height() - 2), FBitmap);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(ToQColor(BorderColor));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(ToQColor(0x00FF00));
  // Each source pixel covers 2 * FS screen pixels. At width 92 and FS = 9 the centre is 46, so the
  // marker spans 37 to 54, exactly the third 18-pixel cell after the 1-pixel border.
  painter.drawRect(QRect(QPoint(centre.x() - FS, centre.y() - FS), QPoint(centre.x() + FS - 1, centre.y() + FS - 1)));
}

TTavikImageBoxZoomPanel::TTavikImageBoxZoomPanel(QWidget* Parent) : QWidget(Parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(PanelSpacing, PanelSpacing, PanelSpacing, PanelSpacing);
  row->setSpacing(LabelGap);
  FZoom = new TTavikImageBoxZoom(this);
  FZoom->SetZoom(4, 5);
  FLabel = new QLabel(this);
  row->addWidget(FZoom, 0, Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(FLabel, 1, Qt::AlignVCenter);
}

TTavikImageBoxZoomPanel::~TTavikImageBoxZoomPanel() = default;

std::string TTavikImageBoxZoomPanel::DefaultInfoText(TColor Color) {
  const TColorHSL hsl = ColorToHSL(Color);
  // Red sits in the low byte of a TColor, so 0x0000FF prints as 255, 0, 0.
  return Format("Color: %s\nRGB: %d, %d, %d\nHSL: %.2f, %.2f, %.2f", ColorToStr(Color), Color & 0xFF,
                (Color >> 8) & 0xFF, (Color >> 16) & 0xFF, hsl.H, hsl.S, hsl.L);
}

std::string TTavikImageBoxZoomPanel::InfoText(TColor Color, int X, int Y) {
  std::string text;
  if (OnInfoText)
    OnInfoText(this, text, Color, X, Y);
  else
    text = DefaultInfoText(Color);
  return text;
}

std::string TTavikImageBoxZoomPanel::LabelText() const { return FLabel->text().toStdString(); }

void TTavikImageBoxZoomPanel::Move(const QImage* Source, int X, int Y) {
  FSource = Source;
  FX = X;
  FY = Y;
  // Dropping the pending call also discards a waiting ShowColor, so the latest request of either
  // kind wins.
  FQueued.Clear();
  FQueued.Queue([this] { UpdateFromImage(); });
}

void TTavikImageBoxZoomPanel::ShowColor(TColor Color) {
  FQueued.Clear();
  FQueued.Queue([this, Color] { UpdateFromColor(Color); });
}

void TTavikImageBoxZoomPanel::UpdateFromImage() {
  if (FSource == nullptr) return;
  const std::string text = InfoText(ColorAt(*FSource, FX, FY), FX, FY);
  FZoom->LoadPixels(*FSource, FX, FY);
  FLabel->setText(QString::fromStdString(text));
}

void TTavikImageBoxZoomPanel::UpdateFromColor(TColor Color) {
  FZoom->SetColor(Color);
  // A bare colour has no position, so the OnInfoText handler receives -1, -1.
  FLabel->setText(QString::fromStdString(InfoText(Color, -1, -1)));
}

QSize TTavikImageBoxZoomPanel::sizeHint() const {
  // The width is reserved for a sample of the longest HSL line, so it does not vary with the
  // current label. A handler that writes longer text can supply its own sample.
  std::string measure = "HSL: 360.00, 100.00, 100.00";
  if (OnMeasureText) OnMeasureText(const_cast<TTavikImageBoxZoomPanel*>(this), measure);
  QFont font = this->font();
  font.setPointSize(GetFontSize(this, 2));
  const int text = QFontMetrics(font).horizontalAdvance(QString::fromStdString(measure));
  return {PanelSpacing * 2 + FZoom->width() + text + LabelGap, QWidget::sizeHint().height()};
}
