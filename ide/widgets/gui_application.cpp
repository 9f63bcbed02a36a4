#include "ide/widgets/gui_application.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "core/base.h"

namespace gui {

namespace {

std::atomic<QApplication*> App{nullptr};

// Qt keeps references to these for the application's lifetime: the
// program's name and the platform chosen for it ("-platform NAME").
int AppArgc = 1;
char AppName[] = "tavik";
char PlatformOption[] = "-platform";
std::string PlatformName;
char* AppArgv[] = {AppName, nullptr, nullptr, nullptr};

void SetPlatformArguments(const std::string& platform) {
  PlatformName = platform;
  AppArgc = 1;
  if (!PlatformName.empty()) {
    AppArgv[AppArgc++] = PlatformOption;
    AppArgv[AppArgc++] = PlatformName.data();
  }
  AppArgv[AppArgc] = nullptr;
}

// Wakes Qt for every post to the core's queue, so that calls reach the main
// thread whether Qt's own loop runs it (the IDE, modal loops) or ours.
void WakeQt() {
  QApplication* app = App.load();
  if (app != nullptr) QMetaObject::invokeMethod(app, [] { DrainMainThreadQueue(); }, Qt::QueuedConnection);
}

// The headless main thread's loop once the application exists: Qt's events
// and the core's queue, until the core loop is asked to quit.
void RunGuiLoop() {
  DrainMainThreadQueue();  // what was posted before Qt was woken for posts
  while (!MainLoopQuitRequested()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// Qt's own notes (a missing runtime folder, font fallbacks) are not the
// script's output; only its critical messages are shown.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

QApplication* MakeQApplication(int& Argc, char** Argv) { return new QApplication(Argc, Argv); }

void MakeApplication(TApplicationFactory Make = &MakeQApplication) {
  if (App.load() != nullptr || QCoreApplication::instance() != nullptr) {
    if (App.load() == nullptr) App = qobject_cast<QApplication*>(QCoreApplication::instance());
    return;
  }
  const std::string platform = ChooseQtPlatform();
  SetPlatformArguments(platform);
  qInstallMessageHandler(QtMessage);
  QApplication* app = Make(AppArgc, AppArgv);
  if (platform == DisplayPlatform && QGuiApplication::platformName() != "xcb") {
    // Qt fell back to offscreen: the display refused its connection.
    delete app;
    RaiseTavikException("Unable to open display \"%s\"", std::string(std::getenv("DISPLAY")));
  }
  // Lives until the process ends: widgets a script leaked may still refer
  // to it, and tearing Qt down after main returns is not safe.
  App = app;
  SetMainThreadWakeUp(WakeQt);
  // A headless process's main thread leaves the core's plain loop for Qt's.
  SetMainLoopDriver(RunGuiLoop);
}

struct TAsyncCall {
  TAsyncProc Proc;
  void* Data;
  const void* Owner;
};

struct TAsyncQueue {
  std::mutex Lock;
  std::deque<TAsyncCall> Calls;
};

TAsyncQueue& AsyncQueue() {
  static TAsyncQueue* queue = new TAsyncQueue;
  return *queue;
}

}  // namespace

std::string ChooseQtPlatform() {
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return "";
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "offscreen";
  return DisplayPlatform;
}

bool ApplicationExists() { return App.load() != nullptr; }

void EnsureApplication() {
  if (App.load() != nullptr) return;
  if (IsMainThread()) {
    MakeApplication();
    return;
  }
  RunSynchronized([] {});
}

void EnsureApplication(TApplicationFactory Make) {
  AssertMainThread("gui::EnsureApplication");
  if (App.load() == nullptr) MakeApplication(Make);
}

void RunSynchronized(const std::function<void()>& work) {
  if (IsMainThread()) {
    if (App.load() == nullptr) MakeApplication();
    work();
    return;
  }
  std::exception_ptr error;
  RunOnMainThread([&] {
    try {
      if (App.load() == nullptr) MakeApplication();
      work();
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

void ProcessMessages() {
  if (App.load() == nullptr || !IsMainThread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  RunAsyncCalls();
}

void QueueAsyncCall(TAsyncProc proc, void* data, const void* owner) {
  {
    std::lock_guard<std::mutex> guard(AsyncQueue().Lock);
    AsyncQueue().Calls.push_back({proc, data, owner});
  }
  // One drain per call is enough; a call removed in between is just absent.
  QueueOnMainThread([] { RunAsyncCalls(); });
}

void RemoveAsyncCalls(const void* owner) {
  std::lock_guard<std::mutex> guard(AsyncQueue().Lock);
  auto& calls = AsyncQueue().Calls;
  std::erase_if(calls, [owner](const TAsyncCall& c) { return c.Owner == owner; });
}

int RunAsyncCalls() {
  int ran = 0;
  for (;;) {
    TAsyncCall call;
    {
      std::lock_guard<std::mutex> guard(AsyncQueue().Lock);
      if (AsyncQueue().Calls.empty()) return ran;
      call = AsyncQueue().Calls.front();
      AsyncQueue().Calls.pop_front();
    }
    Dispatch([&] { call.Proc(call.Data); });
    ++ran;
  }
}

namespace {
int32_t OverriddenPixelsPerInch = 0;
TWorkArea OverriddenWorkArea{0, 0, 0, 0};
}  // namespace

void SetScreenPixelsPerInch(int32_t ppi) { OverriddenPixelsPerInch = ppi; }
void SetScreenWorkArea(const TWorkArea& area) { OverriddenWorkArea = area; }

int32_t ScreenPixelsPerInch() {
  if (OverriddenPixelsPerInch > 0) return OverriddenPixelsPerInch;
  if (App.load() == nullptr) return 96;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? 96 : static_cast<int32_t>(std::lround(screen->logicalDotsPerInch()));
}

TWorkArea ScreenWorkArea() {
  if (OverriddenWorkArea.Width > 0 && OverriddenWorkArea.Height > 0) return OverriddenWorkArea;
  const QScreen* screen = App.load() == nullptr ? nullptr : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {0, 0, 0, 0};
  const QRect r = screen->availableGeometry();
  return {r.left(), r.top(), r.width(), r.height()};
}

int32_t ScaleLength(int32_t value, int32_t ppi) {
  return static_cast<int32_t>(std::lround(static_cast<double>(value) * ppi / 96.0));
}

int32_t Scale96ToScreen(int32_t value) { return ScaleLength(value, ScreenPixelsPerInch()); }

}  // namespace gui
