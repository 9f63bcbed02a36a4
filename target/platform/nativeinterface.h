// The platform layer as the rest of the system sees it: window lists and
// queries, capture and bounds, pointer and keyboard, process queries, timing,
// sleeping and handing files and URLs to the desktop. The abstract class fixes
// the contract; the Linux implementation works over X11 (Xlib, XTest, MIT-SHM)
// and the process file system. One global instance serves every thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/box.h"
#include "geometry/point.h"
#include "target/platform/keycodes.h"

using TWindowHandle = uint64_t;  // an X11 window id; 0 is no window
using TWindowHandleArray = std::vector<TWindowHandle>;

// How a KeySend ended: WINDOW_GONE also when the window was hidden.
enum class ETypingEnd { TYPED, STOPPED, WINDOW_GONE };

class TTavikNativeInterface {
public:
  virtual ~TTavikNativeInterface() = default;

  // Captures a rectangle of Window (relative to it) as Width x Height BGRA
  // pixels into Buffer, which is (re)allocated with realloc and owned (freed
  // with free) by the caller. False leaves Buffer alone.
  virtual bool GetWindowImage(TWindowHandle Window, int32_t X, int32_t Y, int32_t Width,
                              int32_t Height, void*& Buffer) = 0;
  // [x, y, x + width, y + height] on the screen: X2 - X1 is the width.
  virtual bool GetWindowBounds(TWindowHandle Window, TBox& Bounds) = 0;
  virtual TBox GetWindowBounds(TWindowHandle Window) = 0;
  virtual void MouseUp(EMouseButton Button) = 0;
  virtual void MouseDown(EMouseButton Button) = 0;
  virtual void MouseScroll(int32_t Scrolls) = 0;
  virtual void MouseTeleport(TWindowHandle RelativeWindow, TPoint P) = 0;
  virtual bool MousePressed(EMouseButton Button) = 0;
  virtual TPoint MousePosition() = 0;
  virtual TPoint MousePosition(TWindowHandle RelativeWindow) = 0;
  // SleepTimes holds at least 4 x TextLength durations in milliseconds.
  // Window, when not 0, is the window the text is for: typing ends before
  // the first key that would find it gone or hidden (withdrawn, minimised).
  // Typing also ends, with nothing left held, once the script is being
  // stopped.
  virtual ETypingEnd KeySend(const char* Text, int32_t TextLength, const int32_t* SleepTimes,
                             TWindowHandle Window = 0) = 0;
  virtual bool KeyPressed(EKeyCode Key) = 0;
  virtual void KeyDown(EKeyCode Key) = 0;
  virtual void KeyUp(EKeyCode Key) = 0;
  virtual double GetProcessStartTime(int32_t PID) = 0;
  virtual int64_t GetProcessMemUsage(int32_t PID) = 0;
  virtual std::string GetProcessPath(int32_t PID) = 0;
  virtual bool IsProcess64Bit(int32_t PID) = 0;
  virtual bool IsProcessRunning(int32_t PID) = 0;
  virtual void TerminateProcess(int32_t PID) = 0;
  virtual bool IsWindowActive(TWindowHandle Window) = 0;
  virtual bool IsWindowValid(TWindowHandle Window) = 0;
  virtual int32_t GetWindowPID(TWindowHandle Window) = 0;
  virtual bool IsWindowVisible(TWindowHandle Window) = 0;
  virtual TWindowHandle GetRootWindow(TWindowHandle Window) = 0;
  // Titles and class names are UTF-8 text.
  virtual std::string GetWindowTitle(TWindowHandle Window) = 0;
  virtual std::string GetWindowClass(TWindowHandle Window) = 0;
  virtual TWindowHandleArray GetWindowChildren(TWindowHandle Window, bool Recursive) = 0;
  virtual TWindowHandleArray GetVisibleWindows() = 0;
  virtual TWindowHandleArray GetWindows() = 0;
  virtual TWindowHandleArray GetTopWindows() = 0;
  virtual TWindowHandle GetWindowAtCursor(const TWindowHandleArray& Exclude) = 0;
  virtual TWindowHandle GetDesktopWindow() = 0;
  virtual TWindowHandle GetActiveWindow() = 0;
  virtual void SetWindowBounds(TWindowHandle Window, TBox Bounds) = 0;
  virtual bool ActivateWindow(TWindowHandle Window) = 0;
  virtual double PerformanceTime() = 0;  // monotonic, fractional milliseconds
  virtual int64_t Time() = 0;            // milliseconds since the Unix epoch
  virtual void OpenDirectory(const std::string& Path) = 0;
  virtual void Sleep(uint32_t Milliseconds);
  virtual void PlaySound(const std::string& Path);
  virtual void StopSound();
  virtual void OpenFile(const std::string& Path);
  virtual void OpenURL(const std::string& URL);
  virtual EKeyCode VirtualKeyCodeFromChar(char C);
};

// The global instance; created on first use (the X display is opened only by
// the operations that need it). Raises when the platform cannot be reached.
TTavikNativeInterface& NativeInterface();

// The start-up registry's stage 5 procedure ("TavikNativeInterface", -40);
// the interface is made by its first user.
void TavikNativeInterfaceRelease();

// One call of nanosleep: 0 sleeps 10 microseconds; a signal ends it early.
void NativeSleep(uint32_t Milliseconds);
