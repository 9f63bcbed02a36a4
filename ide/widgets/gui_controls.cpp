/*
 * Implements the base control classes on top of Qt widgets: bounds, parent links, layout, input
 * events and painting. Setters record the wanted state and call RequestLayout, which queues one
 * pass on the topmost control of the parent chain; FlushLayout runs that pass from the queue, or
 * earlier when a caller reads a position. ArrangeChildren derives actual bounds (FBounds) from
 * requested ones (FBase) and hands them to Place, which moves the widget and fires the change
 * events. In the other direction, HandleEvent turns Qt events into calls of the On... handlers.
 * Custom controls draw into a backing image that is copied to the widget on paint.
 */
#include "ide/widgets/gui_controls.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <algorithm>

#include "core/base.h"
#include "ide/widgets/gui_application.h"

namespace gui {

// The position in this table is the cursor's ordinal, so entries must not be reordered. The values
// are not in numeric order: -22 sits at index 5, so CursorOrdinal(-22) is 5 and CursorValue(5) is
// -22.
const std::array<int16_t, 28> CursorTable = {0,   -1,  -2,  -3,  -4,  -22, -6,  -7,  -8,  -9,  -23, -24, -25, -26,
                                             -27, -28, -29, -30, -10, -11, -12, -13, -14, -15, -16, -19, -20, -21};

// A value that is not in the table, such as -5, gives 0, the same result as cursor 0 itself.
int32_t CursorOrdinal(int16_t cursor) {
  const auto at = std::find(CursorTable.begin(), CursorTable.end(), cursor);
  return at == CursorTable.end() ? 0 : static_cast<int32_t>(at - CursorTable.begin());
}

// The range is tested before the cast to size_t, as a negative ordinal would otherwise become a
// huge index. Out of range gives cursor 0.
int16_t CursorValue(int32_t ordinal) {
  return ordinal >= 0 && ordinal < static_cast<int32_t>(CursorTable.size()) ? CursorTable[static_cast<size_t>(ordinal)] : 0;
}

namespace {

// Several values share one Qt shape, since Qt has a single shape for both directions of a sizing
// axis. Values without a case, among them 0 and -2, end up as the arrow.
Qt::CursorShape QtCursor(int16_t cursor) {
  switch (cursor) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -22: return Qt::SizeAllCursor;
    case -6: case -25: case -28: return Qt::SizeBDiagCursor;
    case -7: case -24: case -29: return Qt::SizeVerCursor;
    case -8: case -23: case -30: return Qt::SizeFDiagCursor;
    case -9: case -26: case -27: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: case -16: return Qt::DragMoveCursor;
    case -13: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

// Packs modifiers and held buttons into one bit mask. Shift with the left button down gives 1 | 8
// = 9.
TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= 1;
  if (mods & Qt::AltModifier) s |= 2;
  if (mods & Qt::ControlModifier) s |= 4;
  if (buttons & Qt::LeftButton) s |= 8;
  if (buttons & Qt::RightButton) s |= 16;
  if (buttons & Qt::MiddleButton) s |= 32;
  if (mods & Qt::MetaModifier) s |= 128;
  return s;
}

// Buttons without a case here count as Left.
EMouseButton MouseButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return EMouseButton::Right;
    case Qt::MiddleButton: return EMouseButton::Middle;
    case Qt::BackButton: return EMouseButton::Extra1;
    case Qt::ForwardButton: return EMouseButton::Extra2;
    default: return EMouseButton::Left;
  }
}


// --- Spacing, constraints, anchor sides

void TControlBorderSpacing::Changed() { FControl->RequestLayout(); }

// The minimum is applied last and so wins over a smaller maximum: MaxWidth 50 with MinWidth 80
// gives 80. A maximum of 0 or less means no limit.
int32_t TSizeConstraints::ClampWidth(int32_t w) const {
  if (MaxWidth > 0) w = std::min(w, MaxWidth);
  return std::max(w, MinWidth);
}

int32_t TSizeConstraints::ClampHeight(int32_t h) const {
  if (MaxHeight > 0) h = std::min(h, MaxHeight);
  return std::max(h, MinHeight);
}

// The handler runs before the layout is requested, so limits it alters are already in place when
// the pass runs.
void TSizeConstraints::Changed() {
  OnChange(this);
  FControl->RequestLayout();
}

// Writes the four fields first and reports once, so the handler sees the complete new set rather
// than a mix of old and new limits.
void TSizeConstraints::Assign(const TSizeConstraints& o) {
  MinWidth = o.MinWidth;
  MaxWidth = o.MaxWidth;
  MinHeight = o.MinHeight;
  MaxHeight = o.MaxHeight;
  Changed();
}

