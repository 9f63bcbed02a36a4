/*
 * Gives scripts the TTarget type, its options, events and finder calls, and the global variable
 * Target. Script calls run through small lambdas that unpack the script object and forward to
 * TTavikTarget; events go the other way, from the target through RunTargetEvent into a script
 * method. Enumerations cross by ordinal and the event data by layout, so the script texts here and
 * the native types must change together. ImportTarget enters TTarget first, then the enumerations,
 * then the table that names them, and last arranges for Target itself, at once or at the first use
 * of its name.
 */
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "bindings/binding.h"
#include "bindings/finder_values.h"
#include "bindings/imports.h"
#include "bindings/script_objectutil.h"
#include "core/vartype_string.h"
#include "engine/foundation/nlffiwrappers.h"
#include "host/script.h"
#include "host/scriptcompiler.h"
#include "image/image.h"
#include "target/finders/finder_color.h"
#include "target/target.h"

// The script's event record is read by the handler in place: the native one
// must have its layout (enumerations in four bytes, empty parts in none).
static_assert(sizeof(TTargetEventData) == 28 && offsetof(TTargetEventData, TargetResize) == 4 &&
              offsetof(TTargetEventData, MouseButton) == 12 && offsetof(TTargetEventData, MouseTeleport) == 20);
// With four-byte enumerations EventType fills bytes 0 to 3, TargetResize 4 to 11, MouseButton 12
// to 19 (Button, then Down and padding) and MouseTeleport 20 to 27, which makes the 28 bytes. A
// smaller enumeration would no longer match what the script reads.
static_assert(sizeof(ETargetEvent) == 4 && sizeof(EMouseButton) == 4);

