#include "ide/shell/tools/mouselogger.h"

#include <QEvent>
#include <QWidget>
#include <chrono>

#include "core/threading.h"
#include "ide/ide_events.h"
#include "ide/shell/form_main.h"
#include "ide/shell/ide_maintoolbar.h"
#include "target/platform/keycodes.h"
#include "target/platform/windowhandle.h"

TTavikMouseLogger* TavikMouseLogger = nullptr;

namespace {

// Pauses the logger while the main window is minimised.
class TMinimiseFilter : public QObject {
public:
  explicit TMinimiseFilter(TTavikMouseLogger* Logger) : FLogger(Logger) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::WindowStateChange)
      FLogger->SetPaused(static_cast<QWidget*>(Watched)->isMinimized());
    return false;
  }

private:
  TTavikMouseLogger* FLogger;
};

}  // namespace

uint32_t PackMousePosition(TPoint P) {
  return uint32_t(uint16_t(int16_t(P.X))) | uint32_t(uint16_t(int16_t(P.Y))) << 16;
}

TPoint UnpackMousePosition(uint32_t Packed) {
  return {int16_t(uint16_t(Packed & 0xFFFF)), int16_t(uint16_t(Packed >> 16))};
}

TTavikMouseLogger::TTavikMouseLogger(TPositionQuery Query)
    : FQuery(Query ? std::move(Query) : TPositionQuery(&PlatformPosition)) {
  if (TavikIDEEvents != nullptr)
    FTargetSelected = TavikIDEEvents->RegisterManaged(
        ETavikIDEEvent::TARGET_SELECTED,
        {[](void* self, void*) { static_cast<TTavikMouseLogger*>(self)->SetWindow(ToolbarSelectedWindow()); }, this});
  if (TavikMainForm != nullptr) {
    FMinimiseFilter = std::make_unique<TMinimiseFilter>(this);
    TavikMainForm->installEventFilter(FMinimiseFilter.get());
  }
  FThread = std::thread([this] { Execute(); });
}

TTavikMouseLogger::~TTavikMouseLogger() {
  *FAlive = false;
  if (TavikMainForm != nullptr && FMinimiseFilter) TavikMainForm->removeEventFilter(FMinimiseFilter.get());
  FTargetSelected.reset();
  {
    std::lock_guard lock(FLock);
    FTerminated = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TTavikMouseLogger::SetPaused(bool Paused) {
  {
    std::lock_guard lock(FLock);
    FPaused = Paused;
  }
  FWake.notify_all();
}

void TTavikMouseLogger::SetWindow(TWindowHandle Window) {
  FNewWindow = Window;
  FWindowChanged = true;
}

std::optional<TPoint> TTavikMouseLogger::PlatformPosition(TWindowHandle& Window) {
  if (!WindowIsValid(Window)) Window = GetDesktopWindow();
  if (!WindowIsVisible(Window)) return std::nullopt;
  return WindowGetRelativeCursorPos(Window);
}

void TTavikMouseLogger::Execute() {
  TWindowHandle window = 0;  // the query falls back to the desktop
  uint32_t last = PackMousePosition({-1, -1});
  std::unique_lock lock(FLock);
  while (true) {
    FWake.wait(lock, [this] { return !FPaused || FTerminated; });
    if (FTerminated) return;
    lock.unlock();
    if (FWindowChanged.exchange(false)) window = FNewWindow;
    uint32_t packed = PackMousePosition({-1, -1});
    try {
      if (std::optional<TPoint> p = FQuery(window)) packed = PackMousePosition(*p);
    } catch (...) {
      // A failed query (no display, a window gone) counts as hidden.
    }
    if (packed != last) {
      last = packed;
      Report(packed);
    }
    lock.lock();
    FWake.wait_for(lock, std::chrono::milliseconds(IntervalMs), [this] { return FTerminated; });
    if (FTerminated) return;
  }
}

void TTavikMouseLogger::Report(uint32_t Packed) {
  FLatest = Packed;
  // One call waits at most: a newer position replaces the one it carries.
  if (FCallPending.exchange(true)) return;
  QueueOnMainThread([this, alive = FAlive] {
    if (!*alive) return;
    FCallPending = false;
    const TPoint p = UnpackMousePosition(FLatest);
    X = p.X;
    Y = p.Y;
    try {
      HotkeyDown = NativeInterface().KeyPressed(EKeyCode::F1);
    } catch (...) {
      HotkeyDown = false;
    }
    NotifyIDE(ETavikIDEEvent::MOUSELOGGER_CHANGE, this);
  });
}