void TAnchorSide::SetSide(EAnchorSideReference side) {
  FSide = side;
  FOwner->RequestLayout();
}

// A control anchored to itself would follow its own edge, so that reference is stored as none.
void TAnchorSide::SetControl(TControl* control) {
  FControl = control == FOwner ? nullptr : control;
  FOwner->RequestLayout();
}

// --- TControl

TControl::TControl(TComponent* owner) : TControl(owner, new TBridged<QWidget>(this)) {}

TControl::TControl(TComponent* owner, QWidget* widget, TBridge* bridge)
    : TComponent(owner),
      FWidget(widget),
      FBridge(bridge),
      FBorderSpacing(new TControlBorderSpacing(this)),
      FConstraints(new TSizeConstraints(this)),
      FFont(new TFont) {
  // Sides are stored at the index of their EAnchorKind; ArrangeChildren relies on this when it
  // indexes the array by kind.
  for (int k = 0; k < 4; ++k) FAnchorSides[static_cast<size_t>(k)] = new TAnchorSide(this, static_cast<EAnchorKind>(k));
  FFont->OwnerNotify = [this] { FontChanged(); };
  // A widget without a valid size hint starts at 75 by 25. The bounds are written directly, not
  // through Place, so construction fires no change events.
  const QSize size = FWidget->sizeHint().isValid() ? FWidget->sizeHint() : QSize(75, 25);
  FBase = FBounds = {0, 0, size.width(), size.height()};
}

namespace {

// Tells a control what happens to the widget it borrows.
class TBorrowWatch : public QObject {
public:
  TBorrowWatch(QWidget* widget, std::function<void()> moved, std::function<void()> gone)
      : FChanged(std::move(moved)) {
    // The watch is also the context object of the connection below. Deleting it therefore ends
    // both the filter and the destroyed callback.
    widget->installEventFilter(this);
    QObject::connect(widget, &QObject::destroyed, this, [gone = std::move(gone)] { gone(); });
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        FChanged();
        break;
      default:
        break;
    }
    // False lets the event go on to the widget; the watch merely looks on.
    return false;
  }

private:
  std::function<void()> FChanged;
};

}  // namespace

TControl::TControl(TComponent* owner, QWidget* borrowed, std::function<QWidget*()> standIn)
    : TControl(owner, borrowed, nullptr) {
  // The constructor above was given no bridge, so this control makes and owns one for a widget it
  // did not create.
  FOwnBridge = std::make_unique<TBridge>(TBridge{this});
  FBridge = FOwnBridge.get();
  FBorrowing = true;
  FStandIn = std::move(standIn);
  // Children a script puts on the widget are placed again when it moves.
  FBorrowWatch = std::make_unique<TBorrowWatch>(
      borrowed,
      [this] {
        FollowBorrowed();
        RequestLayout();
      },
      [this] { LoseBorrowed(); });
  FollowBorrowed();
}

// The widget's owner decides its place, so the requested and the actual bounds both take its
// geometry. isHidden tells the widget's own state: a hidden ancestor does not clear FVisible.
void TControl::FollowBorrowed() {
  const QRect r = FWidget->geometry();
  FBase = FBounds = {r.x(), r.y(), r.width(), r.height()};
  FVisible = !FWidget->isHidden();
}

void TControl::LoseBorrowed() {
  FBorrowing = false;
  FWidget = FStandIn();
  FWidget->hide();
  FVisible = false;
}

TControl::~TControl() {
  Detach();
  // Anchor sides of siblings that refer to this control let go.
  if (FParent != nullptr) {
    for (TControl* sibling : FParent->FControls)
      for (TAnchorSide* side : sibling->FAnchorSides)
        if (side->Control() == this) side->SetControl(nullptr);
    SetParent(nullptr);
  }
  for (TAnchorSide* side : FAnchorSides) delete side;
  delete FBorderSpacing;
  delete FConstraints;
  delete FFont;
  // Ends the callbacks into this control, because a borrowed widget lives on after it.
  FBorrowWatch.reset();
  if (!FBorrowing) delete FWidget;
  RemoveAsyncCalls(this);  // after SetParent, which may have asked for a layout
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  // Walks up from the new parent. Meeting this control on the way would close a loop, and Root
  // would then never end. The test comes before any list or pointer is changed.
  for (TWinControl* p = parent; p != nullptr; p = p->FParent)
    if (p == this) RaiseTavikException("A control cannot have itself or a child as parent");
  if (FParent != nullptr) {
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    FParent->RequestLayout();
  }
  FParent = parent;
  // Qt hides a widget when its parent changes and resets its position, which is why geometry and
  // visibility are applied again below.
  FWidget->setParent(parent == nullptr ? nullptr : parent->Widget());
  if (parent != nullptr) {
    parent->FControls.push_back(this);
    // The parent's size at this moment is the reference for anchors: ArrangeChildren later
    // stretches or shifts by the difference from it.
    FBaseParentWidth = parent->FBounds.Width;
    FBaseParentHeight = parent->FBounds.Height;
    FWidget->setGeometry(FBounds.Left, FBounds.Top, FBounds.Width, FBounds.Height);
    FWidget->setVisible(FVisible);
  }
  RequestLayout();
}

