/*
 * Lays text panels side by side and limits the repainting when a text changes. SetPanelText stores
 * the text and queues InvalidatePanel, and paintEvent compares its rectangle with each PanelRect
 * to recognise a repaint of one panel. Texts, measure texts and widths are parallel vectors that
 * must keep the same length. MeasurePanels derives widths and bar height from the font and the
 * measure texts.
 */
#include "ide/controls/component_statusbar.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "core/base.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/fonthelpers.h"

namespace {
// Text starts this far right of a panel's left edge.
constexpr int TextIndent = 5;
}  // namespace

TTavikStatusBar::TTavikStatusBar(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  MeasurePanels();
}

TTavikStatusBar::~TTavikStatusBar() = default;

void TTavikStatusBar::SetPanelCount(int Count) {
  FPanelTexts.resize(Count);
  FPanelMeasureTexts.resize(Count);
  FPanelWidths.resize(Count);
}

void TTavikStatusBar::SetPanelText(int Index, const std::string& Text) {
  if (FPanelTexts[Index] == Text) return;
  FPanelTexts[Index] = Text;
  // Only the index is queued, so after several quick changes the paint shows the latest text.
  FQueued.Queue([this, Index] { InvalidatePanel(Index); });
}

void TTavikStatusBar::SetPanelMeasureText(int Index, const std::string& Text) {
  FPanelMeasureTexts[Index] = Text;
  MeasurePanels();
}

void TTavikStatusBar::CheckIndex(int Index) const {
  if (Index < 0 || Index >= PanelCount()) RaiseTavikException("TTavikStatusBar.CheckIndex: Index %d out of range", Index);
}

QRect TTavikStatusBar::PanelRect(int Index) const {
  CheckIndex(Index);
  int left = 0, right = 0;
  // Widths 50 and 60 give columns 0 to 50 and 51 to 111, each with its divider column. A width of
  // 0 stretches to the bar's width and pushes later panels beyond it, so such a panel belongs
  // last.
  for (int j = 0; j <= Index; ++j) {
    right = FPanelWidths[j] == 0 ? width() : left + FPanelWidths[j];
    if (j < Index) left = right + 1;
  }
  // The divider column at Right belongs to the panel.
  return QRect(left, 0, right - left + 1, height());
}

void TTavikStatusBar::MeasurePanels() {
  QFont font = this->font();
  font.setPointSize(GetFontSize(this, 4));
  const QFontMetrics metrics(font);
  // No margin is added for TextIndent, so a measure text has to be wider than the texts the panel
  // will show.
  for (int i = 0; i < PanelCount(); ++i)
    FPanelWidths[i] = FPanelMeasureTexts[i].empty() ? 0 : metrics.horizontalAdvance(QString::fromStdString(FPanelMeasureTexts[i]));
  setFixedHeight(metrics.height());
}

void TTavikStatusBar::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) MeasurePanels();
  QWidget::changeEvent(Event);
}

void TTavikStatusBar::InvalidatePanel(int Index) {
  const QRect r = PanelRect(Index);
  update(r);
}

void TTavikStatusBar::PaintPanel(QPainter& Painter, int Index) {
  const QRect r = PanelRect(Index);
  // The bar is opaque to Qt, which clears nothing beforehand, so the fill has to remove the old
  // text.
  Painter.fillRect(QRect(r.left(), 0, r.width(), height()), ToQColor(TavikComponentTheme->ColorFrame));
  Painter.setPen(ToQColor(BlendHalf(TavikComponentTheme->ColorFrame, TavikComponentTheme->ColorLine)));
  Painter.drawLine(r.left(), 0, r.right(), 0);
  Painter.drawLine(r.right(), 0, r.right(), height());
  Painter.setPen(ToQColor(TavikComponentTheme->ColorFont));
  Painter.drawText(QRect(r.left() + TextIndent, 0, r.width() - TextIndent, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(FPanelTexts[Index]));
}

void TTavikStatusBar::paintEvent(QPaintEvent* Event) {
  FPaintRect = Event->rect();
  QPainter painter(this);
  QFont font = this->font();
  font.setPointSize(GetFontSize(this, 4));
  painter.setFont(font);
  FPaintedPanels = 0;
  if (PanelCount() == 0) {
    painter.setPen(ToQColor(BlendHalf(TavikComponentTheme->ColorFrame, TavikComponentTheme->ColorLine)));
    painter.drawLine(0, 0, width(), 0);
    painter.fillRect(0, 1, width(), height() - 1, ToQColor(TavikComponentTheme->ColorFrame));
    return;
  }
  // Only an exact match counts. When two panels changed before the paint, the joined rectangle
  // matches neither and all panels are painted.
  for (int i = 0; i < PanelCount(); ++i)
    if (PanelRect(i) == FPaintRect) {
      PaintPanel(painter, i);
      FPaintedPanels = 1;
      return;
    }
  for (int i = 0; i < PanelCount(); ++i) PaintPanel(painter, i);
  FPaintedPanels = PanelCount();
}
