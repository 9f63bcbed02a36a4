// The target's input methods: the missing-operation check, the optional focus
// step, events, randomised press times and the input lock, shared by all kinds.
#include <vector>

#include "geometry/random.h"
#include "target/mousemove.h"
#include "target/target.h"

namespace {

int32_t PressTime(int32_t lo, int32_t hi) {
  return static_cast<int32_t>(RandomLeft(int64_t{lo}, int64_t{hi}));
}

}  // namespace

void TTavikTarget::FocusIfForced(ETargetOperation Op) {
  if (!FOptions.ForceFocus) return;
  // The desktop has no focus to give: its input goes where it always goes.
  if (FKind == ETavikTargetKind::WINDOW && FWindow.IsDesktop()) return;
  if (IsFocused() || Focus()) return;
  if (FKind == ETavikTargetKind::WINDOW && !NativeInterface().IsWindowVisible(FWindow.Handle())) RaiseWindowLost(Op);
  RaiseTavikException("%s: the target window cannot be focused (Handle=%d)", TargetOperationName(Op),
                      FWindow.Handle());
}

void TTavikTarget::RaiseWindowLost(ETargetOperation Op) {
  if (!IsValid()) RaiseTavikException("Target is invalid: %s", ToString());
  // There, but minimised, withdrawn or on another desktop: it reads no keys.
  RaiseTavikException("%s: the target window is hidden (Handle=%d)", TargetOperationName(Op), FWindow.Handle());
}

void TTavikTarget::MouseTeleport(TPoint P) {
  CheckInput(ETargetOperation::MouseTeleport);
  TTargetLock lock(InputLock);
  TTargetEventData event;
  event.EventType = ETargetEvent::MOUSE_TELEPORT;
  event.MouseTeleport = {P.X, P.Y};
  Fire(event);
  FOperations.MouseTeleport(FTarget, P);
}

void TTavikTarget::SendMouseButton(EMouseButton Button, bool Down) {
  const ETargetOperation op = Down ? ETargetOperation::MouseDown : ETargetOperation::MouseUp;
  CheckInput(op);
  FocusIfForced(op);
  TTargetLock lock(InputLock);
  TTargetEventData event;
  event.EventType = ETargetEvent::MOUSE_BUTTON;
  event.MouseButton = {Button, Down};
  Fire(event);
  (Down ? FOperations.MouseDown : FOperations.MouseUp)(FTarget, Button);
}

void TTavikTarget::MouseDown(EMouseButton Button) { SendMouseButton(Button, true); }
void TTavikTarget::MouseUp(EMouseButton Button) { SendMouseButton(Button, false); }

void TTavikTarget::MouseClick(EMouseButton Button) {
  const int32_t hold = PressTime(FOptions.MousePressMin, FOptions.MousePressMax);
  TTargetLock lock(InputLock);
  MouseDown(Button);
  NativeInterface().Sleep(static_cast<uint32_t>(hold));
  MouseUp(Button);
}

void TTavikTarget::MouseScroll(int32_t Scrolls) {
  CheckInput(ETargetOperation::MouseScroll);
  FocusIfForced(ETargetOperation::MouseScroll);
  TTargetLock lock(InputLock);
  FOperations.MouseScroll(FTarget, Scrolls);
}

bool TTavikTarget::MousePressed(EMouseButton Button) {
  CheckInput(ETargetOperation::MousePressed);
  TTargetLock lock(InputLock);
  return FOperations.MousePressed(FTarget, Button);
}

TPoint TTavikTarget::MouseXY() {
  CheckInput(ETargetOperation::MousePosition);
  TTargetLock lock(InputLock);
  return FOperations.MousePosition(FTarget);
}

void TTavikTarget::SetMouseXY(TPoint P) { MouseTeleport(P); }
void TTavikTarget::SetMouseX(int32_t X) { MouseTeleport(TPoint{X, MouseY()}); }
void TTavikTarget::SetMouseY(int32_t Y) { MouseTeleport(TPoint{MouseX(), Y}); }

void TTavikTarget::MouseMove(TPoint Dest) {
  TTargetLock lock(InputLock);
  HumanMouseMove(*this, Dest);
}

void TTavikTarget::MouseMove(TBox Box, bool ForcedMove) {
  if (!ForcedMove && Box.Contains(MouseXY())) return;
  MouseMove(Box.RandomPointCenter());
}

void TTavikTarget::MouseMove(const TQuad& Quad, bool ForcedMove) {
  if (!ForcedMove && Quad.Contains(MouseXY())) return;
  MouseMove(Quad.RandomPointCenter());
}

void TTavikTarget::KeyDown(EKeyCode Key) {
  CheckInput(ETargetOperation::KeyDown);
  FocusIfForced(ETargetOperation::KeyDown);
  TTargetLock lock(InputLock);
  FOperations.KeyDown(FTarget, Key);
}

void TTavikTarget::KeyUp(EKeyCode Key) {
  CheckInput(ETargetOperation::KeyUp);
  FocusIfForced(ETargetOperation::KeyUp);
  TTargetLock lock(InputLock);
  FOperations.KeyUp(FTarget, Key);
}

void TTavikTarget::KeyPress(EKeyCode Key) {
  const int32_t hold = PressTime(FOptions.KeyPressMin, FOptions.KeyPressMax);
  TTargetLock lock(InputLock);
  KeyDown(Key);
  NativeInterface().Sleep(static_cast<uint32_t>(hold));
  KeyUp(Key);
}

void TTavikTarget::KeySend(const std::string& Text) {
  CheckInput(ETargetOperation::KeySend);
  FocusIfForced(ETargetOperation::KeySend);
  if (Text.empty()) return;
  // Four durations a byte, so also a character of several bytes: at most
  // one modifier released and one pressed, the key's press and its release.
  std::vector<int32_t> sleeps(Text.size() * 4);
  for (int32_t& t : sleeps) t = PressTime(FOptions.KeyPressMin, FOptions.KeyPressMax);
  TTargetLock lock(InputLock);
  try {
    FOperations.KeySend(FTarget, Text.data(), static_cast<int32_t>(Text.size()), sleeps.data());
  } catch (const ETargetGone&) {
    RaiseWindowLost(ETargetOperation::KeySend);
  }
}

bool TTavikTarget::KeyPressed(EKeyCode Key) {
  CheckInput(ETargetOperation::KeyPressed);
  TTargetLock lock(InputLock);
  return FOperations.KeyPressed(FTarget, Key);
}

EKeyCode TTavikTarget::KeyCodeFromChar(char C) { return ::KeyCodeFromChar(C); }
