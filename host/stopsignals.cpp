#include "host/stopsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/threading.h"

namespace {

std::atomic<int> FirstSignal{0};
// The handler's only way out: one byte to the watching thread.
int SignalPipe[2] = {-1, -1};

void OnStopSignal(int signal) {
  int none = 0;
  if (!FirstSignal.compare_exchange_strong(none, signal)) _exit(128 + signal);
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

struct TWatchState {
  std::mutex Lock;
  std::function<void()> OnStop;
  bool Came = false;
};

// Made once and never freed: the watching thread may outlive every owner.
TWatchState& WatchState() {
  static TWatchState* const state = new TWatchState;
  return *state;
}

}  // namespace

void InstallStopSignals() {
  // Without the pipe the signals keep their default: they end the process.
  if (::pipe2(SignalPipe, O_CLOEXEC) != 0) return;
  RunInThread(
      [] {
        char byte;
        while (::read(SignalPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        TWatchState& state = WatchState();
        std::lock_guard guard(state.Lock);
        state.Came = true;
        if (state.OnStop) state.OnStop();
      },
      true);
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignalNumber() { return FirstSignal.load(); }

TStopSignalWatch::TStopSignalWatch(std::function<void()> onStop) {
  TWatchState& state = WatchState();
  std::lock_guard guard(state.Lock);
  state.OnStop = std::move(onStop);
  if (state.Came) state.OnStop();
}

TStopSignalWatch::~TStopSignalWatch() {
  TWatchState& state = WatchState();
  std::lock_guard guard(state.Lock);
  state.OnStop = nullptr;
}
