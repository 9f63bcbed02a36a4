#include "host/stopsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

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

// The kernel sends the parent-death signal again each time one of the
// dying parent's threads hands this process on: only the first counts.
void OnParentDeath(int) {
  int none = 0;
  if (!FirstSignal.compare_exchange_strong(none, SIGHUP)) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

// How long a script whose starter died may take to serve its stop. A stop
// only asks: a wait it cannot leave or a terminate procedure that never
// returns would keep it driving the desktop with no IDE to end it.
constexpr std::chrono::seconds ParentDeathGrace{4};

bool LeadsProcessGroup() { return ::getpgrp() == ::getpid(); }

// The IDE starts a script as a process group of its own, which also holds
// every program the script started: with no IDE left to end them, they end
// with the script. A process that does not lead its group takes only
// itself, never its starter's group.
void EndProcessGroupAfterGrace() {
  RunInThread(
      [] {
        std::this_thread::sleep_for(ParentDeathGrace);
        ::kill(LeadsProcessGroup() ? 0 : ::getpid(), SIGKILL);
      },
      true);
}

// At the process's end, also one within the grace.
void EndOrphanedGroup() {
  if (FirstSignal.load() == SIGHUP && LeadsProcessGroup()) ::kill(0, SIGKILL);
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
        // Armed before the stop is asked for, which may itself not return.
        if (FirstSignal.load() == SIGHUP) EndProcessGroupAfterGrace();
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

void StopWhenParentDies() {
  if (SignalPipe[1] < 0) return;
  struct sigaction action = {};
  action.sa_handler = OnParentDeath;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &action, nullptr);
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGHUP);
  std::atexit(EndOrphanedGroup);
  // A parent that died before the request above sends nothing.
  if (::getppid() != parent) ::raise(SIGHUP);
  // Programs it starts get the signal's default back.
  ::signal(SIGPIPE, SIG_IGN);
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
