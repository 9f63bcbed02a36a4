// The Linux implementation of the native interface: X11 (Xlib, XTest,
// MIT-SHM) for windows, capture and input, the process file system for
// processes. Stateless; all X state lives in the binding.
#pragma once

#include "target/platform/nativeinterface.h"

class TTavikNativeInterface_Linux : public TTavikNativeInterface {
public:
  bool GetWindowImage(TWindowHandle Window, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                      void*& Buffer) override;
  bool GetWindowBounds(TWindowHandle Window, TBox& Bounds) override;
  TBox GetWindowBounds(TWindowHandle Window) override;
  void MouseUp(EMouseButton Button) override;
  void MouseDown(EMouseButton Button) override;
  void MouseScroll(int32_t Scrolls) override;
  void MouseTeleport(TWindowHandle RelativeWindow, TPoint P) override;
  bool MousePressed(EMouseButton Button) override;
  TPoint MousePosition() override;
  TPoint MousePosition(TWindowHandle RelativeWindow) override;
  ETypingEnd KeySend(const char* Text, int32_t TextLength, const int32_t* SleepTimes,
                     TWindowHandle Window = 0) override;
  bool KeyPressed(EKeyCode Key) override;
  void KeyDown(EKeyCode Key) override;
  void KeyUp(EKeyCode Key) override;
  double GetProcessStartTime(int32_t PID) override;
  int64_t GetProcessMemUsage(int32_t PID) override;
  std::string GetProcessPath(int32_t PID) override;
  bool IsProcess64Bit(int32_t PID) override;
  bool IsProcessRunning(int32_t PID) override;
  void TerminateProcess(int32_t PID) override;
  bool IsWindowActive(TWindowHandle Window) override;
  bool IsWindowValid(TWindowHandle Window) override;
  int32_t GetWindowPID(TWindowHandle Window) override;
  bool IsWindowVisible(TWindowHandle Window) override;
  TWindowHandle GetRootWindow(TWindowHandle Window) override;
  std::string GetWindowTitle(TWindowHandle Window) override;
  std::string GetWindowClass(TWindowHandle Window) override;
  TWindowHandleArray GetWindowChildren(TWindowHandle Window, bool Recursive) override;
  TWindowHandleArray GetVisibleWindows() override;
  TWindowHandleArray GetWindows() override;
  TWindowHandleArray GetTopWindows() override;
  TWindowHandle GetWindowAtCursor(const TWindowHandleArray& Exclude) override;
  TWindowHandle GetDesktopWindow() override;
  TWindowHandle GetActiveWindow() override;
  void SetWindowBounds(TWindowHandle Window, TBox Bounds) override;
  bool ActivateWindow(TWindowHandle Window) override;
  double PerformanceTime() override;
  int64_t Time() override;
  void OpenDirectory(const std::string& Path) override;
};
