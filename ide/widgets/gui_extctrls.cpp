/*
 * Runs a timer, draws a scaled picture and lets the mouse move or resize a panel. The timer's
 * setters all end in Update(), which alone starts the QTimer. The image works out its rectangle
 * afresh at each paint from the client size and its flags. The panel sorts a press into a zone,
 * and moves until the release turn the screen position into new bounds for that zone.
 */
#include "ide/widgets/gui_extctrls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace gui {

// --- TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner), FTimer(new QTimer) {
  QObject::connect(FTimer, &QTimer::timeout, [this] { Dispatch([this] { FOnTimer(this); }); });
}

TTimer::~TTimer() {
  // A handler may free its own timer while the timer is signalling.
  FTimer->stop();
  // deleteLater() leaves the QTimer alive until the event loop gets to it, and its lambda holds
  // this, so the connection is cut now.
  QObject::disconnect(FTimer, nullptr, nullptr, nullptr);
  FTimer->deleteLater();
}

void TTimer::SetEnabled(bool value) {
  FEnabled = value;
  Update();
}

void TTimer::SetInterval(uint32_t ms) {
  FInterval = ms;
  Update();
}

void TTimer::SetOnTimer(TMethod handler) {
  FOnTimer = handler;
  Update();
}

// Restarts a running timer, so setting a property, even to its old value, begins a full interval
// again. The start and stop events fire only when the running state changes.
void TTimer::Update() {
  const bool run = FEnabled && FInterval > 0 && FOnTimer;
  const bool was = FTimer->isActive();
  FTimer->stop();
  if (!run) {
    if (was) OnStopTimer(this);
    return;
  }
  // QTimer takes an int, so a longer interval is capped instead of turning negative.
  FTimer->start(static_cast<int>(std::min<uint32_t>(FInterval, INT32_MAX)));
  if (!was) OnStartTimer(this);
}

// --- TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(new TPicture) {
  SetBounds(0, 0, 90, 90);
  FPicture->Changed = [this] {
    OnPictureChanged(this);
    Invalidate();
  };
}

TImage::~TImage() {
  Detach();
  delete FPicture;
}

TRect TImage::DestRect() {
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  int32_t w = FPicture->Width(), h = FPicture->Height();
  // Proportional alone only shrinks; with Stretch a small picture grows too. A 200x100 picture in
  // a 90x30 client first gets 90x45, which is too high, so it becomes 60x30. A picture with a zero
  // side skips the aspect division.
  if (Stretch || (Proportional && (w > cw || h > ch))) {
    if (Proportional && w > 0 && h > 0) {
      // The larger side fills the client; the other keeps the aspect.
      const double aspect = static_cast<double>(w) / h;
      if (w > h) {
        w = cw;
        h = static_cast<int32_t>(cw / aspect);
        if (h > ch) {
          h = ch;
          w = static_cast<int32_t>(ch * aspect);
        }
      } else {
        h = ch;
        w = static_cast<int32_t>(ch * aspect);
        if (w > cw) {
          w = cw;
          h = static_cast<int32_t>(cw / aspect);
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  const int32_t x = Center ? (cw - w) / 2 : 0, y = Center ? (ch - h) / 2 : 0;
  return {x, y, x + w, y + h};
}

bool TImage::HandleEvent(QEvent* event) {
  if (event->type() != QEvent::Paint) return TGraphicControl::HandleEvent(event);
  if (!FPicture->Bitmap().Empty()) {
    const TRect r = DestRect();
    QPainter painter(FWidget);
    painter.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), FPicture->Bitmap().Image());
  }
  return true;
}

// --- TDragablePanel

TDragablePanel::TDragablePanel(TComponent* owner) : TPanel(owner) {
  BevelOuter = EBevelCut::None;
  Constraints().MinWidth = 10;
  Constraints().MinHeight = 10;
  Constraints().Changed();
  // The cursor follows the zone under the mouse with no button held.
  FWidget->setMouseTracking(true);
}

int32_t TDragablePanel::ZoneAt(int32_t x, int32_t y, const TRect& client, int32_t edge) {
  // Rounded to the nearest integer, halves to even (the default rounding).
  const auto distance = [x, y](int32_t px, int32_t py) {
    return static_cast<int64_t>(std::nearbyint(std::hypot(static_cast<long double>(x) - px, static_cast<long double>(y) - py)));
  };
  // Corners reach 2 further than the edges and are tested first, since the two overlap. With edge
  // 5, (6,0) is at distance 6, below 7, so it is top-left; (8,3) rounds to 9 and falls through to
  // the top edge.
  const int64_t corner = int64_t{edge} + 2;
  if (distance(client.Left, client.Top) < corner) return 5;
  if (distance(client.Right, client.Top) < corner) return 6;
  if (distance(client.Left, client.Bottom) < corner) return 7;
  if (distance(client.Right, client.Bottom) < corner) return 8;
  if (x < edge) return 1;
  if (y < edge) return 3;
  if (x > (client.Right - client.Left) - edge) return 2;
  if (y > (client.Bottom - client.Top) - edge) return 4;
  return 0;
}

int16_t TDragablePanel::ZoneCursor(int32_t zone) {
  static constexpr int16_t cursors[] = {-22, -26, -27, -24, -29, -23, -25, -28, -30};
  return cursors[zone];
}

void TDragablePanel::DragTo(TPoint screen) {
  if (FZone == 0 ? !AllowMoving : !AllowResizing) return;
  const TPoint p = Parent() != nullptr ? Parent()->ScreenToClient(screen) : screen;
  TRect r = BoundsRect();
  if (FZone == 0) {
    const int32_t w = r.Width(), h = r.Height();
    // The press keeps its place inside the panel: pressed at (10,20) with the mouse now at
    // (110,70) in the parent, the panel goes to (100,50).
    r.Left = p.X - FPressX;
    r.Top = p.Y - FPressY;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
  } else {
    if (FZone == 1 || FZone == 5 || FZone == 7) r.Left = p.X;
    if (FZone == 2 || FZone == 6 || FZone == 8) r.Right = p.X;
    if (FZone == 3 || FZone == 5 || FZone == 6) r.Top = p.Y;
    if (FZone == 4 || FZone == 7 || FZone == 8) r.Bottom = p.Y;
  }
  // A side dragged past its opposite would give a negative size.
  SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

bool TDragablePanel::HandleEvent(QEvent* event) {
  // The script's own mouse handlers run first.
  const bool handled = TPanel::HandleEvent(event);
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return handled;
  auto* e = static_cast<QMouseEvent*>(event);
  const int32_t x = static_cast<int32_t>(e->position().x()), y = static_cast<int32_t>(e->position().y());
  if (type == QEvent::MouseButtonPress) {
    FZone = ZoneAt(x, y, ClientRect(), MouseEdgeSize);
    FPressX = x;
    FPressY = y;
    FPressed = true;
  } else if (type == QEvent::MouseButtonRelease) {
    FPressed = false;
  } else if (!FPressed) {
    SetCursor(ZoneCursor(ZoneAt(x, y, ClientRect(), MouseEdgeSize)));
  } else {
    // The panel moves under the mouse, so a position local to it would shift with each step; the
    // screen position does not.
    DragTo({static_cast<int32_t>(e->globalPosition().x()), static_cast<int32_t>(e->globalPosition().y())});
  }
  return handled;
}

}  // namespace gui