namespace {

using TTarget = TObjectArg<TTavikTarget>;
using TImageArg = TObjectArg<TTavikImage>;

// A script method value: its entry and its object.
struct TScriptMethod {
  // Entry address of the compiled method; RunTargetEvent casts it to TTargetEventEntry before the
  // call.
  void* Code;
  // Passed on unchanged as the first argument, self.
  void* Data;
};
// How native code calls a value of TTargetEvent: the object first, the
// records by value as C passes them.
using TTargetEventEntry = void (*)(void* self, void* target, TTargetEventData data);

// Runs the stored script method with an unmanaged object over the target,
// which goes away on every path; an error of the handler travels on to the
// target operation that fired the event.
void RunTargetEvent(TTavikTarget& target, void* data, const TTargetEventData& event) {
  // The data pointer is read as the TScriptMethod that TTarget.AddEvent registers together with
  // this function, so the two must agree on the type.
  const auto* method = static_cast<const TScriptMethod*>(data);
  void* object = nullptr;
  // The false leaves the target out of the script object's care: dropping the object below must
  // not end the target that is just firing the event.
  MakeScriptObject(&object, &target, false);
  {
    TNativeCallScope scope;
    // The cast is unchecked. The argument list has to stay in step with the TTargetEvent callback
    // text in the table below, which declares the same Target and Data to the script.
    reinterpret_cast<TTargetEventEntry>(method->Code)(method->Data, object, event);
  }
  // The handler may have kept a reference of its own, so the object is freed only when the
  // decrement reports that none is left.
  if (NoltDecRef(object)) NoltArrayFree(object);
  // A script error does not leave the handler as a C++ exception but waits as pending. It is
  // rethrown only now, after the reference was dropped, so that the throw skips no clean-up.
  if (std::exception_ptr error = TakeFFIPendingError()) std::rethrow_exception(error);
}

// "enum(" + the names of ordinals 0 .. last, "," and a line feed apart,
// each with " = ordinal" when asked + ");"; ordinals without a name are
// skipped.
template <class F>
std::string EnumText(int last, bool withValues, F&& nameOf) {
  // Collects the entries without the surrounding "enum(" and ");". Names MEAN, MIN, MAX with last
  // = 2 and withValues give "enum(MEAN = 0,\nMIN = 1,\nMAX = 2);".
  std::string list;
  // The range includes last, so a caller with N names passes N - 1.
  for (int ordinal = 0; ordinal <= last; ++ordinal) {
    // Only a view is held, so nameOf must return text that outlives its own call, such as a
    // literal.
    const std::string_view name = nameOf(ordinal);
    // A skipped ordinal leaves no placeholder. Without explicit values the script would count on
    // from the previous name and each later one would be too low, so a list with gaps needs
    // withValues.
    if (name.empty()) continue;
    // The separator goes in front of a name and depends on the list, not on the ordinal: when
    // ordinal 0 has no name, the text still starts without a comma.
    if (!list.empty()) list += ",\n";
    list += name;
    if (withValues) list += " = " + std::to_string(ordinal);
  }
  return "enum(" + list + ");";
}

// Takes the length from the array type, so adding a name to one of the tables below needs no count
// to be changed.
template <size_t N>
std::string EnumText(const char* const (&names)[N], bool withValues) {
  // The lambda holds the array by reference, which is enough because it is used only during this
  // call. An entry must not be null, since a string_view cannot be built from a null pointer.
  return EnumText(int(N) - 1, withValues, [&](int i) { return std::string_view(names[i]); });
}

// The position is the ordinal, as this list is written without values: TARGET_CHANGE is 0,
// TARGET_RESIZE 2, MOUSE_BUTTON 4. The order must be that of ETargetEvent, because AddEvent and
// the event record carry the bare number.
const char* const TargetEventNames[] = {"TARGET_CHANGE", "TARGET_INVALID", "TARGET_RESIZE", "MOUSE_TELEPORT",
                                        "MOUSE_BUTTON"};
// Again the position counts, from LEFT = 0 to SCROLL_DOWN = 4; the mouse methods hand the number
// to the target as an EMouseButton.
const char* const MouseButtonNames[] = {"LEFT", "RIGHT", "MIDDLE", "SCROLL_UP", "SCROLL_DOWN"};
// Written out with values 0, 1 and 2, which GetBrightness receives as ETavikTargetBrightnessAlgo.
const char* const BrightnessAlgoNames[] = {"MEAN", "MIN", "MAX"};

// One readable and writable script property for one field of the options. The field name serves as
// both script name and member, and the setter takes its type from the member; the script type is
// plain text that nothing here compares with it, so the two must be matched by hand. The getter
// and setter work through the options pointer, so a write reaches the target's own options and not
// a copy.
#define TAVIK_OPTION_PROPERTY(name, type)                                                         \
  Property<"TTargetOptions", #name, type, [](TTavikTargetOptions* o) { return o->name; },          \
           [](TTavikTargetOptions* o, decltype(TTavikTargetOptions::name) v) { o->name = v; }>()

// Script source, not native code: one "Name=value" line per option, parted by #10, with none after
// the last. The options are listed by hand, so a new one needs a line here as well as a property
// in the table.
const char* const OptionsToString =
    "function ToString(constref Param: TTargetOptions): String; override;\n"
    "var\n"
    "  Options: TTargetOptions;\n"
    "begin\n"
    "  Options := Param;\n"
    "  Result := 'ForceFocus=' + ToString(Options.ForceFocus) + #10 +\n"
    "            'MousePressMin=' + ToString(Options.MousePressMin) + #10 +\n"
    "            'MousePressMax=' + ToString(Options.MousePressMax) + #10 +\n"
    "            'MouseSpeed=' + ToString(Options.MouseSpeed) + #10 +\n"
    "            'MouseGravity=' + ToString(Options.MouseGravity) + #10 +\n"
    "            'MouseWind=' + ToString(Options.MouseWind) + #10 +\n"
    "            'MouseTimeout=' + ToString(Options.MouseTimeout) + #10 +\n"
    "            'KeyPressMin=' + ToString(Options.KeyPressMin) + #10 +\n"
    "            'KeyPressMax=' + ToString(Options.KeyPressMax);\n"
    "end;";

}  // namespace