TControl* TControl::Root() {
  TControl* c = this;
  while (c->FParent != nullptr) c = c->FParent;
  return c;
}

// The flags live on the root, so many requests from one tree share a single queued call. Requests
// raised during the pass, say by SetBounds in an OnResize handler, are dropped, so a pass cannot
// queue another.
void TControl::RequestLayout() {
  TControl* root = Root();
  if (root->FLayoutPending || root->FInLayout) return;
  root->FLayoutPending = true;
  // The root is passed a second time as the key by which RemoveAsyncCalls withdraws the call.
  QueueAsyncCall([](void* data) { static_cast<TControl*>(data)->FlushLayout(); }, root, root);
}

void TControl::FlushLayout() {
  // A borrowed widget is placed by its owner; hidden, it is told nothing.
  if (FBorrowing) FollowBorrowed();
  TControl* root = Root();
  if (!root->FLayoutPending) return;
  // Cleared before arranging, so a handler that reads Left or Width during the pass returns from
  // FlushLayout at once instead of starting a nested pass.
  root->FLayoutPending = false;
  // When a reader forced the pass early, the queued call has nothing left to do and is withdrawn.
  RemoveAsyncCalls(root);
  root->FInLayout = true;
  // A root that is not a TWinControl has no children to arrange.
  if (auto* win = dynamic_cast<TWinControl*>(root)) win->ArrangeChildren();
  root->FInLayout = false;
}

// The four getters flush first, so code that sets a property and then reads a position sees the
// result of the layout it caused.
int32_t TControl::Left() {
  FlushLayout();
  return FBounds.Left;
}
int32_t TControl::Top() {
  FlushLayout();
  return FBounds.Top;
}
int32_t TControl::Width() {
  FlushLayout();
  return FBounds.Width;
}
int32_t TControl::Height() {
  FlushLayout();
  return FBounds.Height;
}

TRect TControl::BoundsRect() {
  FlushLayout();
  return Actual();
}

// FBase keeps the size as asked for, while the placed size is clamped. With MaxWidth 100, a
// request for 150 places 100 but stores 150, so raising the limit later lets an unaligned child
// grow back. Negative sizes become 0.
void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  FBase = {left, top, std::max(0, width), std::max(0, height)};
  if (FParent != nullptr) {
    FBaseParentWidth = FParent->FBounds.Width;
    FBaseParentHeight = FParent->FBounds.Height;
  }
  // Moves the widget at once; the layout requested below may still overrule this for aligned or
  // anchored controls.
  Place({left, top, FConstraints->ClampWidth(FBase.Width), FConstraints->ClampHeight(FBase.Height)});
  RequestLayout();
}

void TControl::Place(const TBoundsRec& r) {
  const bool resized = r.Width != FBounds.Width || r.Height != FBounds.Height;
  const bool moved = resized || r.Left != FBounds.Left || r.Top != FBounds.Top;
  // Stored before setGeometry, because Qt can deliver the resize event from inside that call.
  // TWinControl::HandleEvent then finds equal sizes and requests no further layout. The handlers
  // below also read the new bounds.
  FBounds = r;
  if (!moved) return;
  FWidget->setGeometry(r.Left, r.Top, r.Width, r.Height);
  // Fires for a move as well as a new size, while OnResize needs a change of width or height.
  OnChangeBounds(this);
  if (resized) OnResize(this);
}

void TControl::SetAlign(EAlign align) {
  FAlign = align;
  RequestLayout();
}

void TControl::SetAnchors(TAnchors anchors) {
  // Keeps the four side bits and drops the rest.
  FAnchors = anchors & 15;
  if (FParent != nullptr) {
    FBaseParentWidth = FParent->FBounds.Width;
    FBaseParentHeight = FParent->FBounds.Height;
    // The current place becomes the new starting point. A control that its right anchor has
    // shifted from 100 to 200 therefore stays at 200 when that anchor is removed, instead of
    // jumping back.
    FBase = FBounds;
  }
  RequestLayout();
}

void TControl::SetAutoSize(bool value) {
  FAutoSize = value;
  RequestLayout();
}

