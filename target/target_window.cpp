// The WINDOW kind: any X11 window, the desktop's root included, through the
// native interface. Coordinates are relative to the window.
#include "target/target.h"

namespace {

TWindowHandle W(void* target) { return static_cast<TWindowTargetSource*>(target)->Handle(); }
TTavikNativeInterface& NI() { return NativeInterface(); }

void GetDimensions(void* target, int32_t& width, int32_t& height) {
  TBox b;
  if (NI().GetWindowBounds(W(target), b)) {
    width = b.X2 - b.X1;
    height = b.Y2 - b.Y1;
  } else {
    width = 0;
    height = 0;
  }
}

// Every call captures into a new buffer, freed by the target's FreeImageData.
bool GetImageData(void* target, int32_t x, int32_t y, int32_t width, int32_t height, TColorBGRA*& data,
                  int32_t& dataWidth) {
  void* buffer = nullptr;
  if (!NI().GetWindowImage(W(target), x, y, width, height, buffer)) return false;
  data = static_cast<TColorBGRA*>(buffer);
  dataWidth = width;
  return true;
}

bool IsValid(void* target) { return NI().IsWindowValid(W(target)); }
bool IsFocused(void* target) { return NI().IsWindowActive(W(target)); }
bool Focus(void* target) { return NI().ActivateWindow(W(target)); }
// Keys and buttons reach whatever has the focus; the window plays no part.
void KeyDown(void*, EKeyCode key) { NI().KeyDown(key); }
void KeyUp(void*, EKeyCode key) { NI().KeyUp(key); }
// A window of its own must stay there for the whole text, or the rest of
// it would go to the window that has the focus after it.
void KeySend(void* target, const char* text, int32_t length, const int32_t* sleeps) {
  auto* window = static_cast<TWindowTargetSource*>(target);
  const TWindowHandle forWindow = window->IsDesktop() ? 0 : window->Handle();
  if (NI().KeySend(text, length, sleeps, forWindow) == ETypingEnd::WINDOW_GONE) throw ETargetGone();
}
bool KeyPressed(void*, EKeyCode key) { return NI().KeyPressed(key); }
void MouseTeleport(void* target, TPoint p) { NI().MouseTeleport(W(target), p); }
TPoint MousePosition(void* target) { return NI().MousePosition(W(target)); }
bool MousePressed(void*, EMouseButton button) { return NI().MousePressed(button); }
void MouseDown(void*, EMouseButton button) { NI().MouseDown(button); }
void MouseUp(void*, EMouseButton button) { NI().MouseUp(button); }
void MouseScroll(void*, int32_t scrolls) { NI().MouseScroll(scrolls); }

}  // namespace

TTargetOperations WindowTargetOperations() {
  TTargetOperations ops;
#define TAVIK_TARGET_OP_WINDOW(name, ...) ops.name = &name;
  TAVIK_TARGET_OPERATIONS(TAVIK_TARGET_OP_WINDOW)
#undef TAVIK_TARGET_OP_WINDOW
  return ops;
}
