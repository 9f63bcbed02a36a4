/*
 * Wraps the IDE's image box widget as a script control and declares it, with its canvas, to
 * scripts. TImageBoxControl owns the box and places it inside its own widget; the box's callbacks
 * are translated to script types and passed through Dispatch to the script's event handlers, with
 * the wrapper as Sender. Inner parts such as panels, buttons and the list are lent out through
 * wrappers that FBorrowed keeps track of and that must go before the box does. DeclareImageBox
 * then maps script properties and methods onto the wrapper or onto the box behind it.
 */
#include "bindings/import_imagebox.h"

#include <QEvent>
#include <QGuiApplication>

#include "bindings/finder_values.h"
#include "bindings/geometry_values.h"
#include "bindings/import_lcl.h"
#include "bindings/gui_units.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_theme.h"
#include "ide/imageviewer/component_imageboxcanvas.h"

namespace gui {

namespace {

// The box's callbacks carry keyboard modifiers but not the set of held mouse buttons, so that half
// is read from the application at the time of the call. It must be called while the event is being
// handled, or the buttons may have changed.
TShiftState Shift(Qt::KeyboardModifiers mods) { return ShiftStateOf(mods, QGuiApplication::mouseButtons()); }

// A key handler sees the 16-bit key and hands back what it wrote.
void RaiseKey(const TImageBoxKeyEvent& event, TObject* sender, int& key, Qt::KeyboardModifiers mods) {
  // Leaving early keeps the caller's key exactly as it was. The write-back below would otherwise
  // cut it to 16 bits even with no handler set: 0x10041 would come back as 0x41.
  if (!event) return;
  // The handler gets the address of a UInt16, so a real 16-bit variable is needed; the address of
  // the int would have the wrong width.
  uint16_t k = static_cast<uint16_t>(key);
  // Both k and the arguments are captured by reference, and k is read on the next line, so this
  // depends on the handler having finished when Dispatch returns.
  Dispatch([&] { event(sender, &k, Shift(mods)); });
  // Copied back whether or not the handler changed it. A handler that writes 0 makes the box see
  // key 0.
  key = k;
}

}  // namespace

// Takes over the given box, which the destructor deletes, and routes its callbacks to this
// control's events. The handlers capture this, so the box must not outlive the control.
TImageBoxControl::TImageBoxControl(TComponent* owner, TTavikImageBox* box) : TCustomControl(owner), FBox(box), FBackground(new TBitmap) {
  // Makes the box a child of the control's widget, so it is shown inside it and moves with it.
  box->setParent(FWidget);
  // A starting size for a control the script hasn't placed yet. The box itself is fitted by
  // HandleEvent when the resize arrives.
  SetBounds(0, 0, 300, 200);
  // The rectangle is copied field by field because the box reports a global TRect while script
  // events take the one from gui. The canvas is passed as a pointer to the box's own object, so a
  // handler should use it during the paint and not store it.
  box->OnImgPaint = [this](TTavikImageBox*, TTavikImageBoxCanvas& canvas, const ::TRect& r) {
    Dispatch([&] { OnImgPaint(this, &canvas, TRect{r.Left, r.Top, r.Right, r.Bottom}); });
  };
  box->OnImgMouseEnter = [this](TTavikImageBox*) { Dispatch([this] { OnImgMouseEnter(this); }); };
  box->OnImgMouseLeave = [this](TTavikImageBox*) { Dispatch([this] { OnImgMouseLeave(this); }); };
  // The button that caused the event is converted to the script's enum, while Shift also tells
  // which buttons are down; x and y pass through unchanged.
  box->OnImgMouseDown = [this](TTavikImageBox*, Qt::MouseButton b, Qt::KeyboardModifiers m, int32_t x, int32_t y) {
    Dispatch([&] { OnImgMouseDown(this, MouseButtonOf(b), Shift(m), x, y); });
  };
  // On release Qt has already dropped the button from its held set, so a handler must look at the
  // Button argument and not expect it in Shift.
  box->OnImgMouseUp = [this](TTavikImageBox*, Qt::MouseButton b, Qt::KeyboardModifiers m, int32_t x, int32_t y) {
    Dispatch([&] { OnImgMouseUp(this, MouseButtonOf(b), Shift(m), x, y); });
  };
  // There is no button argument for a move; a handler that follows a drag finds the held buttons
  // in Shift.
  box->OnImgMouseMove = [this](TTavikImageBox*, Qt::KeyboardModifiers m, int32_t x, int32_t y) {
    Dispatch([&] { OnImgMouseMove(this, Shift(m), x, y); });
  };
  box->OnImgClick = [this](TTavikImageBox*, int32_t x, int32_t y) { Dispatch([&] { OnImgClick(this, x, y); }); };
  box->OnImgDoubleClick = [this](TTavikImageBox*, int32_t x, int32_t y) { Dispatch([&] { OnImgDoubleClick(this, x, y); }); };
  // The key is a reference to the box's own variable, so what RaiseKey writes back is visible to
  // the box once the callback returns.
  box->OnImgKeyDown = [this](TTavikImageBox*, int& key, Qt::KeyboardModifiers m) { RaiseKey(OnImgKeyDown, this, key, m); };
  box->OnImgKeyUp = [this](TTavikImageBox*, int& key, Qt::KeyboardModifiers m) { RaiseKey(OnImgKeyUp, this, key, m); };
}

// Deletes the wrappers handed out so far. The widgets behind them belong to the box, so this has
// to run while the box still exists.
void TBorrowedControls::Clear() {
  // A wrapper may already have been destroyed elsewhere, for example by a script that freed it.
  // IsLive is asked first, since deleting it again would be a double free.
  for (TControl* control : FMade)
    if (TObject::IsLive(control)) delete control;
  // Forgetting the pointers makes a second call harmless.
  FMade.clear();
}

// Tears down in order of dependence: the borrowed wrappers, then the box they refer to, then the
// bitmap.
TImageBoxControl::~TImageBoxControl() {
  Detach();
  // The wrappers point at widgets inside FBox, so deleting the box first would leave them with
  // dangling pointers during their own destruction.
  FBorrowed.Clear();
  // Deleted here, while the events its handlers refer to still exist. Qt removes a deleted child
  // from its parent, so the later destruction of FWidget doesn't delete it twice.
  delete FBox;
  delete FBackground;
}

// Refreshes one bitmap on each call and returns that same object, so a bitmap read earlier changes
// too. The control keeps ownership, and edits made to it aren't sent back to the box.
TBitmap& TImageBoxControl::Background() {
  // RGB32 has no usable alpha channel, so the script sees opaque pixels. The conversion may copy
  // the whole image, which makes it worth reading the property once before a loop.
  FBackground->Image() = FBox->Background().convertToFormat(QImage::Format_RGB32);
  return *FBackground;
}

// FBorrowed gets the slot and a way to make the wrapper, so one is built on demand and recorded
// for Clear.
TPanel* TImageBoxControl::UserPanel() {
  return FBorrowed.Get(FUserPanel, [this] { return new TBorrowedPanel(this, FBox->UserPanel()); });
}

// Shared by the three button accessors. The wrapper doesn't own the button; it works on it through
// three closures, which read the caption, set it and click.
TButton* TShapeBoxControl::Lent(TButton*& slot, TTavikButton* button) {
  // The button pointer is captured by value, here and in the inner closures, because those live on
  // in the wrapper after this call has ended.
  return FBorrowed.Get(slot, [this, button] {
    return new TBorrowedButton(this, button,
                               {[button] { return button->Caption(); },
                                [button](const std::string& caption) { button->SetCaption(caption); },
                                [button] { button->Click(); }});
  });
}

// Each button has its own slot. Sharing one would let a request for one button return the wrapper
// of another.
TButton* TShapeBoxControl::NewButton() { return Lent(FNewButton, Shapes().NewButton()); }
TButton* TShapeBoxControl::PrintButton() { return Lent(FPrintButton, Shapes().PrintButton()); }
TButton* TShapeBoxControl::ClearButton() { return Lent(FClearButton, Shapes().ClearButton()); }

TPanel* TShapeBoxControl::Panel() {
  return FBorrowed.Get(FPanel, [this] { return new TBorrowedPanel(this, Shapes().Panel()); });
}

// Follows the same pattern as Panel, with a list wrapper whose underlying widget stays with the
// shape box.
TListBox* TShapeBoxControl::ListBox() {
  return FBorrowed.Get(FListBox, [this] { return new TBorrowedListBox(this, Shapes().ListBox()); });
}

// The base class sees the event first and its answer is returned unchanged; fitting the box is an
// addition and doesn't mark a resize as handled.
bool TImageBoxControl::HandleEvent(QEvent* event) {
  const bool handled = TCustomControl::HandleEvent(event);
  // The box fills the whole widget, starting at its top left corner: a 300 by 200 control gives it
  // the rectangle 0, 0, 300, 200. Without this it would keep its old size.
  if (event->type() == QEvent::Resize) FBox->setGeometry(FWidget->rect());
  return handled;
}

}  // namespace gui