// Without a valid hint the requested size is used, so turning on autosizing leaves such a
// control's size alone.
QSize TControl::PreferredSize() {
  const QSize hint = FWidget->sizeHint();
  return hint.isValid() ? hint : QSize(FBase.Width, FBase.Height);
}

void TControl::SetCaption(const std::string& caption) {
  FCaption = caption;
  if (FWidget->isWindow()) FWidget->setWindowTitle(QString::fromStdString(caption));
  // A new text may change the size hint, which matters to the layout just when the control sizes
  // itself.
  if (FAutoSize) RequestLayout();
}

void TControl::SetColor(TColor color) {
  FColor = color;
  QPalette palette = FWidget->palette();
  if (color == clDefault) {
    // An empty palette drops the colours set earlier, so the widget inherits them again.
    palette = QPalette();
    FWidget->setAutoFillBackground(false);
  } else {
    palette.setColor(QPalette::Window, ToQColor(color));
    // Entry and list widgets take their background from Base, others from Window, so both roles
    // are set.
    palette.setColor(QPalette::Base, ToQColor(color));
    FWidget->setAutoFillBackground(true);
  }
  FWidget->setPalette(palette);
}

bool TControl::Enabled() const { return FWidget->isEnabled(); }
void TControl::SetEnabled(bool value) { FWidget->setEnabled(value); }

void TControl::SetVisible(bool value) {
  FVisible = value;
  // FVisible is kept even when the widget is not touched, and SetParent applies it when the
  // control gets a parent.
  if (FParent != nullptr || FWidget->isWindow() || FBorrowing) FWidget->setVisible(value);
  RequestLayout();
}

std::string TControl::Hint() const { return FWidget->toolTip().toStdString(); }
void TControl::SetHint(const std::string& hint) { FWidget->setToolTip(QString::fromStdString(hint)); }

void TControl::SetCursor(int16_t cursor) {
  FCursor = cursor;
  FWidget->setCursor(QtCursor(cursor));
}

void TControl::FontChanged() {
  FWidget->setFont(FFont->ToQFont());
  if (FAutoSize) RequestLayout();
}

// The list order mirrors the stacking order, with the last child on top, and ControlAtPos depends
// on that. It also decides which of several siblings with the same alignment takes its strip first
// in the next layout.
void TControl::BringToFront() {
  FWidget->raise();
  if (FParent != nullptr) {
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
  }
}

void TControl::SendToBack() {
  FWidget->lower();
  if (FParent != nullptr) {
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
  }
}

void TControl::Invalidate() { FWidget->update(); }
// Paints before it returns, whereas update leaves the painting to the event loop, which can merge
// several requests.
void TControl::Repaint() { FWidget->repaint(); }
void TControl::Update() { FWidget->update(); }

TPoint TControl::ClientToScreen(TPoint p) {
  // Brings the widget to its final place before Qt maps the point.
  FlushLayout();
  const QPoint q = FWidget->mapToGlobal(QPoint(p.X, p.Y));
  return {q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint p) {
  FlushLayout();
  const QPoint q = FWidget->mapFromGlobal(QPoint(p.X, p.Y));
  return {q.x(), q.y()};
}

void TControl::Click() { OnClick(this); }

void TControl::SetOnMouseMove(const TMethod& handler) {
  OnMouseMove = handler;
  // Never turned off again: the widget may track the mouse for its own sake.
  if (handler) FWidget->setMouseTracking(true);
}

// The control does not own the menu, which may be freed elsewhere first; a dead one reads as none.
TPopupMenu* TControl::PopupMenu() const { return TObject::IsLive(FPopupMenu) ? FPopupMenu : nullptr; }

// True means the event is dealt with. Button and move events give false even when a handler ran,
// so these handlers have no way to claim them.
bool TControl::HandleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      OnMouseDown(this, MouseButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()), e->position().x(), e->position().y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Qt leaves the released button out of buttons(), so letting go of the left button alone
      // gives a shift state without 8. The button argument still names it.
      OnMouseUp(this, MouseButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()), e->position().x(), e->position().y());
      // A plain control has no click of its own; buttons raise theirs.
      if (e->button() == Qt::LeftButton && ClicksOnMouseUp() && FWidget->rect().contains(e->position().toPoint()))
        Click();
      return false;
    }
    case QEvent::MouseButtonDblClick: OnDblClick(this); return false;
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      OnMouseMove(this, ShiftStateOf(e->modifiers(), e->buttons()), e->position().x(), e->position().y());
      return false;
    }
    case QEvent::Enter: OnMouseEnter(this); return false;
    case QEvent::Leave: OnMouseLeave(this); return false;
    case QEvent::ContextMenu: {
      TPopupMenu* menu = PopupMenu();
      // With no menu the event stays unclaimed.
      if (menu == nullptr) return false;
      const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
      PopUpFor(*menu, this, {at.x(), at.y()});
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const int32_t delta = e->angleDelta().y();
      const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
      const TPoint at{static_cast<int32_t>(e->position().x()), static_cast<int32_t>(e->position().y())};
      bool handled = false;
      OnMouseWheel(this, shift, delta, at, &handled);
      // The general handler goes first, and the one for the direction follows only if it left
      // handled false. A delta of -120 goes on to the down handler; a purely sideways turn has
      // delta 0 and reaches neither.
      if (!handled && delta < 0) OnMouseWheelDown(this, shift, at, &handled);
      if (!handled && delta > 0) OnMouseWheelUp(this, shift, at, &handled);
      return handled;
    }
    default: return false;
  }
}