// The order of the steps matters: each Declare may use only names that are already known to the
// compiler. Target takes one of two routes, chosen by declareNow: the variable is entered early
// and its set-up at the end, or both are left to the first use of the name.
void ImportTarget(TTavikScript& script) {
  TScriptCompiler& compiler = *script.Compiler();
  // The enumeration texts are static so that they are built once and outlive this call, as the
  // declarations receive bare pointers from c_str().
  static const std::string targetEvents = EnumText(TargetEventNames, false);
  static const std::string mouseButtons = EnumText(MouseButtonNames, false);
  // Covers the 252 ordinals from 0 to 251. The values are written out because codes without a name
  // are left out, and the names after such a gap must keep their own numbers.
  static const std::string keyCodes = EnumText(251, true, [](int i) { return KeyCodeName(EKeyCode(i)); });
  static const std::string brightness = EnumText(BrightnessAlgoNames, true);

  // TTarget goes in alone and first, since the variable Target and the callback and method texts
  // further down all name it.
  const TDeclaration head[] = {
      Type("TTarget", ScriptObjectTypeText),
  };
  Declare(script, head);
  // The window of "--target" reaches the source only as the number parsed
  // from it, so no text of the caller can change what the set-up does.
  std::string setup = "begin  Target := new TTarget();";
  // Read only when ParseTargetWindow returns true; otherwise the set-up text contains no SetWindow
  // call and the 0 is not used.
  uint64_t window = 0;
  const bool targetWindow = ParseTargetWindow(script.TargetWindow, window);
  // For window 1234 the finished text is "begin  Target := new
  // TTarget();Target.SetWindow(1234);end;".
  if (targetWindow) setup += "Target.SetWindow(" + std::to_string(window) + ");";
  setup += "end;";
  // Without a window to set, a script that never names Target needs none:
  // the target is declared and made at the name's first use.
  const bool declareNow = targetWindow || compiler.InDumpMode();
  // The variable begins as an empty "[]" value and gets its object only when the set-up code runs.
  // The compiler is captured by reference, which refers to the script's compiler itself and not to
  // a local of this function.
  auto declareVar = [&compiler] { compiler.addGlobalVar("TTarget", "[]", "Target")->Used = 1; };
  // Copies the set-up text, because on the first-use route this runs after ImportTarget has
  // returned and its locals are gone.
  auto declareSetup = [&compiler, setup] {
    // Wraps the clean-up in a procedure under the name in ReleaseGlobalsProc, so that whoever
    // calls it by that name destroys the Target made by the set-up code.
    compiler.addDelayedCodeLines(
        {std::string("procedure ") + ReleaseGlobalsProc + ";", "begin", "  Target.Destroy();", "end;"}, "!TargetRelease");
    // Uses the same trailing flags as the schedule set-up of the threading import: the code goes
    // ahead of the script, so Target is there from its first line.
    compiler.addDelayedCode(setup, "!TargetSetup", false, true);
  };
  // On the immediate route the variable is entered here; the callback at the end tests the same
  // flag, so it is not added twice.
  if (declareNow) declareVar();

  // These must precede the table, whose signatures use them: AddEvent takes an ETargetEvent,
  // MouseClick an EMouseButton, KeyPress an EKeyCode and GetBrightness an EBrightnessAlgo.
  const TDeclaration types[] = {
      Type("ETargetEvent", targetEvents.c_str()),
      Type("EMouseButton", mouseButtons.c_str()),
      Type("EKeyCode", keyCodes.c_str()),
      Type("EBrightnessAlgo", brightness.c_str()),
  };
  Declare(script, types);

  // Built at compile time, which works because its texts are constants and its lambdas capture
  // nothing; the enumerations with their run-time texts therefore have an array of their own. Rows
  // stand after the types they name: TTargetOptions before its properties, TTargetEventData before
  // TTargetEvent, and that before AddEvent. The script signature and the lambda's parameters must
  // agree in order and type.
  static constexpr TDeclaration table[] = {
      Type("TTargetOptions", "type Pointer"),
      TAVIK_OPTION_PROPERTY(ForceFocus, "Boolean"),
      TAVIK_OPTION_PROPERTY(MousePressMin, "Integer"),
      TAVIK_OPTION_PROPERTY(MousePressMax, "Integer"),
      TAVIK_OPTION_PROPERTY(MouseSpeed, "Double"),
      TAVIK_OPTION_PROPERTY(MouseGravity, "Double"),
      TAVIK_OPTION_PROPERTY(MouseWind, "Double"),
      TAVIK_OPTION_PROPERTY(MouseTimeout, "Integer"),
      TAVIK_OPTION_PROPERTY(KeyPressMin, "Integer"),
      TAVIK_OPTION_PROPERTY(KeyPressMax, "Integer"),
      Delayed("", OptionsToString, "ToString"),

      Type<TTargetEventData>("TTargetEventData",
                             "record\n  EventType: ETargetEvent;\n\n  TargetResize: record\n    Width, Height: Integer;\n"
                             "  end;\n\n  TargetChange: record\n    { nothing }\n  end;\n\n  TargetInvalid: record\n"
                             "    { nothing }\n  end;\n\n  MouseButton: record\n    Button: EMouseButton;\n"
                             "    Down: Boolean;\n  end;\n\n  MouseTeleport: record\n    X: Integer;\n    Y: Integer;\n"
                             "  end;\nend;"),
      Callback("TTargetEvent", "procedure(Target: TTarget; Data: TTargetEventData) of object"),

      // Lifetime and events.
      Func<"function TTarget.Construct: TTarget; static;", [] { return TNewObject<TTavikTarget>{new TTavikTarget}; }>(),
      Func<"procedure TTarget.Destroy;", [](TScriptObjectValue self) { FreeScriptObject(self); }>(),
      Func<"function TTarget.AddEvent(EventType: ETargetEvent; Event: TTargetEvent): Integer",
           [](TTarget t, ETargetEvent kind, TScriptMethod event) {
             // The method is a parameter of this call, so its size is handed over along with its
             // address. The script passes the returned index to RemoveEvent, together with the
             // same event type.
             return t->AddEvent(kind, &RunTargetEvent, &event, sizeof event);
           }>(),
      Func<"procedure TTarget.RemoveEvent(EventType: ETargetEvent; Index: Integer);",
           [](TTarget t, ETargetEvent kind, int32_t index) { t->RemoveEvent(kind, index); }>(),

      // Selection.
      Func<"procedure TTarget.SetDesktop", [](TTarget t) { t->SetDesktop(); }>(),
      // The target takes the image over: the script object stops managing it.
      Func<"procedure TTarget.SetImage(TImage: TImage)",
           [](TTarget t, TScriptObjectValue image) {
             // Looked up while the script object still manages the image, so an error raised here
             // leaves the ownership as it was.
             TTavikImage* native = ScriptObjectInstanceOrNil<TTavikImage>(image, "TTarget.SetImage");
             // Before the call: the target owns the image even when an event
             // handler of the change raises.
             SetScriptObjectManaged(image, false);
             t->SetImage(native);
           }>(),
      Func<"procedure TTarget.SetWindow(Window: TWindowHandle)", [](TTarget t, TWindowHandle w) { t->SetWindow(w); }>(),
      Func<"procedure TTarget.SetKOVA(Plugin, Args: String)",
           [](TTarget t, const std::string& plugin, const std::string& args) { t->SetKOVA(plugin, args); }>(),
      Func<"procedure TTarget.SetPlugin(Plugin, Args: String); overload",
           [](TTarget t, const std::string& plugin, const std::string& args) { t->SetPlugin(plugin, args); }>(),
      // The plugin stores its debug canvas straight into the script's variable.
      Func<"procedure TTarget.SetPlugin(Plugin, Args: String; out Canvas: TExternalCanvas); overload",
           [](TTarget t, const std::string& plugin, const std::string& args, TSlot canvas) {
             // A reference to the script's own variable, not a local pointer, so what SetPlugin
             // stores is at once visible to the script.
             auto& variable = *static_cast<TTavikExternalCanvas**>(canvas.Address);
             // Cleared first, so that the variable is nil and not an old canvas if the plugin
             // stores none or the call raises.
             variable = nullptr;
             t->SetPlugin(plugin, args, variable);
           }>(),

      // Capture and state.
      Func<"procedure TTarget.FreezeImage(Bounds: TBox = [-1,-1,-1,-1]);", [](TTarget t, TBox b) { t->FreezeImage(b); }>(),
      Func<"procedure TTarget.UnFreezeImage;", [](TTarget t) { t->UnFreezeImage(); }>(),
      Func<"function TTarget.IsImageFrozen: Boolean;", [](TTarget t) { return t->IsImageFrozen(); }>(),
      Func<"function TTarget.GetImage(Bounds: TBox = [-1,-1,-1,-1]): TImage", [](TTarget t, TBox b) {
        // An omitted box arrives as four times -1 and is passed on like that, here and in the
        // other methods with this default; its meaning is left to the target.
        return t->GetImage(b);
      }>(),
      Func<"function TTarget.IsValid: Boolean", [](TTarget t) { return t->IsValid(); }>(),
      Func<"function TTarget.IsFocused: Boolean", [](TTarget t) { return t->IsFocused(); }>(),
      Func<"function TTarget.Focus: Boolean", [](TTarget t) { return t->Focus(); }>(),
      Func<"function TTarget.ToString: String;", [](TTarget t) { return t->ToString(); }>(),

      Property<"TTarget", "Options", "TTargetOptions", [](TTarget t) { return &t->Options(); }, nullptr>(),
      Property<"TTarget", "CustomClientArea", "TBox", [](TTarget t) { return t->CustomClientArea; },
               [](TTarget t, TBox b) { t->CustomClientArea = b; }>(),
      Property<"TTarget", "Bounds", "TBox", [](TTarget t) { return t->Bounds(); }, nullptr>(),
      Property<"TTarget", "Width", "Integer", [](TTarget t) { return t->Width(); }, nullptr>(),
      Property<"TTarget", "Height", "Integer", [](TTarget t) { return t->Height(); }, nullptr>(),
      Property<"TTarget", "Size", "TSize",
               [](TTarget t) {
                 // The native side carries the pair in a TPoint while the script reads it as a
                 // TSize, so both must be two integers in the same order. It starts at zero
                 // because GetDimensions fills it through its arguments.
                 TPoint size{};
                 t->GetDimensions(size.X, size.Y);
                 return size;
               },
               nullptr>(),

      // Mouse.
      Func<"procedure TTarget.MouseTeleport(P: TPoint)", [](TTarget t, TPoint p) { t->MouseTeleport(p); }>(),
      Func<"procedure TTarget.MouseClick(Button: EMouseButton)", [](TTarget t, EMouseButton b) { t->MouseClick(b); }>(),
      Func<"procedure TTarget.MouseDown(Button: EMouseButton)", [](TTarget t, EMouseButton b) { t->MouseDown(b); }>(),
      Func<"procedure TTarget.MouseUp(Button: EMouseButton)", [](TTarget t, EMouseButton b) { t->MouseUp(b); }>(),
      Func<"procedure TTarget.MouseScroll(Scrolls: Integer)", [](TTarget t, int32_t n) { t->MouseScroll(n); }>(),
      Func<"procedure TTarget.MouseMove(Dest: TPoint); overload", [](TTarget t, TPoint p) { t->MouseMove(p); }>(),
      Func<"procedure TTarget.MouseMove(Box: TBox; ForcedMove: Boolean = False); overload",
           [](TTarget t, TBox b, bool forced) { t->MouseMove(b, forced); }>(),
      Func<"procedure TTarget.MouseMove(Quad: TQuad; ForcedMove: Boolean = False); overload",
           [](TTarget t, const TQuad& q, bool forced) { t->MouseMove(q, forced); }>(),
      Func<"function TTarget.MousePressed(Button: EMouseButton): Boolean",
           [](TTarget t, EMouseButton b) { return t->MousePressed(b); }>(),
      Property<"TTarget", "MouseXY", "TPoint", [](TTarget t) { return t->MouseXY(); },
               [](TTarget t, TPoint p) { t->SetMouseXY(p); }>(),
      Property<"TTarget", "MouseX", "Integer", [](TTarget t) { return t->MouseX(); },
               [](TTarget t, int32_t x) { t->SetMouseX(x); }>(),
      Property<"TTarget", "MouseY", "Integer", [](TTarget t) { return t->MouseY(); },
               [](TTarget t, int32_t y) { t->SetMouseY(y); }>(),

      // Keyboard.
      Func<"procedure TTarget.KeySend(Text: String)", [](TTarget t, const std::string& s) { t->KeySend(s); }>(),
      Func<"procedure TTarget.KeyPress(Key: EKeyCode)", [](TTarget t, EKeyCode k) { t->KeyPress(k); }>(),
      Func<"procedure TTarget.KeyDown(Key: EKeyCode)", [](TTarget t, EKeyCode k) { t->KeyDown(k); }>(),
      Func<"procedure TTarget.KeyUp(Key: EKeyCode)", [](TTarget t, EKeyCode k) { t->KeyUp(k); }>(),
      Func<"function TTarget.KeyPressed(Key: EKeyCode): Boolean", [](TTarget t, EKeyCode k) { return t->KeyPressed(k); }>(),
      Func<"function TTarget.KeyCodeFromChar(C: Char): EKeyCode",
           [](TTarget, char c) { return TTavikTarget::KeyCodeFromChar(c); }>(),

      // Finding.
      Func<"function TTarget.MatchColor(Color: TColor; ColorSpace: EColorSpace; Multipliers: TChannelMultipliers; "
           "Bounds: TBox = [-1,-1,-1,-1]): TSingleMatrix;",
           [](TTarget t, TColor c, EColorSpace space, const TChannelMultipliers& m, TBox b) {
             // The box comes last in the finder calls so that the script may leave it out;
             // parameters with a default have to follow those without one.
             return t->MatchColor(c, space, m, b);
           }>(),
      Func<"function TTarget.FindColor(Color: TColor; Tolerance: Single; Bounds: TBox = [-1,-1,-1,-1]): TPointArray; "
           "overload",
           [](TTarget t, TColor c, float tol, TBox b) { return t->FindColor(c, tol, b); }>(),
      Func<"function TTarget.FindColor(Color: TColorTolerance; Bounds: TBox = [-1,-1,-1,-1]): TPointArray; overload",
           [](TTarget t, const TColorTolerance& c, TBox b) { return t->FindColor(c, b); }>(),
      Func<"function TTarget.CountColor(Color: TColor; Tolerance: Single; Bounds: TBox = [-1,-1,-1,-1]): Integer; "
           "overload;",
           [](TTarget t, TColor c, float tol, TBox b) { return t->CountColor(c, tol, b); }>(),
      Func<"function TTarget.CountColor(Color: TColorTolerance; Bounds: TBox = [-1,-1,-1,-1]): Integer; overload;",
           [](TTarget t, const TColorTolerance& c, TBox b) { return t->CountColor(c, b); }>(),
      Func<"function TTarget.HasColor(Color: TColor; Tolerance: Single; MinCount: Integer = 1; Bounds: TBox = "
           "[-1,-1,-1,-1]): Boolean; overload",
           [](TTarget t, TColor c, float tol, int32_t n, TBox b) { return t->HasColor(c, tol, n, b); }>(),
      Func<"function TTarget.HasColor(Color: TColorTolerance; MinCount: Integer = 1; Bounds: TBox = [-1,-1,-1,-1]): "
           "Boolean; overload;",
           [](TTarget t, const TColorTolerance& c, int32_t n, TBox b) { return t->HasColor(c, n, b); }>(),
      Func<"function TTarget.GetColor(P: TPoint): TColor", [](TTarget t, TPoint p) { return t->GetColor(p); }>(),
      Func<"function TTarget.GetColors(Points: TPointArray): TColorArray",
           [](TTarget t, const TPointArray& p) { return t->GetColors(p); }>(),
      Func<"function TTarget.GetColorsMatrix(Bounds: TBox = [-1,-1,-1,-1]): TIntegerMatrix",
           [](TTarget t, TBox b) { return t->GetColorsMatrix(b); }>(),
      Func<"function TTarget.FindImageEx(Image: TImage; Tolerance: Single; MaxToFind: Integer = -1; Bounds: TBox = "
           "[-1,-1,-1,-1]): TPointArray; overload",
           [](TTarget t, TImageArg i, float tol, int32_t max, TBox b) { return t->FindImageEx(*i, tol, max, b); }>(),
      Func<"function TTarget.FindImageEx(Image: TImage; Tolerance: Single; ColorSpace: EColorSpace; Multipliers: "
           "TChannelMultipliers; MaxToFind: Integer = -1; Bounds: TBox = [-1,-1,-1,-1]): TPointArray; overload",
           [](TTarget t, TImageArg i, float tol, EColorSpace space, const TChannelMultipliers& m, int32_t max, TBox b) {
             // The image is only lent: unlike SetImage, this leaves its script object managing it.
             // An omitted MaxToFind goes to the target as -1.
             return t->FindImageEx(*i, tol, space, m, max, b);
           }>(),
      Func<"function TTarget.FindImage(Image: TImage; Tolerance: Single; Bounds: TBox = [-1,-1,-1,-1]): TPoint; "
           "overload",
           [](TTarget t, TImageArg i, float tol, TBox b) { return t->FindImage(*i, tol, b); }>(),
      Func<"function TTarget.FindImage(Image: TImage; Tolerance: Single; ColorSpace: EColorSpace; Multipliers: "
           "TChannelMultipliers; Bounds: TBox = [-1,-1,-1,-1]): TPoint; overload",
           [](TTarget t, TImageArg i, float tol, EColorSpace space, const TChannelMultipliers& m, TBox b) {
             // Differs from the FindImageEx overload in having no MaxToFind, as it returns a
             // single point and not an array.
             return t->FindImage(*i, tol, space, m, b);
           }>(),
      Func<"function TTarget.FindTemplate(Templ: TImage; out Match: Single; Bounds: TBox = [-1,-1,-1,-1]): TPoint",
           [](TTarget t, TImageArg i, TOut<float>& match, TBox b) { return t->FindTemplate(*i, match.Value, b); }>(),
      Func<"function TTarget.FindDTM(DTM: TDTM; Bounds: TBox = [-1,-1,-1,-1]): TPoint",
           [](TTarget t, TDTM dtm, TBox b) { return t->FindDTM(dtm, b); }>(),
      Func<"function TTarget.FindDTMEx(DTM: TDTM; MaxToFind: Integer = -1; Bounds: TBox = [-1,-1,-1,-1]): TPointArray",
           [](TTarget t, TDTM dtm, int32_t max, TBox b) { return t->FindDTMEx(dtm, max, b); }>(),
      Func<"function TTarget.FindDTMRotated(DTM: TDTM; StartDegrees, EndDegrees: Double; Step: Double; out "
           "FoundDegrees: TDoubleArray; Bounds: TBox = [-1,-1,-1,-1]): TPoint",
           [](TTarget t, TDTM dtm, double start, double end, double step, TOut<TDoubleArray>& found, TBox b) {
             // The degrees go into the native array inside TOut, which stands for the script's out
             // parameter; SetPlugin with a canvas instead writes into the script variable itself.
             return t->FindDTMRotated(dtm, start, end, step, found.Value, b);
           }>(),
      Func<"function TTarget.FindDTMRotatedEx(DTM: TDTM; StartDegrees, EndDegrees: Double; Step: Double; out "
           "FoundDegrees: TDoubleArray; MaxToFind: Integer = -1; Bounds: TBox = [-1,-1,-1,-1]): TPointArray",
           [](TTarget t, TDTM dtm, double start, double end, double step, TOut<TDoubleArray>& found, int32_t max,
              TBox b) { return t->FindDTMRotatedEx(dtm, start, end, step, found.Value, max, b); }>(),
      Func<"function TTarget.GetPixelDifference(WaitTime: Integer; Bounds: TBox = [-1,-1,-1,-1]): TPointArray; "
           "overload;",
           [](TTarget t, int32_t wait, TBox b) { return t->GetPixelDifference(wait, 0, b); }>(),
      Func<"function TTarget.GetPixelDifference(WaitTime: Integer; Tolerance: Single; Bounds: TBox = [-1,-1,-1,-1]): "
           "TPointArray; overload;",
           [](TTarget t, int32_t wait, float tol, TBox b) { return t->GetPixelDifference(wait, tol, b); }>(),
      Func<"function TTarget.FindEdges(MinDiff: Single; ColorSpace: EColorSpace; Multipliers: TChannelMultipliers; "
           "Bounds: TBox = [-1,-1,-1,-1]): TPointArray; overload;",
           [](TTarget t, float diff, EColorSpace space, const TChannelMultipliers& m, TBox b) {
             // The overload below gives neither colour space nor multipliers and leaves that
             // choice to the target.
             return t->FindEdges(diff, space, m, b);
           }>(),
      Func<"function TTarget.FindEdges(MinDiff: Single; Bounds: TBox = [-1,-1,-1,-1]): TPointArray; overload;",
           [](TTarget t, float diff, TBox b) { return t->FindEdges(diff, b); }>(),
      Func<"function TTarget.GetBrightness(Algo: EBrightnessAlgo; Bounds: TBox = [-1,-1,-1,-1]): Integer;",
           [](TTarget t, ETavikTargetBrightnessAlgo algo, TBox b) { return t->GetBrightness(algo, b); }>(),

      Delayed("", "function ToString(constref Target: TTarget): String; override;\nvar\n  T: TTarget;\nbegin\n"
                  "  T := Target;\n  Result := T.ToString();\nend;",
              "ToString"),
  };
  Declare(script, table);
  // The callback holds copies of the flag and of both lambdas, because it may be called long after
  // this function has ended.
  compiler.DeclareNowOrOnFirstUse("Target", declareNow, [declareNow, declareVar, declareSetup] {
    // Comes before the set-up because both the set-up and the release code name Target, which must
    // be a known variable by then.
    if (!declareNow) declareVar();
    declareSetup();
  });
}
