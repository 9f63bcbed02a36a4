// Controls over Qt widgets. The layer places children itself (Qt layouts
// have other rules): Align (top, bottom, left, right, then client),
// anchors and anchor sides with centring, border spacing (Around adds to
// each side), auto-size from the preferred size, and size constraints. A
// change asks for one layout of its window, run once per batch from the
// async queue; reading bounds runs a pending layout first.
//
// Everything here belongs to the GUI thread.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/widgets/gui_graphics.h"
#include "ide/widgets/gui_object.h"

class QEvent;
class QWindow;

namespace gui {

class TWinControl;
class TControl;
class TControlScrollBar;
class TPopupMenu;

enum class EAlign : int32_t { None, Top, Bottom, Left, Right, Client, Custom };
// Platform order: top, left, right, bottom.
enum EAnchorKind : int32_t { akTop, akLeft, akRight, akBottom };
using TAnchors = uint32_t;
constexpr TAnchors AnchorBit(EAnchorKind k) { return 1u << k; }
enum class EAnchorSideReference : int32_t { Top, Bottom, Center };
enum class EScrollBarKind : int32_t { Horizontal, Vertical };
enum class EMouseButton : int32_t { Left, Right, Middle, Extra1, Extra2 };
// Bits of the shift state: shift, alt, ctrl, left, right, middle, double.
using TShiftState = uint32_t;

// The shift state and button of a Qt input event.
TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
EMouseButton MouseButtonOf(Qt::MouseButton button);

using TMouseEvent = TEvent<TObject*, EMouseButton, TShiftState, int32_t, int32_t>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int32_t, int32_t>;
using TKeyEvent = TEvent<TObject*, int16_t*, TShiftState>;
using TMouseWheelEvent = TEvent<TObject*, TShiftState, int32_t, TPoint, bool*>;
using TMouseWheelUpDownEvent = TEvent<TObject*, TShiftState, TPoint, bool*>;
using TKeyPressEvent = TEvent<TObject*, char*>;

// Makes a widget that hands each event to its control first; the control
// detaches itself before it goes.
struct TBridge {
  TControl* Control;
};

template <class W>
class TBridged : public W, public TBridge {
public:
  template <class... A>
  explicit TBridged(TControl* control, A&&... args) : W(std::forward<A>(args)...), TBridge{control} {}

protected:
  bool event(QEvent* e) override;
};

// The predefined cursors by their platform numbers, and the member order
// scripts name them in.
extern const std::array<int16_t, 28> CursorTable;
int32_t CursorOrdinal(int16_t cursor);  // unknown numbers read as Default
int16_t CursorValue(int32_t ordinal);

class TControlBorderSpacing : public TObject {
  GUI_CLASS(TControlBorderSpacing, TObject)
public:
  explicit TControlBorderSpacing(TControl* control) : FControl(control) {}
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Around = 0, InnerBorder = 0;
  void Changed();

private:
  TControl* FControl;
};

class TSizeConstraints : public TObject {
  GUI_CLASS(TSizeConstraints, TObject)
public:
  explicit TSizeConstraints(TControl* control) : FControl(control) {}
  TControl* Control() const { return FControl; }
  int32_t MinWidth = 0, MaxWidth = 0, MinHeight = 0, MaxHeight = 0;
  TNotifyEvent OnChange;
  int32_t ClampWidth(int32_t w) const;
  int32_t ClampHeight(int32_t h) const;
  void Changed();
  void Assign(const TSizeConstraints& other);

private:
  TControl* FControl;
};

class TAnchorSide : public TObject {
  GUI_CLASS(TAnchorSide, TObject)
public:
  TAnchorSide(TControl* owner, EAnchorKind kind) : FOwner(owner), FKind(kind) {}
  EAnchorKind Kind() const { return FKind; }
  EAnchorSideReference Side() const { return FSide; }
  void SetSide(EAnchorSideReference side);
  TControl* Control() const { return FControl; }
  void SetControl(TControl* control);

private:
  TControl* FOwner;
  EAnchorKind FKind;
  EAnchorSideReference FSide = EAnchorSideReference::Top;
  TControl* FControl = nullptr;
};

class TControl : public TComponent {
  GUI_CLASS(TControl, TComponent)
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  QWidget* Widget() const { return FWidget; }
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