using namespace gui;

namespace {

using TCanvasPtr = TTavikImageBoxCanvas*;

// Here the font settings are plain members of the canvas's text drawer, so one name serves as
// script name, getter and setter target. FontBold, for example, reads and writes
// c->TextDrawer().FontBold.
#define CANVAS_FONT(Name, Typ, Value)                                                                                \
  Property<"TImageBoxCanvas", #Name, Typ, [](TCanvasPtr c) { return c->TextDrawer().Name; },                       \
           [](TCanvasPtr c, Value v) { c->TextDrawer().Name = v; }>()
// Fixes the script and C++ class names, leaving each row to give the event and its callback type.
#define BOX_EVENT(Name, Typ) LAZ_EVENT("TImageBox", TImageBoxControl, Name, Typ)

}  // namespace

// Declares the canvas first, then the control, its callback types and the events that use them.
// TImage and EImageTextAlign in the signatures come from ImportImage, so the script must know them
// by then. Points are written ::TPoint to name the global type explicitly while the gui namespace
// is open.
void DeclareImageBox(TTavikScript& script) {
  // Built on the first call and reused afterwards. Most control rows reach through Box(), but
  // Background and UserPanel call the wrapper, which prepares the object a script can hold.
  static const TDeclaration table[] = {
      Type("TImageBoxCanvas", "type TBaseClass"),
      CANVAS_FONT(FontName, "String", const std::string&),
      CANVAS_FONT(FontSize, "Single", float),
      CANVAS_FONT(FontAntialiasing, "Boolean", bool),
      CANVAS_FONT(FontBold, "Boolean", bool),
      CANVAS_FONT(FontItalic, "Boolean", bool),
      Func<"function TImageBoxCanvas.TextWidth(Text: String): Integer;", [](TCanvasPtr c, const std::string& t) { return c->TextWidth(t); }>(),
      Func<"function TImageBoxCanvas.TextHeight(Text: String): Integer;", [](TCanvasPtr c, const std::string& t) { return c->TextHeight(t); }>(),
      Func<"function TImageBoxCanvas.TextSize(Text: String): TPoint;", [](TCanvasPtr c, const std::string& t) { return c->TextSize(t); }>(),
      Func<"procedure TImageBoxCanvas.DrawText(Text: String; Position: TPoint; Color: TColor); overload",
           [](TCanvasPtr c, const std::string& t, ::TPoint p, TColor color) { c->DrawText(t, p, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawText(Text: String; Box: TBox; Alignments: EImageTextAlign; Color: TColor); overload",
           [](TCanvasPtr c, const std::string& t, TBox b, uint32_t a, TColor color) { c->DrawText(t, b, EImageTextAlignSet(a), color); }>(),
      Func<"procedure TImageBoxCanvas.DrawLine(Start, Stop: TPoint; Color: TColor);",
           [](TCanvasPtr c, ::TPoint a, ::TPoint b, TColor color) { c->DrawLine(a, b, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawLineGap(Start, Stop: TPoint; GapSize: Integer; Color: TColor);",
           [](TCanvasPtr c, ::TPoint a, ::TPoint b, int32_t gap, TColor color) { c->DrawLineGap(a, b, gap, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawCross(Center: TPoint; Radius: Integer; Color: TColor);",
           [](TCanvasPtr c, ::TPoint p, int32_t r, TColor color) { c->DrawCross(p, r, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawCrossArray(Centers: TPointArray; Radius: Integer; Color: TColor);",
           [](TCanvasPtr c, const TPointArray& p, int32_t r, TColor color) { c->DrawCrossArray(p, r, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawBox(Box: TBox; Color: TColor);", [](TCanvasPtr c, TBox b, TColor color) { c->DrawBox(b, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawBoxFilled(Box: TBox; Color: TColor); overload;",
           [](TCanvasPtr c, TBox b, TColor color) { c->DrawBoxFilled(b, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawBoxFilled(Box: TBox; Color: TColor; Transparency: Single); overload;",
           [](TCanvasPtr c, TBox b, TColor color, float t) { c->DrawBoxFilled(b, color, t); }>(),
      Func<"procedure TImageBoxCanvas.DrawCircle(Center: TPoint; Radius: Integer; Color: TColor);",
           [](TCanvasPtr c, ::TPoint p, int32_t r, TColor color) { c->DrawCircle(p, r, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawCircleFilled(Center: TPoint; Radius: Integer; Color: TColor);",
           [](TCanvasPtr c, ::TPoint p, int32_t r, TColor color) { c->DrawCircleFilled(p, r, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawPoly(Poly: TPointArray; Connect: Boolean; Color: TColor);",
           [](TCanvasPtr c, const TPointArray& p, bool connect, TColor color) { c->DrawPoly(p, connect, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawPolyFilled(Poly: TPointArray; Color: TColor);",
           [](TCanvasPtr c, const TPointArray& p, TColor color) { c->DrawPolyFilled(p, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawQuad(Quad: TQuad; Color: TColor);", [](TCanvasPtr c, TQuad q, TColor color) { c->DrawQuad(q, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawQuadFilled(Quad: TQuad; Color: TColor);",
           [](TCanvasPtr c, TQuad q, TColor color) { c->DrawQuadFilled(q, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawPoint(Point: TPoint; Color: TColor);", [](TCanvasPtr c, ::TPoint p, TColor color) { c->DrawPoint(p, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawPoints(TPA: TPointArray; Color: TColor);",
           [](TCanvasPtr c, const TPointArray& p, TColor color) { c->DrawPoints(p, color); }>(),
      Func<"procedure TImageBoxCanvas.DrawHeatmap(Mat: TSingleMatrix);", [](TCanvasPtr c, const TSingleMatrix& m) { c->DrawHeatmap(m); }>(),
      Func<"procedure TImageBoxCanvas.DrawImage(Image: TImage; Point: TPoint);",
           [](TCanvasPtr c, TObjectArg<TTavikImage> image, ::TPoint p) { c->DrawImage(*image, p); }>(),

      LazClass<TImageBoxControl>("TImageBox", "TLazCustomControl"),
      Callback("TImageBoxPaintEvent", "procedure(Sender: TImageBox; Canvas: TImageBoxCanvas; R: TLazRect) of object"),
      Callback("TImageBoxEvent", "procedure(Sender: TImageBox) of object"),
      Callback("TImageBoxClickEvent", "procedure(Sender: TImageBox; X, Y: Integer) of object"),
      Callback("TImageBoxKeyEvent", "procedure(Sender: TImageBox; var Key: UInt16; Shift: ELazShiftStates) of object"),
      Callback("TImageBoxMouseEvent",
               "procedure(Sender: TImageBox; Button: ELazMouseButton; Shift: ELazShiftStates; X, Y: Integer) of object"),
      Callback("TImageBoxMouseMoveEvent", "procedure(Sender: TImageBox; Shift: ELazShiftStates; X, Y: Integer) of object"),
      BOX_EVENT(OnImgPaint, "TImageBoxPaintEvent"),
      BOX_EVENT(OnImgMouseEnter, "TImageBoxEvent"),
      BOX_EVENT(OnImgMouseLeave, "TImageBoxEvent"),
      BOX_EVENT(OnImgMouseDown, "TImageBoxMouseEvent"),
      BOX_EVENT(OnImgMouseUp, "TImageBoxMouseEvent"),
      BOX_EVENT(OnImgMouseMove, "TImageBoxMouseMoveEvent"),
      BOX_EVENT(OnImgClick, "TImageBoxClickEvent"),
      BOX_EVENT(OnImgDoubleClick, "TImageBoxClickEvent"),
      BOX_EVENT(OnImgKeyDown, "TImageBoxKeyEvent"),
      BOX_EVENT(OnImgKeyUp, "TImageBoxKeyEvent"),
#define B "TImageBox"
      GProperty<B, "ShowScrollBars", "Boolean", [](TImageBoxControl* self) { return self->Box().ShowScrollBars(); },
                [](TImageBoxControl* self, bool v) { self->Box().SetShowScrollBars(v); }>(),
      GProperty<B, "ShowStatusBar", "Boolean", [](TImageBoxControl* self) { return self->Box().ShowStatusBar(); },
                [](TImageBoxControl* self, bool v) { self->Box().SetShowStatusBar(v); }>(),
      GProperty<B, "AllowMoving", "Boolean", [](TImageBoxControl* self) { return self->Box().ScrollBox()->AllowMoving; },
                [](TImageBoxControl* self, bool v) { self->Box().ScrollBox()->AllowMoving = v; }>(),
      GProperty<B, "AllowZoom", "Boolean", [](TImageBoxControl* self) { return self->Box().ScrollBox()->AllowZoom; },
                [](TImageBoxControl* self, bool v) { self->Box().ScrollBox()->AllowZoom = v; }>(),
      GProperty<B, "Status", "String", [](TImageBoxControl* self) { return self->Box().Status(); },
                [](TImageBoxControl* self, const std::string& v) { self->Box().SetStatus(v); }>(),
      GProperty<B, "Background", "TLazBitmap", [](TImageBoxControl* self) { return &self->Background(); }, nullptr>(),
      GProperty<B, "Zoom", "Integer", [](TImageBoxControl* self) { return self->Box().Zoom(); },
                [](TImageBoxControl* self, int32_t v) { self->Box().SetZoom(v); }>(),
      GProperty<B, "MouseX", "Integer", [](TImageBoxControl* self) { return self->Box().MouseX; }, nullptr>(),
      GProperty<B, "MouseY", "Integer", [](TImageBoxControl* self) { return self->Box().MouseY; }, nullptr>(),
      GProperty<B, "MouseXY", "TPoint", [](TImageBoxControl* self) { return self->Box().MouseXY(); }, nullptr>(),
      GProperty<B, "UserPanel", "TLazPanel", [](TImageBoxControl* self) { return self->UserPanel(); }, nullptr>(),
      GFunc<"function TImageBox.FindDTM(DTM: TDTM): TPointArray", [](TImageBoxControl* self, TDTM dtm) { return self->Box().FindDTM(dtm); }>(),
      GFunc<"function TImageBox.FindColor(ColorTolerance: TColorTolerance): TPointArray",
            [](TImageBoxControl* self, TColorTolerance t) { return self->Box().FindColor(t); }>(),
      GFunc<"function TImageBox.MatchColor(ColorTolerance: TColorTolerance): TSingleMatrix",
            [](TImageBoxControl* self, TColorTolerance t) { return self->Box().MatchColor(t); }>(),
      // The box copies the image; the script keeps and still owns it.
      GFunc<"procedure TImageBox.SetImage(Image: TImage)",
            [](TImageBoxControl* self, TObjectArg<TTavikImage> image) { self->Box().SetImage(image.Instance, false); }>(),
      GFunc<"procedure TImageBox.MoveTo(ImageXY: TPoint);", [](TImageBoxControl* self, ::TPoint p) { self->Box().MoveTo(p); }>(),
      GFunc<"function TImageBox.IsPointVisible(ImageXY: TPoint): Boolean;",
            [](TImageBoxControl* self, ::TPoint p) { return self->Box().IsPointVisible(p); }>(),
      LAZ_CONSTRUCTOR(B, "(Owner: TLazComponent)", TImageBoxControl),
#undef B
  };
  Declare(script, table);
}
