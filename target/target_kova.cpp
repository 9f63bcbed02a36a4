#include "target/target_kova.h"

#include <stdexcept>

#include "target/target.h"
#include "target/target_plugin.h"

namespace {

TKOVATarget& K(void* target) { return *static_cast<TKOVATarget*>(target); }

int32_t ButtonCode(EMouseButton Button) { return static_cast<int32_t>(MouseButtonToXButton(Button)); }

void GetDimensions(void* t, int32_t& width, int32_t& height) {
  TKOVATarget& k = K(t);
  width = 0;
  height = 0;
  if (k.GetTargetDimensions) k.GetTargetDimensions(k.Target, &width, &height);
}

// Without the library's dimensions the buffer's rows cannot be found.
bool GetImageData(void* t, int32_t x, int32_t y, int32_t width, int32_t height, TColorBGRA*& data,
                  int32_t& dataWidth) {
  TKOVATarget& k = K(t);
  if (!k.GetTargetDimensions) return false;
  if (k.UpdateImageBufferBounds)
    k.UpdateImageBufferBounds(k.Target, x, y, x + width, y + height);
  else if (k.UpdateImageBufferEx)
    k.Buffer = k.UpdateImageBufferEx(k.Target);
  else if (k.UpdateImageBuffer)
    k.UpdateImageBuffer(k.Target);
  int32_t w = 0, h = 0;
  k.GetTargetDimensions(k.Target, &w, &h);
  if (!k.Buffer) return false;
  data = k.Buffer + static_cast<size_t>(y) * w + x;
  dataWidth = w;
  return true;
}

bool IsValid(void*) { return true; }
void KeyDown(void* t, EKeyCode key) {
  if (K(t).HoldKey) K(t).HoldKey(K(t).Target, static_cast<int32_t>(key));
}
void KeyUp(void* t, EKeyCode key) {
  if (K(t).ReleaseKey) K(t).ReleaseKey(K(t).Target, static_cast<int32_t>(key));
}
// The first two press timings; the library types the rest its own way.
void KeySend(void* t, const char* text, int32_t, const int32_t* sleeps) {
  if (K(t).SendString) K(t).SendString(K(t).Target, text, sleeps[0], sleeps[1]);
}
bool KeyPressed(void* t, EKeyCode key) {
  return K(t).IsKeyHeld && K(t).IsKeyHeld(K(t).Target, static_cast<int32_t>(key));
}
void MouseTeleport(void* t, TPoint p) {
  if (K(t).MoveMouse) K(t).MoveMouse(K(t).Target, p.X, p.Y);
}
TPoint MousePosition(void* t) {
  TPoint p{0, 0};
  if (K(t).GetMousePosition) K(t).GetMousePosition(K(t).Target, &p.X, &p.Y);
  return p;
}
bool MousePressed(void* t, EMouseButton button) {
  return K(t).IsMouseButtonHeld && K(t).IsMouseButtonHeld(K(t).Target, ButtonCode(button));
}
// Buttons and the wheel act where the library says the pointer is now.
void MouseDown(void* t, EMouseButton button) {
  const TPoint p = MousePosition(t);
  if (K(t).HoldMouse) K(t).HoldMouse(K(t).Target, p.X, p.Y, ButtonCode(button));
}
void MouseUp(void* t, EMouseButton button) {
  const TPoint p = MousePosition(t);
  if (K(t).ReleaseMouse) K(t).ReleaseMouse(K(t).Target, p.X, p.Y, ButtonCode(button));
}
void MouseScroll(void* t, int32_t scrolls) {
  const TPoint p = MousePosition(t);
  if (K(t).ScrollMouse) K(t).ScrollMouse(K(t).Target, p.X, p.Y, scrolls);
}

}  // namespace

TKOVATarget SetTargetKOVA(const std::string& Plugin, const std::string& Args) {
  TKOVATarget k;
  k.Lib = LoadTargetLibrary(Plugin, "SetTargetKOVA: ", k.FileName);
#define TAVIK_KOVA_RESOLVE(name, ...) ResolveExport(k.Lib, "KOVA_" #name, k.name);
  TAVIK_KOVA_EXPORTS(TAVIK_KOVA_RESOLVE)
#undef TAVIK_KOVA_RESOLVE
  if (!k.RequestTarget) throw std::runtime_error("KOVA: RequestTarget not exported");
  k.Target = k.RequestTarget(Args.c_str());
  if (!k.Target) throw std::runtime_error("KOVA: RequestTarget returned nil");
  if (k.GetImageBuffer) k.Buffer = k.GetImageBuffer(k.Target);
  return k;
}

TTargetOperations KOVATargetOperations() {
  TTargetOperations ops;
  TAVIK_LIBRARY_TARGET_OPERATIONS(ops);
  return ops;
}
