// The mouse logger: a thread that reads the pointer relative to the target
// window every 300 ms and, when it moved, hands the position to the main
// thread, which fires MOUSELOGGER_CHANGE with the logger as sender (the
// status bar shows it). Paused while the IDE is minimised.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "geometry/point.h"
#include "ide/shell/ide_mainstatusbar.h"
#include "target/platform/nativeinterface.h"

class TManagedEvent;

// X in the low 16 bits, Y in the high 16, each cut to a signed 16-bit number.
uint32_t PackMousePosition(TPoint P);
TPoint UnpackMousePosition(uint32_t Packed);

class TTavikMouseLogger : public TMouseLoggerReport {
public:
  // The pointer relative to a window, or nothing while it is hidden.
  using TPositionQuery = std::function<std::optional<TPoint>(TWindowHandle& Window)>;
  static constexpr int IntervalMs = 300;

  // Starts the thread at once. Without a query the platform's is used.
  explicit TTavikMouseLogger(TPositionQuery Query = nullptr);
  // Ends the thread (promptly, also when paused) and drops a pending report.
  ~TTavikMouseLogger();

  void SetPaused(bool Paused);
  // The main thread hands over a newly selected target.
  void SetWindow(TWindowHandle Window);

private:
  void Execute();
  void Report(uint32_t Packed);
  static std::optional<TPoint> PlatformPosition(TWindowHandle& Window);

  TPositionQuery FQuery;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FPaused = false, FTerminated = false;
  std::atomic<TWindowHandle> FNewWindow{0};
  std::atomic<bool> FWindowChanged{false};
  // The newest packed position and whether a main-thread call for it waits.
  std::atomic<uint32_t> FLatest{0};
  std::atomic<bool> FCallPending{false};
  // Cleared at destruction, so a call still queued does nothing.
  std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
  std::unique_ptr<TManagedEvent> FTargetSelected;
  std::unique_ptr<QObject> FMinimiseFilter;
  std::thread FThread;
};

extern TTavikMouseLogger* TavikMouseLogger;
