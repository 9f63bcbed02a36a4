// A human-like mouse move on a worker thread: the script goes on while the
// pointer travels, may redirect it, wait for it with a time-out, or stop it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "core/baseclass.h"
#include "core/threading.h"
#include "geometry/point.h"

class TTavikTarget;

class TASyncMouse : public TTavikBaseClass {
public:
  // Target is not owned and must outlive the object.
  explicit TASyncMouse(TTavikTarget& Target);
  ~TASyncMouse() override;

  // Starts a move, or redirects the running one; Accuracy is at least 0.5.
  void Move(TPoint Dest, float Accuracy = 0.5f);
  TPoint Destination() const;
  // Takes effect from the next step of a running move.
  void SetDestination(TPoint Value);
  bool IsMoving();
  // Timeout < 0 waits without limit. False when the time ran out first.
  bool Wait(int32_t Timeout = -1);
  // Ends the move at its next step and waits until the worker is idle.
  void Stop();

private:
  void RunMove();

  TTavikTarget& FTarget;
  mutable std::mutex FDestinationLock;  // X and Y change together
  TPoint FDestination{0, 0};
  std::atomic<bool> FStop{false};
  std::atomic<float> FAccuracy{0.5f};
  std::unique_ptr<TIdleThread> FWorker;  // last: its thread reads the fields above
};
