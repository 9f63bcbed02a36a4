#include "engine/foundation/nlwakeup.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

struct TWakeUp {
  std::mutex Lock;
  std::condition_variable Raised;
  std::atomic<bool> Woken{false};
};

// Made on first use and never freed: waits on threads that outlive the
// program's clean-up may still look at it.
TWakeUp& WakeUp() {
  static TWakeUp* const wakeUp = new TWakeUp;
  return *wakeUp;
}

}  // namespace

void NoltWakeWaits() {
  TWakeUp& w = WakeUp();
  {
    std::lock_guard guard(w.Lock);
    w.Woken = true;
  }
  w.Raised.notify_all();
}

void NoltClearWakeUp() {
  TWakeUp& w = WakeUp();
  std::lock_guard guard(w.Lock);
  w.Woken = false;
}

bool NoltWaitsWoken() { return WakeUp().Woken.load(); }

namespace {
std::atomic<bool (*)()> WakeUpFilter{nullptr};
}  // namespace

void NoltSetWakeUpFilter(bool (*MeansCaller)()) { WakeUpFilter = MeansCaller; }

bool NoltSleepUnlessWoken(std::chrono::milliseconds time) {
  TWakeUp& w = WakeUp();
  bool (*const meansCaller)() = WakeUpFilter.load();
  std::unique_lock guard(w.Lock);
  // A signal meant for others leaves this wait asleep; the one that stops
  // this thread raises the signal again, and wakes it then.
  return !w.Raised.wait_for(guard, time,
                            [&w, meansCaller] { return w.Woken.load() && (meansCaller == nullptr || meansCaller()); });
}
