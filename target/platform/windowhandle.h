// Window handles as scripts and the IDE's tools use them, and the searches
// that find windows by title or class name (an unanchored regular-expression
// match). A thin layer over the native interface.
#pragma once

#include <string>

#include "target/platform/nativeinterface.h"

bool WindowIsValid(TWindowHandle W);
bool WindowIsActive(TWindowHandle W);
bool WindowIsVisible(TWindowHandle W);
uint32_t WindowGetPID(TWindowHandle W);
TWindowHandle WindowGetRootWindow(TWindowHandle W);
std::string WindowGetTitle(TWindowHandle W);       // UTF-8
std::u16string WindowGetTitleW(TWindowHandle W);
std::string WindowGetClassName(TWindowHandle W);   // the WM_CLASS instance name, UTF-8
std::u16string WindowGetClassNameW(TWindowHandle W);
TBox WindowGetBounds(TWindowHandle W);             // [0, 0, 0, 0] when the query fails
TWindowHandleArray WindowGetChildren(TWindowHandle W, bool Recursive = true);
void WindowSetBounds(TWindowHandle W, TBox Bounds);
bool WindowActivate(TWindowHandle W);
// Kills the process that owns the window. Refuses pids that cannot be a
// window's owner worth killing: none (0), init (1) and this very process,
// since any client may write a window's _NET_WM_PID.
void WindowKill(TWindowHandle W);
// For the IDE's tools: W when valid, else the desktop window.
TWindowHandle WindowGetValidOrDesktop(TWindowHandle W);
TPoint WindowGetRelativeCursorPos(TWindowHandle W);

TWindowHandle GetDesktopWindow();
TWindowHandle GetActiveWindow();
TWindowHandleArray GetWindows();
TWindowHandleArray GetVisibleWindows();
TWindowHandleArray GetTopWindows();
TWindowHandle GetWindowAtCursor(const TWindowHandleArray& Exclude = {});

// Title and ClassName are regular expressions found anywhere in the text; a
// malformed expression raises ETavikException with the engine's message.
bool FindWindow(const std::string& Title, TWindowHandle& Window);
TWindowHandleArray FindWindows(const std::string& Title);
bool FindChildWindow(const std::string& Title, const std::string& ClassName, TWindowHandle& Child);
TWindowHandleArray FindChildWindows(const std::string& Title, const std::string& ClassName);