// --- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner, new TBridged<QWidget>(this)) { Init(); }

void TWinControl::Init() { FBrush = new TBrush; }

TWinControl::~TWinControl() {
  Detach();
  // The parent frees its children; each leaves the list as it goes.
  while (!FControls.empty()) delete FControls.back();
  delete FBrush;
  if (FForeignParent != nullptr) {
    // A QWindow deletes its child windows, so ours is taken out before the foreign parent is
    // freed.
    if (QWindow* own = FWidget->windowHandle()) own->setParent(nullptr);
    delete FForeignParent;
  }
}

TControl* TWinControl::Control(int32_t index) const {
  if (index < 0 || index >= ControlCount()) RaiseTavikException("Control index (%d) out of bounds", index);
  return FControls[static_cast<size_t>(index)];
}

TControl* TWinControl::FindChildControl(const std::string& name) const {
  for (TControl* c : FControls)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

// Searches from the top of the stacking order down, with p in this control's coordinates. Right
// and bottom edges are exclusive: Left 10 with Width 20 covers 10 to 29. If the recursion finds
// nothing deeper, the child itself is the answer.
TControl* TWinControl::ControlAtPos(TPoint p, bool recursive) {
  FlushLayout();
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible()) continue;
    const TBoundsRec& b = c->FBounds;
    if (p.X < b.Left || p.Y < b.Top || p.X >= b.Left + b.Width || p.Y >= b.Top + b.Height) continue;
    if (recursive)
      if (auto* win = dynamic_cast<TWinControl*>(c))
        if (TControl* inner = win->ControlAtPos({p.X - b.Left, p.Y - b.Top}, true)) return inner;
    return c;
  }
  return nullptr;
}

bool TWinControl::Showing() const { return FWidget->isVisible(); }
bool TWinControl::Focused() const { return FWidget->hasFocus(); }
bool TWinControl::CanSetFocus() const { return FWidget->isEnabled() && FWidget->isVisible(); }
void TWinControl::SetFocus() { FWidget->setFocus(); }
// Asking Qt for the id creates a native window if the widget has none yet; HandleAllocated checks
// without that effect.
uint64_t TWinControl::Handle() { return static_cast<uint64_t>(FWidget->winId()); }

void TWinControl::SetParentWindow(uint64_t window) {
  if (window == FParentWindow) return;
  FParentWindow = window;
  // Only a window system with foreign windows can take ours in; elsewhere
  // the number is kept and nothing moves.
  if (FParent != nullptr || QGuiApplication::platformName() != "xcb") return;
  // Called for its effect: it makes Qt create the native window that windowHandle returns.
  FWidget->winId();
  QWindow* own = FWidget->windowHandle();
  if (own == nullptr) return;
  // Detached before the old foreign parent is deleted, which would otherwise take this window with
  // it. A window of 0 leaves it detached.
  own->setParent(nullptr);
  delete FForeignParent;
  FForeignParent = window == 0 ? nullptr : QWindow::fromWinId(static_cast<WId>(window));
  if (FForeignParent != nullptr) own->setParent(FForeignParent);
}

// --- TControlScrollBar

TControlScrollBar* TControlScrollBar::GetOtherScrollBar() const {
  return FControl == nullptr ? nullptr
                             : FControl->ScrollBar(FKind == EScrollBarKind::Horizontal ? EScrollBarKind::Vertical
                                                                                       : EScrollBarKind::Horizontal);
}

