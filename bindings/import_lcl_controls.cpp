#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "ide/widgets/gui_forms.h"

using namespace gui;

void DeclareLCLControls(TTavikScript& script) {
#define C "TLazControl"
  static const TDeclaration table[] = {
      Type("ELazShiftStates",
           "set of enum(Shift, Alt, Ctrl, Left, Right, Middle, Double, Meta, Super, Hyper, AltGr, Caps, Num, Scroll, "
           "Triple, Quad, Extra1, Extra2)"),
      Type("ELazMouseButton", "enum(Left, Right, Middle, Extra1, Extra2)"),
      Type("ELazCursor",
           "enum(Default, None, Arrow, Cross, IBeam, Size, SizeNESW, SizeNS, SizeNWSE, SizeWE, SizeNW, SizeN, SizeNE, "
           "SizeW, SizeE, SizeSW, SizeS, SizeSE, UpArrow, HourGlass, Drag, NoDrop, HSplit, VSplit, MultiDrag, AppStart, "
           "Help, HandPoint)"),
      Type("ELazScrollBarKind", "enum(Horizontal, Vertical)"),
      Type("ELazAlign", "enum(None, Top, Bottom, Left, Right, Client, Custom)"),
      Type("ELazAnchorKind", "enum(Top, Left, Right, Bottom)"),
      Type("ELazAnchors", "set of ELazAnchorKind"),
      Type("ELazAnchorSideReference", "enum(Top, Bottom, Center)"),
      Callback("TLazKeyEvent", "procedure(Sender: TLazObject; var Key: Int16; Shift: ELazShiftStates) of object"),
      Callback("TLazKeyPressEvent", "procedure(Sender: TLazObject; var Key: Char) of object"),
      Callback("TLazMouseEvent",
               "procedure(Sender: TLazObject; Button: ELazMouseButton; Shift: ELazShiftStates; X, Y: Integer) of object"),
      Callback("TLazMouseMoveEvent", "procedure(Sender: TLazObject; Shift: ELazShiftStates; X, Y: Integer) of object"),
      Callback("TLazMouseWheelEvent",
               "procedure(Sender: TLazObject; Shift: ELazShiftStates; WheelDelta: Integer; MousePos: TPoint; var Handled: "
               "Boolean) of object"),
      Callback("TLazMouseWheelUpDownEvent",
               "procedure(Sender: TLazObject; Shift: ELazShiftStates; MousePos: TPoint; var Handled: Boolean) of object"),

      // The classes first, in their table's order: members name them.
      LazClass<TControlBorderSpacing>("TLazControlBorderSpacing", "TLazObject"),
      LazClass<TControl>("TLazControl", "TLazComponent"),
      LazClass<TWinControl>("TLazWinControl", "TLazControl"),
      LazClass<TSizeConstraints>("TLazSizeConstraints", "TLazObject"),
      LazClass<TAnchorSide>("TLazAnchorSide", "TLazObject"),
#define SPACING(Name)                                                                                            \
  GProperty<"TLazControlBorderSpacing", #Name, "Integer", [](TControlBorderSpacing* s) { return s->Name; }, \
            [](TControlBorderSpacing* s, int32_t v) {                                                        \
              s->Name = v;                                                                                   \
              s->Changed();                                                                                  \
            }>()
      SPACING(Left), SPACING(Right), SPACING(Top), SPACING(Bottom), SPACING(Around), SPACING(InnerBorder),
#undef SPACING

      LAZ_CONSTRUCTOR(C, "(AOwner: TLazComponent)", TControl),
      GFunc<"procedure TLazControl.SetBounds(ALeft, ATop, AWidth, AHeight: Integer);",
            [](TControl* self, int32_t l, int32_t t, int32_t w, int32_t h) { self->SetBounds(l, t, w, h); }>(),
      GFunc<"procedure TLazControl.BringToFront;", [](TControl* self) { self->BringToFront(); }>(),
      GFunc<"procedure TLazControl.Hide;", [](TControl* self) { self->Hide(); }>(),
      GFunc<"procedure TLazControl.Refresh;", [](TControl* self) { self->Refresh(); }>(),
      GFunc<"procedure TLazControl.Repaint;", [](TControl* self) { self->Repaint(); }>(),
      GFunc<"procedure TLazControl.Invalidate;", [](TControl* self) { self->Invalidate(); }>(),
      GFunc<"procedure TLazControl.SendToBack;", [](TControl* self) { self->SendToBack(); }>(),
      GFunc<"function TLazControl.ScreenToClient(const APoint: TPoint): TPoint;",
            [](TControl* self, ::TPoint p) { return ToScript(self->ScreenToClient({p.X, p.Y})); }>(),
      GFunc<"function TLazControl.ClientToScreen(const APoint: TPoint): TPoint;",
            [](TControl* self, ::TPoint p) { return ToScript(self->ClientToScreen({p.X, p.Y})); }>(),
      GFunc<"function TLazControl.ScreenToControl(const APoint: TPoint): TPoint;",
            [](TControl* self, ::TPoint p) { return ToScript(self->ScreenToControl({p.X, p.Y})); }>(),
      GFunc<"function TLazControl.ControlToScreen(const APoint: TPoint): TPoint;",
            [](TControl* self, ::TPoint p) { return ToScript(self->ControlToScreen({p.X, p.Y})); }>(),
      GFunc<"procedure TLazControl.Show;", [](TControl* self) { self->Show(); }>(),
      GFunc<"procedure TLazControl.Update;", [](TControl* self) { self->Update(); }>(),
      // Scripts may raise a control's click themselves.
      GFunc<"procedure TLazControl.Click;", [](TControl* self) { self->Click(); }>(),
      GProperty<C, "Constraints", "TLazSizeConstraints", [](TControl* self) { return &self->Constraints(); },
                [](TControl* self, TSizeConstraints* c) { self->Constraints().Assign(*c); }>(),
      GProperty<C, "Anchors", "ELazAnchors", [](TControl* self) { return self->Anchors(); },
                [](TControl* self, uint32_t v) { self->SetAnchors(v); }>(),
      GProperty<C, "AnchorSideLeft", "TLazAnchorSide", [](TControl* self) { return &self->AnchorSide(akLeft); }, nullptr>(),
      GProperty<C, "AnchorSideTop", "TLazAnchorSide", [](TControl* self) { return &self->AnchorSide(akTop); }, nullptr>(),
      GProperty<C, "AnchorSideRight", "TLazAnchorSide", [](TControl* self) { return &self->AnchorSide(akRight); }, nullptr>(),
      GProperty<C, "AnchorSideBottom", "TLazAnchorSide", [](TControl* self) { return &self->AnchorSide(akBottom); },
                nullptr>(),
      GProperty<C, "Cursor", "ELazCursor", [](TControl* self) { return CursorOrdinal(self->Cursor()); },
                [](TControl* self, int32_t v) { self->SetCursor(CursorValue(v)); }>(),
      GProperty<C, "Align", "ELazAlign", [](TControl* self) { return self->Align(); },
                [](TControl* self, EAlign v) { self->SetAlign(v); }>(),
      LAZ_PROP(C, TControl, AutoSize, "Boolean"),
      LAZ_PROP(C, TControl, BoundsRect, "TLazRect"),
      LAZ_PROP(C, TControl, Caption, "String"),
      LAZ_PROP(C, TControl, ClientHeight, "Integer"),
      LAZ_READ(C, TControl, ClientRect, "TLazRect"),
      LAZ_PROP(C, TControl, ClientWidth, "Integer"),
      LAZ_PROP(C, TControl, Color, "TColor"),
      LAZ_PROP(C, TControl, Enabled, "Boolean"),
      GProperty<C, "Font", "TLazFont", [](TControl* self) { return &self->Font(); },
                [](TControl* self, TFont* f) { self->Font().Assign(*f); }>(),
      LAZ_EVENT(C, TControl, OnChangeBounds, "TLazNotifyEvent"),
      LAZ_EVENT(C, TControl, OnClick, "TLazNotifyEvent"),
      LAZ_EVENT(C, TControl, OnResize, "TLazNotifyEvent"),
      LAZ_PROP(C, TControl, Visible, "Boolean"),
      LAZ_FIELD(C, TControl, ShowHint, "Boolean"),
      LAZ_PROP(C, TControl, Left, "Integer"),
      LAZ_PROP(C, TControl, Height, "Integer"),
      LAZ_PROP(C, TControl, Top, "Integer"),
      LAZ_PROP(C, TControl, Width, "Integer"),
      LAZ_PROP(C, TControl, Hint, "String"),
      GProperty<C, "Parent", "TLazWinControl", [](TControl* self) { return self->Parent(); },
                [](TControl* self, void* p) { self->SetParent(Nilable<TWinControl>(p)); }>(),
      GProperty<C, "BorderSpacing", "TLazControlBorderSpacing", [](TControl* self) { return &self->BorderSpacing(); },
                nullptr>(),
      LAZ_EVENT(C, TControl, OnMouseDown, "TLazMouseEvent"),
      LAZ_EVENT(C, TControl, OnMouseUp, "TLazMouseEvent"),
      LAZ_MOUSEMOVE_EVENT(C, TControl),
#undef C
#define W "TLazWinControl"
      GProperty<W, "Brush", "TLazBrush", [](TWinControl* self) { return &self->Brush(); }, nullptr>(),
      LAZ_READ(W, TWinControl, ControlCount, "Integer"),
      GIndexedProperty<W, "Control", "Index: Integer", "TLazControl",
                       [](TWinControl* self, int32_t i) { return self->Control(i); }, nullptr>(),
      LAZ_FIELD(W, TWinControl, DoubleBuffered, "Boolean"),
      GProperty<W, "Handle", "TLazHandle", [](TWinControl* self) { return self->Handle(); }, nullptr>(),
      LAZ_EVENT(W, TWinControl, OnEnter, "TLazNotifyEvent"),
      LAZ_EVENT(W, TWinControl, OnExit, "TLazNotifyEvent"),
      LAZ_EVENT(W, TWinControl, OnKeyDown, "TLazKeyEvent"),
      LAZ_EVENT(W, TWinControl, OnKeyPress, "TLazKeyPressEvent"),
      LAZ_EVENT(W, TWinControl, OnKeyUp, "TLazKeyEvent"),
      LAZ_PROP(W, TWinControl, ParentWindow, "TLazHandle"),
      LAZ_READ(W, TWinControl, Showing, "Boolean"),
      LAZ_CONSTRUCTOR(W, "(TheOwner: TLazComponent)", TWinControl),
      GFunc<"function TLazWinControl.CanSetFocus: Boolean;", [](TWinControl* self) { return self->CanSetFocus(); }>(),
      GFunc<"function TLazWinControl.Focused: Boolean;", [](TWinControl* self) { return self->Focused(); }>(),
      GFunc<"function TLazWinControl.FindChildControl(const ControlName: String): TLazControl;",
            [](TWinControl* self, const std::string& n) { return self->FindChildControl(n); }>(),
      GFunc<"procedure TLazWinControl.SetFocus;", [](TWinControl* self) { self->SetFocus(); }>(),
      GFunc<"procedure TLazWinControl.ScaleBy(Multiplier, Divider: Integer);",
            [](TWinControl* self, int32_t m, int32_t d) { self->ScaleBy(m, d); }>(),
      GFunc<"function TLazWinControl.HandleAllocated: Boolean;", [](TWinControl* self) { return self->HandleAllocated(); }>(),
      GFunc<"procedure TLazWinControl.HandleNeeded;", [](TWinControl* self) { self->Handle(); }>(),
      GFunc<"procedure TLazWinControl.PaintTo(ACanvas: TLazCanvas; X, Y: Integer);",
            [](TWinControl* self, TCanvas* c, int32_t x, int32_t y) { self->PaintTo(*c, x, y); }>(),
      GFunc<"procedure TLazWinControl.SetShape(AShape: TLazBitmap);",
            [](TWinControl* self, TBitmap* b) { self->SetShape(*b); }>(),
      GFunc<"function TLazWinControl.ControlAtPos(Pos: TPoint; Recursive: Boolean = True): TLazControl;",
            [](TWinControl* self, ::TPoint p, bool recursive) { return self->ControlAtPos({p.X, p.Y}, recursive); }>(),
#undef W
      GProperty<"TLazSizeConstraints", "Control", "TLazControl", [](TSizeConstraints* self) { return self->Control(); },
                nullptr>(),
      LAZ_EVENT("TLazSizeConstraints", TSizeConstraints, OnChange, "TLazNotifyEvent"),
#define LIMIT(Name)                                                                                          \
  GProperty<"TLazSizeConstraints", #Name, "Integer", [](TSizeConstraints* s) { return s->Name; },       \
            [](TSizeConstraints* s, int32_t v) {                                                         \
              s->Name = v;                                                                               \
              s->Changed();                                                                              \
            }>()
      LIMIT(MaxHeight), LIMIT(MaxWidth), LIMIT(MinHeight), LIMIT(MinWidth),
#undef LIMIT
      GProperty<"TLazAnchorSide", "Side", "ELazAnchorSideReference", [](TAnchorSide* self) { return self->Side(); },
                [](TAnchorSide* self, int32_t v) { self->SetSide(static_cast<EAnchorSideReference>(v & 0xFF)); }>(),
      GProperty<"TLazAnchorSide", "Kind", "ELazAnchorKind", [](TAnchorSide* self) { return self->Kind(); }, nullptr>(),
      GProperty<"TLazAnchorSide", "Control", "TLazControl", [](TAnchorSide* self) { return self->Control(); },
                [](TAnchorSide* self, void* c) { self->SetControl(Nilable<TControl>(c)); }>(),

      LazClass<TCustomControl>("TLazCustomControl", "TLazWinControl"),
      LAZ_CONSTRUCTOR("TLazCustomControl", "(AOwner: TLazComponent)", TCustomControl),
      GProperty<"TLazCustomControl", "Canvas", "TLazCanvas", [](TCustomControl* self) { return self->Canvas(); },
                [](TCustomControl* self, TCanvas* c) { self->SetCanvas(c); }>(),
      LAZ_EVENT("TLazCustomControl", TCustomControl, OnPaint, "TLazNotifyEvent"),
#define S "TLazControlScrollBar"
      LazClass<TControlScrollBar>(S, "TLazObject"),
      GConstructor<S, "(AControl: TLazWinControl; AKind: ELazScrollBarKind)",
                   [](void* control, EScrollBarKind kind) { return new TControlScrollBar(Nilable<TWinControl>(control), kind); }>(),
      GFunc<"function TLazControlScrollBar.GetOtherScrollBar: TLazControlScrollBar;",
            [](TControlScrollBar* self) { return self->GetOtherScrollBar(); }>(),
      LAZ_READ(S, TControlScrollBar, Size, "Integer"),
      GFunc<"function TLazControlScrollBar.ClientSize: Integer;", [](TControlScrollBar* self) { return self->ClientSize(); }>(),
      GFunc<"function TLazControlScrollBar.ClientSizeWithBar: Integer;",
            [](TControlScrollBar* self) { return self->ClientSizeWithBar(); }>(),
      GFunc<"function TLazControlScrollBar.ClientSizeWithoutBar: Integer;",
            [](TControlScrollBar* self) { return self->ClientSizeWithoutBar(); }>(),
      // Kept in 16 bits: the low 16 bits of what the script gives.
      GProperty<S, "Increment", "Integer", [](TControlScrollBar* self) { return int32_t{self->Increment}; },
                [](TControlScrollBar* self, int32_t v) { self->Increment = static_cast<uint16_t>(v); }>(),
      GProperty<S, "Page", "Integer", [](TControlScrollBar* self) { return int32_t{self->Page}; },
                [](TControlScrollBar* self, int32_t v) { self->Page = static_cast<uint16_t>(v); }>(),
      LAZ_FIELD(S, TControlScrollBar, Smooth, "Boolean"),
      LAZ_FIELD(S, TControlScrollBar, Position, "Integer"),
      LAZ_FIELD(S, TControlScrollBar, Range, "Integer"),
      LAZ_FIELD(S, TControlScrollBar, Tracking, "Boolean"),
      LAZ_FIELD(S, TControlScrollBar, Visible, "Boolean"),
#undef S
      LazClass<TScrollingWinControl>("TLazScrollingWinControl", "TLazCustomControl"),
      LAZ_CONSTRUCTOR("TLazScrollingWinControl", "(AOwner: TLazComponent)", TScrollingWinControl),
      GFunc<"procedure TLazScrollingWinControl.UpdateScrollbars;", [](TScrollingWinControl* self) { self->UpdateScrollbars(); }>(),
      GProperty<"TLazScrollingWinControl", "HorzScrollBar", "TLazControlScrollBar",
                [](TScrollingWinControl* self) { return &self->HorzScrollBar(); },
                [](TScrollingWinControl* self, TControlScrollBar* b) { self->HorzScrollBar().Assign(*b); }>(),
      GProperty<"TLazScrollingWinControl", "VertScrollBar", "TLazControlScrollBar",
                [](TScrollingWinControl* self) { return &self->VertScrollBar(); },
                [](TScrollingWinControl* self, TControlScrollBar* b) { self->VertScrollBar().Assign(*b); }>(),
      LazClass<TGraphicControl>("TLazGraphicControl", "TLazControl"),
      GProperty<"TLazGraphicControl", "Canvas", "TLazCanvas", [](TGraphicControl* self) { return &self->Canvas(); }, nullptr>(),
  };
  Declare(script, table);
}
