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

bool NoltSleepUnlessWoken(std::chrono::milliseconds time) {
  TWakeUp& w = WakeUp();
  std::unique_lock guard(w.Lock);
  return !w.Raised.wait_for(guard, time, [&w] { return w.Woken.load(); });
}