// A hidden bar takes no room.
int32_t TControlScrollBar::Size() const {
  if (!Visible || FControl == nullptr) return 0;
  return FControl->Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int32_t TControlScrollBar::OtherBarSize() const {
  const TControlScrollBar* other = GetOtherScrollBar();
  return other == nullptr ? 0 : other->Size();
}

int32_t TControlScrollBar::ClientSizeWithoutBar() const {
  if (FControl == nullptr) return 0;
  return FKind == EScrollBarKind::Horizontal ? FControl->ClientWidth() : FControl->ClientHeight();
}

// A bar takes its room off the other direction's client length.
int32_t TControlScrollBar::ClientSize() const { return std::max(0, ClientSizeWithoutBar() - OtherBarSize()); }

// Reserves room for the other bar whether or not it is showing. With a client width of 200, a bar
// extent of 16 and the vertical bar hidden, the horizontal bar gets 200 from ClientSize but 184
// here.
int32_t TControlScrollBar::ClientSizeWithBar() const {
  const TControlScrollBar* other = GetOtherScrollBar();
  const int32_t bar = FControl == nullptr ? 0 : FControl->Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return std::max(0, ClientSizeWithoutBar() - (other == nullptr ? 0 : bar));
}

// FKind and FControl are not copied, so the bar stays with its own control and direction.
void TControlScrollBar::Assign(const TControlScrollBar& o) {
  Increment = o.Increment;
  Page = o.Page;
  Smooth = o.Smooth;
  Tracking = o.Tracking;
  Visible = o.Visible;
  Position = o.Position;
  Range = o.Range;
}
bool TWinControl::HandleAllocated() const { return FWidget->testAttribute(Qt::WA_WState_Created); }

// Starts from the requested bounds, and of this control scales the size but not the position.
// Multiplying before dividing keeps precision: 25 by 3/2 is 75 / 2 = 37. Grandchildren are not
// scaled here.
void TWinControl::ScaleBy(int32_t multiplier, int32_t divider) {
  if (divider == 0) return;
  for (TControl* c : FControls)
    c->SetBounds(c->FBase.Left * multiplier / divider, c->FBase.Top * multiplier / divider,
                 c->FBase.Width * multiplier / divider, c->FBase.Height * multiplier / divider);
  SetBounds(FBase.Left, FBase.Top, FBase.Width * multiplier / divider, FBase.Height * multiplier / divider);
}

void TWinControl::PaintTo(TCanvas& canvas, int32_t x, int32_t y) {
  FlushLayout();
  if (canvas.Target() == nullptr) return;
  QPainter painter(canvas.Target());
  FWidget->render(&painter, QPoint(x, y));
}

void TWinControl::SetShape(const TBitmap& shape) {
  // Black pixels are inside the shape.
  const QImage mono = shape.Image().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  FWidget->setMask(QBitmap::fromImage(mono));
}

bool TWinControl::HandleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn: OnEnter(this); return false;
    case QEvent::FocusOut: OnExit(this); return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      int16_t key = static_cast<int16_t>(e->nativeVirtualKey() != 0 ? e->nativeVirtualKey() : e->key());
      const TShiftState shift = ShiftStateOf(e->modifiers(), Qt::NoButton);
      (event->type() == QEvent::KeyPress ? OnKeyDown : OnKeyUp)(this, &key, shift);
      // Handlers receive the address of a local copy, and setting it to 0 claims the key. For a
      // key press that also skips the character step below.
      if (key == 0) return true;
      if (event->type() == QEvent::KeyPress && !e->text().isEmpty()) {
        char c = e->text().toLatin1().at(0);
        OnKeyPress(this, &c);
        if (c == 0) return true;
      }
      return false;
    }
    case QEvent::Resize: {
      // A window the user resized: its children follow.
      const QSize s = static_cast<QResizeEvent*>(event)->size();
      // Sizes set through Place are already in FBounds and do not pass this test.
      if (FWidget->isWindow() && (s.width() != FBounds.Width || s.height() != FBounds.Height)) {
        FBounds.Width = s.width();
        FBounds.Height = s.height();
        RequestLayout();
      }
      return false;
    }
    default: return TControl::HandleEvent(event);
  }
}

QSize TWinControl::PreferredSize() {
  // Fits the children as placed, with their spacing.
  int32_t w = 0, h = 0;
  for (TControl* c : FControls) {
    if (!c->Visible()) continue;
    const TControlBorderSpacing& s = *c->FBorderSpacing;
    // Left already includes the space before the child, so only the far side is added: Left 10,
    // Width 50, Right 4 and Around 2 need 66.
    w = std::max(w, c->FBounds.Left + c->FBounds.Width + s.Right + s.Around);
    h = std::max(h, c->FBounds.Top + c->FBounds.Height + s.Bottom + s.Around);
  }
  // Without children the requested size stands; if there are children but none is visible, the
  // result is 0 by 0.
  return FControls.empty() ? QSize(FBase.Width, FBase.Height) : QSize(w, h);
}

