#include "target/asyncmouse.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/base.h"
#include "target/mousemove.h"
#include "target/target.h"

namespace {

constexpr int WAIT_SLICE_MS = 15;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TASyncMouse::TASyncMouse(TTavikTarget& Target)
    : FTarget(Target), FWorker(std::make_unique<TIdleThread>([this] { RunMove(); })) {}

// A running move ends at its next step instead of running to its end.
TASyncMouse::~TASyncMouse() {
  FStop = true;
  FWorker.reset();
}

void TASyncMouse::Move(TPoint Dest, float Accuracy) {
  FStop = false;
  SetDestination(Dest);
  FAccuracy = Accuracy < 0.5f ? 0.5f : Accuracy;
  FWorker->Run();
}

TPoint TASyncMouse::Destination() const {
  std::lock_guard guard(FDestinationLock);
  return FDestination;
}

void TASyncMouse::SetDestination(TPoint Value) {
  std::lock_guard guard(FDestinationLock);
  FDestination = Value;
}

bool TASyncMouse::IsMoving() { return !FWorker->IsIdle(); }

bool TASyncMouse::Wait(int32_t Timeout) {
  if (Timeout < 0) {
    while (!FWorker->IsIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_SLICE_MS));
    return true;
  }
  // Idle is checked before the clock, so Wait(0) answers whether the move
  // has already ended.
  const int64_t end = NowMs() + Timeout;
  while (true) {
    if (FWorker->IsIdle()) return true;
    if (NowMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_SLICE_MS));
  }
}

void TASyncMouse::Stop() {
  FStop = true;
  Wait(-1);
}

void TASyncMouse::RunMove() {
  auto step = [this](double& x, double& y, double& destX, double& destY, bool& stop) {
    const TPoint dest = Destination();
    destX = dest.X;
    destY = dest.Y;
    if (std::hypot(x - destX, y - destY) <= FAccuracy) FStop = true;
    stop = FStop;
  };
  // A failed move ends only itself: the worker goes idle and takes the next.
  try {
    HumanMouseMove(FTarget, Destination(), step);
  } catch (const std::exception& e) {
    OutputLine("TASyncMouse.Move: %s", e.what());
  }
}
