/*
 * Maps a range of values to a thumb on a track between two square arrow fields, and pointer
 * positions back to values. Changes of the position pass through SetPosition, which clamps,
 * repaints and calls OnChange. Thickness and arrow size live in the record ScrollBarTheme returns,
 * not in the bar, so the setting handlers write there and then resize their own bar. Painting and
 * hit testing use the same ThumbStart and ThumbLength, so the thumb is grabbed where it is drawn.
 */
#include "ide/controls/component_scrollbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"

namespace {
// The settings' own defaults, for bars made where no settings store exists.
constexpr int DefaultBarSize = 18;
constexpr int DefaultArrowSize = 2;
}  // namespace

TTavikScrollBar::TTavikScrollBar(Qt::Orientation Kind, QWidget* Parent) : QWidget(Parent), FKind(Kind) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  TTavikSettings* settings = nullptr;
  try {
    settings = &TavikSettings();
  } catch (const ETavikException&) {
    // A bar outside the IDE (tests, tools before start-up) keeps the defaults.
  }
  if (settings != nullptr) {
    // The handlers capture this, so what registration returns is kept in members and goes with the
    // bar.
    FSizeHandler = TTavikSettings::RegisterChangeHandler(
        settings->General.ScrollBarSize,
        {this, [this](TTavikSetting& s) { DoScrollBarSizeChanged(int(s.AsInteger())); }}, true);
    FArrowSizeHandler = TTavikSettings::RegisterChangeHandler(
        settings->General.ScrollBarArrowSize,
        {this, [this](TTavikSetting& s) { DoScrollBarArrowSizeChanged(int(s.AsInteger())); }}, true);
  } else {
    DoScrollBarSizeChanged(DefaultBarSize);
    DoScrollBarArrowSizeChanged(DefaultArrowSize);
  }
}

// Defined here because the header only declares TManagedTavikSetting, and unique_ptr needs the
// full type to delete it.
TTavikScrollBar::~TTavikScrollBar() = default;

void TTavikScrollBar::DoScrollBarSizeChanged(int Size) {
  // Stored already scaled, so Thickness is in screen pixels and must not be scaled again.
  ScrollBarTheme().BarSize = gui::Scale96ToScreen(Size);
  Resize();
}

void TTavikScrollBar::DoScrollBarArrowSizeChanged(int Size) {
  ScrollBarTheme().ArrowSize = Size;
  Resize();
}

int TTavikScrollBar::Thickness() const { return ScrollBarTheme().BarSize; }

void TTavikScrollBar::Resize() {
  if (FKind == Qt::Vertical)
    setFixedWidth(Thickness());
  else
    setFixedHeight(Thickness());
  update();
}

void TTavikScrollBar::SetMin(int Value) {
  FMin = Value;
  SetPosition(FPosition);
  update();
}

void TTavikScrollBar::SetMax(int Value) {
  FMax = Value;
  // New limits clamp the position at once: at position 80 with page size 20, a Max of 50 moves it
  // to 30 and calls OnChange. Raising Max later does not bring it back, so set the range before
  // the position.
  SetPosition(FPosition);
  update();
}

void TTavikScrollBar::SetPageSize(int Value) {
  FPageSize = std::max(0, Value);
  SetPosition(FPosition);
  update();
}

void TTavikScrollBar::SetPosition(int Value) {
  // MaxPosition is never below FMin, which std::clamp requires, even when the page is larger than
  // the range.
  Value = std::clamp(Value, FMin, MaxPosition());
  // Leaving here without OnChange ends the loop when a handler sets the same position back.
  if (Value == FPosition) return;
  FPosition = Value;
  update();
  if (OnChange) OnChange();
}

void TTavikScrollBar::Assign(const QScrollBar& Source) {
  // The fields are written directly so that the position is clamped once, against the complete new
  // range, with at most one OnChange.
  FMin = Source.minimum();
  FMax = Source.maximum() + 1;
  SmallChange = Source.singleStep();
  LargeChange = Source.pageStep();
  FPageSize = Source.pageStep();
  SetPosition(Source.value());
  Resize();
}

int TTavikScrollBar::ThumbLength() const {
  const int range = FMax - FMin;
  if (range <= 0 || FPageSize <= 0) return TrackLength();
  // A track of 200 with range 100 and page size 20 gives 40, if ThumbMinSize is not larger. The
  // product is taken in 64 bits because large ranges would overflow an int.
  const int length = int(int64_t(TrackLength()) * std::min(FPageSize, range) / range);
  return std::min(TrackLength(), std::max(ScrollBarTheme().ThumbMinSize, length));
}

