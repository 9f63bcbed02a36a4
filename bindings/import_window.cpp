#include "bindings/binding.h"
#include "bindings/imports.h"
#include "target/platform/windowhandle.h"

// Window handles are plain numbers: each routine takes the handle value as
// Self and forwards to the platform layer.
void ImportWindow(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Type("TWindowHandle", "type UInt64"),
      Type("TWindowHandleArray", "array of TWindowHandle"),

      Func<"function TWindowHandle.Activate: Boolean;", [](TWindowHandle w) { return WindowActivate(w); }>(),
      Func<"function TWindowHandle.IsValid: Boolean;", [](TWindowHandle w) { return WindowIsValid(w); }>(),
      Func<"function TWindowHandle.IsActive: Boolean;", [](TWindowHandle w) { return WindowIsActive(w); }>(),
      Func<"function TWindowHandle.IsVisible: Boolean;", [](TWindowHandle w) { return WindowIsVisible(w); }>(),
      Func<"function TWindowHandle.GetPID: UInt32;", [](TWindowHandle w) { return WindowGetPID(w); }>(),
      Func<"function TWindowHandle.GetRootWindow: TWindowHandle; ",
           [](TWindowHandle w) { return WindowGetRootWindow(w); }>(),
      Func<"function TWindowHandle.GetClassName: String;", [](TWindowHandle w) { return WindowGetClassName(w); }>(),
      Func<"function TWindowHandle.GetTitle: String;", [](TWindowHandle w) { return WindowGetTitle(w); }>(),
      Func<"function TWindowHandle.GetClassNameW: WideString;",
           [](TWindowHandle w) { return WindowGetClassNameW(w); }>(),
      Func<"function TWindowHandle.GetTitleW: WideString;", [](TWindowHandle w) { return WindowGetTitleW(w); }>(),
      Func<"function TWindowHandle.GetBounds: TBox;", [](TWindowHandle w) { return WindowGetBounds(w); }>(),
      Func<"function TWindowHandle.GetChildren(Recursive: Boolean = True): TWindowHandleArray;",
           [](TWindowHandle w, bool recursive) { return WindowGetChildren(w, recursive); }>(),
      Func<"procedure TWindowHandle.SetBounds(Bounds: TBox);",
           [](TWindowHandle w, TBox bounds) { WindowSetBounds(w, bounds); }>(),
      Func<"procedure TWindowHandle.Kill;", [](TWindowHandle w) { WindowKill(w); }>(),

      Func<"function GetTopWindows: TWindowHandleArray", [] { return GetTopWindows(); }>(),
      Func<"function GetVisibleWindows: TWindowHandleArray", [] { return GetVisibleWindows(); }>(),
      Func<"function GetWindows: TWindowHandleArray", [] { return GetWindows(); }>(),
      Func<"function GetActiveWindow: TWindowHandle", [] { return GetActiveWindow(); }>(),
      Func<"function GetDesktopWindow: TWindowHandle", [] { return GetDesktopWindow(); }>(),
      Func<"function GetWindowAtCursor: TWindowHandle", [] { return GetWindowAtCursor(); }>(),
      Func<"function FindWindow(Title: String; out Window: TWindowHandle): Boolean; overload",
           [](const std::string& title, TOut<TWindowHandle>& window) { return FindWindow(title, window.Value); }>(),
      Func<"function FindWindows(Title: String): TWindowHandleArray; overload",
           [](const std::string& title) { return FindWindows(title); }>(),
      Func<"function FindChildWindow(Title: String; ClassName: String; out Child: TWindowHandle): Boolean; overload",
           [](const std::string& title, const std::string& className, TOut<TWindowHandle>& child) {
             return FindChildWindow(title, className, child.Value);
           }>(),
      Func<"function FindChildWindows(Title: String; ClassName: String): TWindowHandleArray; overload",
           [](const std::string& title, const std::string& className) { return FindChildWindows(title, className); }>(),
  };
  Declare(script, table);
}
