#include "host/stopsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/processes.h"
#include "core/threading.h"
#include "engine/foundation/nlfaultguard.h"

namespace {

std::atomic<int> FirstSignal{0};
// Set by the parent-death signal, also after a stop signal came first.
std::atomic<bool> ParentDied{false};
// The handlers' only way out: one byte to the watching thread per signal
// that counts.
int SignalPipe[2] = {-1, -1};

void TellWatcher() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

bool LeadsProcessGroup() { return ::getpgrp() == ::getpid(); }

// Kills process pid when it is in group. Through a descriptor of the process
// itself, so that an id used again meanwhile is never another's process; by
// its id after the same check where the kernel has no such descriptors.
void KillIfInGroup(pid_t pid, pid_t group) {
  if (ProcessGone(pid)) return;
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  TProcessStat stat;
  if (ReadProcessStat(pid, stat) && stat.Group == group) {
    if (process >= 0)
      ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
    else
      ::kill(pid, SIGKILL);
  }
  if (process >= 0) ::close(process);
}

// Every other process of this process's group is killed. System calls only,
// without allocating: a signal handler and a fatal fault's way out call it.
void KillRestOfGroup() {
  const pid_t self = ::getpid(), group = ::getpgrp();
  ForEachProcess([self, group](pid_t pid) {
    if (pid != self) KillIfInGroup(pid, group);
  });
}

// The IDE starts a script as a process group of its own, which also holds
// every program the script started: with no IDE left to end them, they end
// before the script does, on each of its ways out (its own end, a second
// stop signal, a fatal fault or signal). A process that does not lead its group
// leaves its starter's group alone.
void EndOrphanedGroup() {
  if (ParentDied.load() && LeadsProcessGroup()) KillRestOfGroup();
}

// The signals that end a process for a fault of its own beside those of
// memory, which the fault handler ends through its hook: abort (and with it
// std::terminate), an arithmetic fault, an invalid instruction, a trap, a
// refused system call, a limit reached, and the quit request of a terminal.
constexpr int FatalSignals[] = {SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGQUIT};
struct sigaction BeforeFatal[std::size(FatalSignals)];

// Ends the group, then the process as the signal would have without this
// handler (by its default, or by another's handler, a sanitizer's): raised
// again, it is held until this handler returns.
void OnFatalSignal(int signal) {
  EndOrphanedGroup();
  for (size_t at = 0; at < std::size(FatalSignals); ++at)
    if (FatalSignals[at] == signal) ::sigaction(signal, &BeforeFatal[at], nullptr);
  ::raise(signal);
}

void OnStopSignal(int signal);

bool IgnoredFromTheStart(int signal) {
  struct sigaction now = {};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// The first stop signal resets its handler as the kernel takes it
// (SA_RESETHAND), in one step with taking it off the pending ones: a
// signal taken by some thread whose handler has not run yet is seen so.
void SetStopHandler(int signal, int flags) {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | flags;
  ::sigaction(signal, &action, nullptr);
}

void OnStopSignal(int signal) {
  int none = 0;
  if (!FirstSignal.compare_exchange_strong(none, signal)) {
    EndOrphanedGroup();
    _exit(128 + signal);
  }
  // Back for a second signal, once the first is noted. One that comes in
  // the few instructions between ends the process by its default, at once
  // as well.
  SetStopHandler(signal, 0);
  TellWatcher();
}

// Whether the process has SIGINT or SIGTERM pending, not yet taken by any
// of its threads ("ShdPnd", the signals sent to the process as a whole).
bool StopSignalPending() {
  const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[8192];
  ssize_t n;
  do n = ::read(file, text, sizeof text - 1);
  while (n < 0 && errno == EINTR);
  ::close(file);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* line = std::strstr(text, "\nShdPnd:");
  if (line == nullptr) return false;
  const unsigned long long pending = std::strtoull(line + 8, nullptr, 16);
  return (pending & ((1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)))) != 0;
}

// A stop signal came, is pending, or was taken and its handler is on its
// way: a wait that saw its program end of the same signal must not return
// before the stop is asked for. In this order, so that a signal moving on
// meanwhile is seen at its next step.
bool StopSignalOnItsWay() {
  if (SignalPipe[1] < 0) return false;
  if (StopSignalPending()) return true;
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction now = {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) return true;
  }
  return FirstSignal.load() != 0;
}

// The kernel sends the parent-death signal again each time one of the
// dying parent's threads hands this process on: only the first counts. It
// is the stop when no stop signal came before it.
void OnParentDeath(int) {
  if (ParentDied.exchange(true)) return;
  int none = 0;
  FirstSignal.compare_exchange_strong(none, SIGHUP);
  TellWatcher();
}

// How long a script whose starter died may take to serve its stop. A stop
// only asks: a wait it cannot leave or a terminate procedure that never
// returns would keep it driving the desktop with no IDE to end it.
constexpr std::chrono::seconds ParentDeathGrace{4};

void EndProcessGroupAfterGrace() {
  RunInThread(
      [] {
        std::this_thread::sleep_for(ParentDeathGrace);
        EndOrphanedGroup();
        ::kill(::getpid(), SIGKILL);
      },
      true);
}

struct TWatchState {
  std::mutex Lock;
  std::function<void()> OnStop;
  bool Came = false;
  // The first stop signal has been handed on (to the watch, or noted for
  // the one made next).
  bool Served = false;
  std::condition_variable ServedNow;
};

// Made once and never freed: the watching thread may outlive every owner.
TWatchState& WatchState() {
  static TWatchState* const state = new TWatchState;
  return *state;
}

// Bounded: the watching thread only hands the stop on, but a busy machine
// may keep it from running for a while.
constexpr std::chrono::seconds ServeGrace{10};

void AwaitStopServed() {
  TWatchState& state = WatchState();
  std::unique_lock lock(state.Lock);
  state.ServedNow.wait_for(lock, ServeGrace, [&state] { return state.Served; });
}

}  // namespace

void InstallStopSignals() {
  // Without the pipe the signals keep their default: they end the process.
  if (::pipe2(SignalPipe, O_CLOEXEC) != 0) return;
  RunInThread(
      [] {
        bool stopAsked = false, graceArmed = false;
        while (!graceArmed) {
          char byte;
          const ssize_t n = ::read(SignalPipe[0], &byte, 1);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return;
          // Armed before the stop is asked for, which may itself not return.
          if (ParentDied.load()) {
            graceArmed = true;
            EndProcessGroupAfterGrace();
          }
          if (stopAsked) continue;
          stopAsked = true;
          TWatchState& state = WatchState();
          std::lock_guard guard(state.Lock);
          state.Came = true;
          if (state.OnStop) state.OnStop();
          state.Served = true;
          state.ServedNow.notify_all();
        }
      },
      true);
  // A SIGINT ignored from the start stays ignored, as shells keep it for a
  // job they run in the background: the terminal's Ctrl+C is not for it.
  if (!IgnoredFromTheStart(SIGINT)) SetStopHandler(SIGINT, SA_RESETHAND);
  SetStopHandler(SIGTERM, SA_RESETHAND);
  SetStopSignalQuery(&StopSignalOnItsWay, &AwaitStopServed);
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
  NoltSetFatalEndHook(EndOrphanedGroup);
  struct sigaction fatal = {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  // One ignored from the start (SIGQUIT, for a job in the background) ends
  // nothing and stays ignored.
  for (size_t at = 0; at < std::size(FatalSignals); ++at)
    if (!IgnoredFromTheStart(FatalSignals[at])) ::sigaction(FatalSignals[at], &fatal, &BeforeFatal[at]);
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