// With 160 pixels free beside the thumb and positions 0 to 80, position 40 puts it 80 pixels into
// the track; the last position puts its end at the track's end.
int TTavikScrollBar::ThumbStart() const {
  const int span = MaxPosition() - FMin;
  const int free = TrackLength() - ThumbLength();
  return TrackStart() + (span <= 0 ? 0 : int(int64_t(free) * (FPosition - FMin) / span));
}

// The inverse of ThumbStart: Pixel is where the thumb would start, so 80 pixels into that track
// gives 40. The result may lie outside the range, and callers leave the clamping to SetPosition.
int TTavikScrollBar::ValueAt(int Pixel) const {
  const int free = TrackLength() - ThumbLength();
  if (free <= 0) return FMin;
  return FMin + int(int64_t(Pixel - TrackStart()) * (MaxPosition() - FMin) / free);
}

void TTavikScrollBar::paintEvent(QPaintEvent*) {
  const TTavikScrollBarTheme& theme = ScrollBarTheme();
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(theme.ColorTrack));
  const bool vertical = FKind == Qt::Vertical;
  auto span = [&](int start, int length) {
    return vertical ? QRect(0, start, width(), length) : QRect(start, 0, length, height());
  };
  const int t = Thickness();
  const QRect arrows[2] = {span(0, t), span(Length() - t, t)};
  for (int i = 0; i < 2; ++i) {
    painter.fillRect(arrows[i], ToQColor(theme.ColorArrowFill));
    // A small triangle pointing away from the track.
    const QPoint c = arrows[i].center();
    // With ArrowSize 2 the base reaches 4 pixels to either side of the centre line, and tip and
    // base lie 2 pixels before and behind the centre.
    const int a = theme.ArrowSize * 2;
    const int d = i == 0 ? -1 : 1;
    QPolygon sign = vertical ? QPolygon({QPoint(c.x() - a, c.y() - d * a / 2), QPoint(c.x() + a, c.y() - d * a / 2),
                                         QPoint(c.x(), c.y() + d * a / 2)})
                             : QPolygon({QPoint(c.x() - d * a / 2, c.y() - a), QPoint(c.x() - d * a / 2, c.y() + a),
                                         QPoint(c.x() + d * a / 2, c.y())});
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(theme.ColorArrowSign));
    painter.drawPolygon(sign);
  }
  painter.fillRect(span(ThumbStart(), ThumbLength()), ToQColor(theme.ColorThumbFill));
}

void TTavikScrollBar::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  const int p = Along(Event->position().toPoint());
  if (p < TrackStart()) {
    SetPosition(FPosition - SmallChange);
  } else if (p >= TrackStart() + TrackLength()) {
    SetPosition(FPosition + SmallChange);
  } else if (p >= ThumbStart() && p < ThumbStart() + ThumbLength()) {
    // Keeps the grabbed point under the pointer: a press 10 pixels into the thumb stores 10, which
    // each move subtracts. Zero or more means a drag is on, -1 none.
    FDragOffset = p - ThumbStart();
  } else if (ScrollBarTheme().ClickJumps) {
    // Centres the thumb on the pointer.
    SetPosition(ValueAt(p - ThumbLength() / 2));
  } else {
    SetPosition(FPosition + (p < ThumbStart() ? -LargeChange : LargeChange));
  }
}

void TTavikScrollBar::mouseMoveEvent(QMouseEvent* Event) {
  if (FDragOffset >= 0) SetPosition(ValueAt(Along(Event->position().toPoint()) - FDragOffset));
}

void TTavikScrollBar::mouseReleaseEvent(QMouseEvent*) { FDragOffset = -1; }

void TTavikScrollBar::wheelEvent(QWheelEvent* Event) {
  if (ForwardWheelTo == nullptr) {
    // An ignored wheel event goes on to the parent widget.
    Event->ignore();
    return;
  }
  // Rebuilt because the local position has to be in the target's coordinates.
  QWheelEvent forwarded(ForwardWheelTo->mapFromGlobal(Event->globalPosition()), Event->globalPosition(),
                        Event->pixelDelta(), Event->angleDelta(), Event->buttons(), Event->modifiers(), Event->phase(),
                        Event->inverted());
  QApplication::sendEvent(ForwardWheelTo, &forwarded);
  // Accepted whatever the target did, so the parent does not get the same turn as well.
  Event->accept();
}