  // Bounds in the parent's client coordinates (for a form, the screen).
  int32_t Left();
  int32_t Top();
  int32_t Width();
  int32_t Height();
  void SetLeft(int32_t v) { SetBounds(v, FBase.Top, FBase.Width, FBase.Height); }
  void SetTop(int32_t v) { SetBounds(FBase.Left, v, FBase.Width, FBase.Height); }
  void SetWidth(int32_t v) { SetBounds(FBase.Left, FBase.Top, v, FBase.Height); }
  void SetHeight(int32_t v) { SetBounds(FBase.Left, FBase.Top, FBase.Width, v); }
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  TRect BoundsRect();
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual int32_t ClientWidth() { return Width(); }
  virtual int32_t ClientHeight() { return Height(); }
  void SetClientWidth(int32_t v) { SetWidth(v + Width() - ClientWidth()); }
  void SetClientHeight(int32_t v) { SetHeight(v + Height() - ClientHeight()); }
  TRect ClientRect() { return {0, 0, ClientWidth(), ClientHeight()}; }

  EAlign Align() const { return FAlign; }
  void SetAlign(EAlign align);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors anchors);
  TAnchorSide& AnchorSide(EAnchorKind kind) { return *FAnchorSides[kind]; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TControlBorderSpacing& BorderSpacing() { return *FBorderSpacing; }
  TSizeConstraints& Constraints() { return *FConstraints; }
  // The size the control would take on its own (auto-size).
  virtual QSize PreferredSize();

  virtual std::string Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& caption);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor color);
  bool Enabled() const;
  void SetEnabled(bool value);
  bool Visible() const { return FBorrowing ? !FWidget->isHidden() : FVisible; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  std::string Hint() const;
  void SetHint(const std::string& hint);
  bool ShowHint = false;
  int16_t Cursor() const { return FCursor; }
  void SetCursor(int16_t cursor);
  TFont& Font() { return *FFont; }

  void BringToFront();
  void SendToBack();
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  TPoint ClientToScreen(TPoint p);
  TPoint ScreenToClient(TPoint p);
  TPoint ControlToScreen(TPoint p) { return ClientToScreen(p); }
  TPoint ScreenToControl(TPoint p) { return ScreenToClient(p); }

  virtual void Click();
  // Plain controls click on a left button release; buttons have their own.
  virtual bool ClicksOnMouseUp() const { return true; }
  TNotifyEvent OnClick, OnResize, OnChangeBounds, OnDblClick, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // Assigns OnMouseMove: a control with a handler gets the moves made
  // without a button too, which Qt sends only to a widget tracking the mouse.
  void SetOnMouseMove(const TMethod& handler);
  // The wheel: OnMouseWheel first; unless it handled the turn, the up or
  // down event after it.
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelUp, OnMouseWheelDown;

  // Shown on the control's context-menu request; nil once freed.
  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }

  // Called by the widget for every event; true when handled here.
  virtual bool HandleEvent(QEvent* event);
  // True while the control stands for a widget that something else owns.
  bool Borrowing() const { return FBorrowing; }
  // Asks for a layout of the window this control is in.
  void RequestLayout();
  // The window whose layout places this control.
  TControl* Root();

protected:
  // widget is a TBridged<...> made for this control.
  template <class W>
  TControl(TComponent* owner, TBridged<W>* widget) : TControl(owner, widget, widget) {}
  TControl(TComponent* owner, QWidget* widget, TBridge* bridge);
  // Over a widget that something else made and owns (a viewer's own
  // buttons, list and panels): the control never frees it and follows its
  // bounds and visibility; its events stay the widget's own. Once the widget
  // is destroyed the control stands for a hidden widget of its own, made by
  // standIn, so that it never reaches the freed one.
  TControl(TComponent* owner, QWidget* borrowed, std::function<QWidget*()> standIn);
  // Stops the widget's events reaching this control (first in destructors).
  void Detach() { FBridge->Control = nullptr; }
  void FontChanged();
  QWidget* FWidget;
  TBridge* FBridge;
  TWinControl* FParent = nullptr;
  TRect Actual() const { return {FBounds.Left, FBounds.Top, FBounds.Left + FBounds.Width, FBounds.Top + FBounds.Height}; }

private:
  friend class TWinControl;
  struct TBoundsRec {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  };
  TBoundsRec FBase;    // as set by the user
  TBoundsRec FBounds;  // as placed by the layout
  int32_t FBaseParentWidth = 0, FBaseParentHeight = 0;  // the parent's client when FBase was set
  EAlign FAlign = EAlign::None;
  TAnchors FAnchors = AnchorBit(akLeft) | AnchorBit(akTop);
  std::array<TAnchorSide*, 4> FAnchorSides{};
  bool FAutoSize = false;
  TControlBorderSpacing* FBorderSpacing;
  TSizeConstraints* FConstraints;
  TFont* FFont;
  std::string FCaption;
  TColor FColor = clDefault;
  bool FVisible = true;
  int16_t FCursor = 0;
  bool FLayoutPending = false;
  bool FInLayout = false;
  TPopupMenu* FPopupMenu = nullptr;
  bool FBorrowing = false;
  std::function<QWidget*()> FStandIn;
  std::unique_ptr<TBridge> FOwnBridge;
  std::unique_ptr<QObject> FBorrowWatch;

  void Place(const TBoundsRec& r);
  void FlushLayout();
  void FollowBorrowed();
  void LoseBorrowed();
};

