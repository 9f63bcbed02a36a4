// Lets a test's windows work while it waits for them.
#pragma once

#include <QApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "core/threading.h"

// Runs Qt's events and the calls queued for the main thread until done()
// holds, at most TimeoutMs; false when the time ran out.
inline bool Pump(const std::function<bool()>& done, int TimeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