// Needs this control's own FBounds to be settled. Aligned children are placed first, then the
// anchored ones, and last the same is done inside each child that can have children.
void TWinControl::ArrangeChildren() {
  const int32_t cw = FBounds.Width, ch = FBounds.Height;
  const TRect inner = ChildArea(cw, ch);
  struct {
    int32_t L, T, R, B;
  } area{inner.Left, inner.Top, inner.Right, inner.Bottom};

  // Sizes start from FBase rather than FBounds, so repeated passes give the same result instead of
  // adding up earlier stretching.
  auto sizeOf = [](TControl* c) {
    int32_t w = c->FBase.Width, h = c->FBase.Height;
    if (c->FAutoSize) {
      const QSize s = c->PreferredSize();
      w = s.width();
      h = s.height();
    }
    return std::pair{c->FConstraints->ClampWidth(w), c->FConstraints->ClampHeight(h)};
  };

  // Aligned children take their strips off the client area in this order.
  for (EAlign align : {EAlign::Top, EAlign::Bottom, EAlign::Left, EAlign::Right, EAlign::Client}) {
    // Child order decides between equals. In a 200 by 100 area without spacing, a Top child of
    // height 20 gets the full width, a Left child of width 50 then gets 0, 20, 50, 80, and a
    // Client child gets 50, 20, 150, 80.
    for (TControl* c : FControls) {
      if (!c->FVisible || c->FAlign != align) continue;
      const TControlBorderSpacing& s = *c->FBorderSpacing;
      const int32_t l = s.Left + s.Around, t = s.Top + s.Around, r = s.Right + s.Around, b = s.Bottom + s.Around;
      auto [w, h] = sizeOf(c);
      // Spacing can exceed the room left, hence the floor of 0. Clamping comes after it, so a
      // minimum size may reach beyond the area.
      const int32_t fullW = c->FConstraints->ClampWidth(std::max(0, area.R - area.L - l - r));
      const int32_t fullH = c->FConstraints->ClampHeight(std::max(0, area.B - area.T - t - b));
      switch (align) {
        case EAlign::Top: c->Place({area.L + l, area.T + t, fullW, h}); area.T += t + h + b; break;
        case EAlign::Bottom: c->Place({area.L + l, area.B - b - h, fullW, h}); area.B -= t + h + b; break;
        case EAlign::Left: c->Place({area.L + l, area.T + t, w, fullH}); area.L += l + w + r; break;
        case EAlign::Right: c->Place({area.R - r - w, area.T + t, w, fullH}); area.R -= l + w + r; break;
        // Client children take nothing off the area, so several of them lie on top of each other.
        default: c->Place({area.L + l, area.T + t, fullW, fullH}); break;
      }
    }
  }

  // The rest keeps its bounds, moved and stretched by its anchors; a side
  // anchored to a control follows that control (placed before it, in child
  // order, or the parent).
  for (TControl* c : FControls) {
    if (c->FAlign != EAlign::None && c->FAlign != EAlign::Custom) continue;
    const TControlBorderSpacing& s = *c->FBorderSpacing;
    auto [w, h] = sizeOf(c);
    int32_t x = c->FBase.Left, y = c->FBase.Top;
    // Handles one direction and is run for x and then y; pos and len come in as requested values
    // and leave as placed ones. With neither side anchored, the centre keeps its proportion: pos
    // 80, len 40 and a parent grown from 200 to 300 give (80 + 20) * 300 / 200 - 20 = 130.
    auto axis = [&](EAnchorKind lowKind, EAnchorKind highKind, int32_t& pos, int32_t& len, int32_t parentLen,
                    int32_t baseParentLen, int32_t lowSpace, int32_t highSpace) {
      const bool low = c->FAnchors & AnchorBit(lowKind), high = c->FAnchors & AnchorBit(highKind);
      const bool horizontal = lowKind == akLeft;
      auto refEdge = [&](TAnchorSide& side, int32_t& edge, bool& centre) {
        TControl* ref = side.Control();
        if (ref == nullptr) return false;
        // These values describe the parent itself, whose edges are 0 and parentLen in child
        // coordinates.
        int32_t start = 0, size = parentLen;
        if (ref != this) {
          // Only siblings share this coordinate system. Other references are ignored, and the side
          // falls back to the plain anchor rules.
          if (ref->FParent != this) return false;
          start = horizontal ? ref->FBounds.Left : ref->FBounds.Top;
          size = horizontal ? ref->FBounds.Width : ref->FBounds.Height;
        }
        centre = side.Side() == EAnchorSideReference::Center;
        // Top means the low edge and Bottom the high edge in both directions. For a sibling with
        // Left 40 and Width 60 the edges are 40 and 100, and the centre is 70.
        edge = side.Side() == EAnchorSideReference::Top ? start
               : side.Side() == EAnchorSideReference::Bottom ? start + size
                                                             : start + size / 2;
        return true;
      };
      int32_t lowEdge = 0, highEdge = 0;
      bool lowCentre = false, highCentre = false;
      // A reference has no effect unless the anchor on that side is switched on.
      const bool lowRef = low && refEdge(*c->FAnchorSides[lowKind], lowEdge, lowCentre);
      const bool highRef = high && refEdge(*c->FAnchorSides[highKind], highEdge, highCentre);
      if (lowRef && lowCentre) {
        // Centring ignores spacing and the high side: an edge of 70 and a length of 20 give
        // position 60.
        pos = lowEdge - len / 2;
      } else if (lowRef && highRef) {
        pos = lowEdge + lowSpace;
        // Held at both ends, the control fills the gap. Edges 10 and 100 with a spacing of 5 give
        // position 15 and length 80.
        len = std::max(0, highEdge - highSpace - pos);
      } else if (lowRef) {
        pos = lowEdge + lowSpace;
      } else if (highRef) {
        pos = highEdge - highSpace - len;
      } else if (low && high) {
        // Keeps both distances to the parent's edges: a length of 50 becomes 150 when the parent
        // grows from 200 to 300.
        len = std::max(0, len + parentLen - baseParentLen);
      } else if (high) {
        // Keeps the distance to the far edge, so the same growth moves the control by 100. A low
        // anchor alone changes nothing.
        pos += parentLen - baseParentLen;
      } else if (!low) {
        // Neither side: the control keeps its relative centre.
        if (baseParentLen > 0) pos = (pos + len / 2) * parentLen / baseParentLen - len / 2;
      }
    };
    axis(akLeft, akRight, x, w, cw, c->FBaseParentWidth, s.Left + s.Around, s.Right + s.Around);
    axis(akTop, akBottom, y, h, ch, c->FBaseParentHeight, s.Top + s.Around, s.Bottom + s.Around);
    // Clamped again because stretching may have gone past the limits that sizeOf applied.
    c->Place({x, y, c->FConstraints->ClampWidth(w), c->FConstraints->ClampHeight(h)});
  }

  // Comes last because a child arranges its own children by the bounds it was just given.
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->ArrangeChildren();
}