class TWinControl : public TControl {
  GUI_CLASS(TWinControl, TControl)
public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
  TControl* Control(int32_t index) const;
  TControl* FindChildControl(const std::string& name) const;
  // The child at p (client coordinates), the last added on top; disabled
  // and windowed controls count; descends into windowed children when
  // recursive.
  TControl* ControlAtPos(TPoint p, bool recursive);
  TBrush& Brush() { return *FBrush; }
  bool DoubleBuffered = false;
  bool Showing() const;
  bool Focused() const;
  bool CanSetFocus() const;
  void SetFocus();
  uint64_t Handle();
  bool HandleAllocated() const;
  void ScaleBy(int32_t multiplier, int32_t divider);
  void PaintTo(TCanvas& canvas, int32_t x, int32_t y);
  void SetShape(const TBitmap& shape);

  // A window of another program this control's window sits in (0: none).
  uint64_t ParentWindow() const { return FParentWindow; }
  void SetParentWindow(uint64_t window);
  // The control's scroll bar of that kind, nil for a control that has none.
  virtual TControlScrollBar* ScrollBar(EScrollBarKind) { return nullptr; }

  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  bool HandleEvent(QEvent* event) override;
  // Places every child, then each child's own children.
  void ArrangeChildren();
  // The part of a width x height client that aligned children share.
  virtual TRect ChildArea(int32_t width, int32_t height) { return {0, 0, width, height}; }
  QSize PreferredSize() override;

protected:
  template <class W>
  TWinControl(TComponent* owner, TBridged<W>* widget) : TControl(owner, widget) { Init(); }
  TWinControl(TComponent* owner, QWidget* borrowed, std::function<QWidget*()> standIn)
      : TControl(owner, borrowed, std::move(standIn)) {
    Init();
  }

private:
  void Init();

private:
  friend class TControl;
  std::vector<TControl*> FControls;
  TBrush* FBrush;
  uint64_t FParentWindow = 0;
  QWindow* FForeignParent = nullptr;
};

// A scrolling control's scroll bar settings. Increment and Page are 16-bit
// unsigned numbers.
class TControlScrollBar : public TObject {
  GUI_CLASS(TControlScrollBar, TObject)
public:
  TControlScrollBar(TWinControl* control, EScrollBarKind kind) : FControl(control), FKind(kind) {}
  TWinControl* Control() const { return FControl; }
  EScrollBarKind Kind() const { return FKind; }
  TControlScrollBar* GetOtherScrollBar() const;
  // The bar's thickness while it shows, else 0.
  int32_t Size() const;
  // The control's client length along the bar, as it is, with the bar
  // showing and without it.
  int32_t ClientSize() const;
  int32_t ClientSizeWithBar() const;
  int32_t ClientSizeWithoutBar() const;
  uint16_t Increment = 8, Page = 80;
  bool Smooth = false, Tracking = false, Visible = true;
  int32_t Position = 0, Range = 0;
  void Assign(const TControlScrollBar& other);

private:
  TWinControl* FControl;
  EScrollBarKind FKind;
  int32_t OtherBarSize() const;
};

// A windowed control that paints itself: its canvas draws into a backing
// image, which every paint shows after OnPaint ran, so that drawing outside
// OnPaint is kept too.
class TCustomControl : public TWinControl {
  GUI_CLASS(TCustomControl, TWinControl)
public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas; }
  void SetCanvas(TCanvas* canvas) { FCanvas = canvas; }
  TNotifyEvent OnPaint;
  bool HandleEvent(QEvent* event) override;

protected:
  // Over a borrowed widget (see TControl), which keeps its own painting: the
  // canvas draws on a backing that is never shown.
  TCustomControl(TComponent* owner, QWidget* borrowed, std::function<QWidget*()> standIn);
  virtual void Paint();

private:
  QImage FBacking;
  TCanvas* FOwnCanvas;
  TCanvas* FCanvas;
  void FitBacking();
};

class TGraphicControl : public TControl {
  GUI_CLASS(TGraphicControl, TControl)
public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas& Canvas() { return *FCanvas; }

private:
  TCanvas* FCanvas;
};

// Pops menu up at screen for control (defined with the menus).
void PopUpFor(TPopupMenu& menu, TControl* control, TPoint screen);

template <class W>
bool TBridged<W>::event(QEvent* e) {
  bool handled = false;
  if (Control != nullptr) Dispatch([&] { handled = Control->HandleEvent(e); });
  return handled || W::event(e);
}

}  // namespace gui
