// The application object and the GUI thread.
//
// The GUI thread is the process's main thread. The QApplication is made
// there the first time anything needs it (EnsureApplication), with the
// "offscreen" platform when DISPLAY is unset and the user chose no platform;
// a display that refuses Qt's connection raises "Unable to open display".
// From then on Qt's loop drains the core's main-thread queue: every post
// wakes Qt, and in a headless script process the main thread leaves the
// core's plain loop for Qt's until the core loop is asked to quit.
// A process that never touches a GUI class never makes a QApplication.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "core/threading.h"
#include "ide/widgets/gui_object.h"

class QApplication;

namespace gui {

// Makes the application on the main thread once; any thread may call it.
// Raises ETavikException "Unable to open display \"NAME\"" when DISPLAY
// names a display Qt cannot connect to; a later call tries again.
void EnsureApplication();
// The same with the program's own application class (the IDE's), made
// by Make from the arguments Qt keeps; main thread only. An application
// that already exists stays.
using TApplicationFactory = QApplication* (*)(int& Argc, char** Argv);
void EnsureApplication(TApplicationFactory Make);
bool ApplicationExists();

// Runs work on the GUI thread with the caller waiting, making the
// application first. Unlike RunOnMainThread, an exception of the work is
// carried back and raised again on the caller.
template <class F>
auto Sync(F&& work) -> decltype(work());

void RunSynchronized(const std::function<void()>& work);

template <class F>
auto Sync(F&& work) -> decltype(work()) {
  using R = decltype(work());
  if constexpr (std::is_void_v<R>) {
    RunSynchronized(work);
  } else {
    R result{};
    RunSynchronized([&] { result = work(); });
    return result;
  }
}

// Lets the application handle its pending events on the calling thread
// (on the GUI thread only; elsewhere it does nothing).
void ProcessMessages();

// The asynchronous call queue: calls run later on the GUI thread, in order,
// and unlike queued Qt calls they can be withdrawn by the object they
// belong to.
using TAsyncProc = void (*)(void* data);
void QueueAsyncCall(TAsyncProc proc, void* data, const void* owner = nullptr);
void RemoveAsyncCalls(const void* owner);
// Runs what is queued now (the GUI loop does this on its own).
int RunAsyncCalls();

// Screen figures, at 96 when there is no screen.
int32_t ScreenPixelsPerInch();
struct TWorkArea {
  int32_t Left, Top, Width, Height;
};
TWorkArea ScreenWorkArea();
// Scales a length given at 96 pixels per inch, halves away from zero.
int32_t Scale96ToScreen(int32_t value);
int32_t ScaleLength(int32_t value, int32_t ppi);
// Replace the screen's own figures (tests size controls for densities and
// work areas this machine does not have); 0 or an empty area goes back.
void SetScreenPixelsPerInch(int32_t ppi);
void SetScreenWorkArea(const TWorkArea& area);

// The platform the application is made with: empty when the user chose one
// (QT_QPA_PLATFORM), "offscreen" when DISPLAY is unset or empty, else
// "xcb;offscreen": the X display, with Qt falling back to offscreen when it
// cannot connect, which making the application turns into an error. No
// connection of our own tests the display first: on an X server started
// without -noreset, closing the only client resets the server, and a
// connection Qt makes meanwhile is cut, which ends the process.
std::string ChooseQtPlatform();
inline constexpr const char* DisplayPlatform = "xcb;offscreen";

}  // namespace gui