// --- TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  FOwnCanvas = new TCanvas(&FBacking);
  FCanvas = FOwnCanvas;
  // Drawing outside a paint shows with the next one.
  FOwnCanvas->AfterDraw = [this] { FWidget->update(); };
  // Tells Qt not to erase the background first, since the backing image covers the whole widget.
  FWidget->setAttribute(Qt::WA_OpaquePaintEvent);
}

TCustomControl::TCustomControl(TComponent* owner, QWidget* borrowed, std::function<QWidget*()> standIn)
    : TWinControl(owner, borrowed, std::move(standIn)) {
  // This variant sets no AfterDraw, so drawing on the canvas does not itself request a repaint of
  // the borrowed widget.
  FOwnCanvas = new TCanvas(&FBacking);
  FCanvas = FOwnCanvas;
}

TCustomControl::~TCustomControl() {
  Detach();
  delete FOwnCanvas;
}

// Runs before each paint and replaces the image when the widget's size has changed. The old
// picture is kept at the top left, so earlier drawing survives: growing shows the fill colour in
// the new part, shrinking cuts off.
void TCustomControl::FitBacking() {
  const QSize size = FWidget->size();
  if (FBacking.size() == size) return;
  QImage image(size, QImage::Format_RGB32);
  image.fill(ToQColor(Color() == clDefault ? 0xF0F0F0 : Color()));
  if (!FBacking.isNull()) {
    QPainter painter(&image);
    painter.drawImage(0, 0, FBacking);
  }
  // Moved into the same member, so the address the canvas was given in the constructor stays
  // valid.
  FBacking = std::move(image);
}

// AfterDraw calls update, so if left in place during OnPaint every paint would ask for the next
// one without end.
void TCustomControl::Paint() {
  // No repaint requests while the handler draws into the backing image.
  auto afterDraw = std::move(FOwnCanvas->AfterDraw);
  OnPaint(this);
  FOwnCanvas->AfterDraw = std::move(afterDraw);
}

bool TCustomControl::HandleEvent(QEvent* event) {
  if (event->type() != QEvent::Paint) return TWinControl::HandleEvent(event);
  // The image must have the widget's present size before the handler draws into it.
  FitBacking();
  Paint();
  QPainter painter(FWidget);
  painter.drawImage(0, 0, FBacking);
  return true;
}

// --- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), FCanvas(new TCanvas) {}
TGraphicControl::~TGraphicControl() {
  Detach();
  delete FCanvas;
}

}  // namespace gui
