#include "target/platform/processkeeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/processes.h"

// Everything the keeper does after the fork is a system call on memory of
// its own: the script process has many threads, and a lock one of them held
// at the fork (the allocator's, a stream's) stays held in the keeper.

namespace {

bool WriteAll(int Fd, const void* Bytes, size_t Count) {
  const char* at = static_cast<const char*>(Bytes);
  while (Count > 0) {
    const ssize_t n = ::write(Fd, at, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    Count -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int Fd, void* Bytes, size_t Count) {
  char* at = static_cast<char*>(Bytes);
  while (Count > 0) {
    const ssize_t n = ::read(Fd, at, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    Count -= static_cast<size_t>(n);
  }
  return true;
}

int64_t NowMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What a look at /proc found of one process, by its id.
struct TEntry {
  uint32_t Look;  // the look that found it; older ones are stale
  pid_t Parent;
  unsigned long long StartTime;
  char State;
  bool Member;  // below the keeper
  // The process, by its start time, that was asked to end, that was
  // killed, that may not be signalled (0: none).
  unsigned long long Asked, Killed, Refused;
};

// The keeper's view of the program's tree. Its tables are indexed by the
// process id and mapped only when a stop needs them; pages nobody touches
// cost nothing.
class TTree {
public:
  bool Map() {
    FLimit = PidLimit();
    void* entries = ::mmap(nullptr, sizeof(TEntry) * FLimit, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* seen = ::mmap(nullptr, sizeof(pid_t) * FLimit, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (entries == MAP_FAILED || seen == MAP_FAILED) return false;
    FEntries = static_cast<TEntry*>(entries);
    FSeen = static_cast<pid_t*>(seen);
    return true;
  }

  // One look at /proc: which processes are below the keeper now. The
  // members are marked from the keeper down until no more are found, so a
  // tree of any depth is found whole in one look.
  void Look() {
    ++FLook;
    FCount = 0;
    ForEachProcess([this](pid_t pid) {
      TProcessStat stat;
      if (static_cast<size_t>(pid) >= FLimit || !ReadProcessStat(pid, stat)) return;
      TEntry& entry = FEntries[pid];
      entry.Look = FLook;
      entry.Parent = stat.Parent;
      entry.StartTime = stat.StartTime;
      entry.State = stat.State;
      entry.Member = false;
      FSeen[FCount++] = pid;
    });
    const pid_t keeper = ::getpid();
    for (bool more = true; more;) {
      more = false;
      for (size_t at = 0; at < FCount; ++at) {
        TEntry& entry = FEntries[FSeen[at]];
        if (entry.Member) continue;
        const pid_t parent = entry.Parent;
        if (parent == keeper ||
            (parent > 0 && static_cast<size_t>(parent) < FLimit && FEntries[parent].Look == FLook &&
             FEntries[parent].Member))
          entry.Member = more = true;
      }
    }
  }

  // Sends Number to every live member that has not had it yet (Asked for
  // SIGTERM, Killed for SIGKILL) and gives how many live members may still
  // be waited for: those that refuse signals are not.
  size_t SignalMembers(int Number) {
    size_t waitFor = 0;
    for (size_t at = 0; at < FCount; ++at) {
      const pid_t pid = FSeen[at];
      TEntry& entry = FEntries[pid];
      if (!entry.Member || entry.State == 'Z' || entry.State == 'X' || entry.Refused == entry.StartTime) continue;
      unsigned long long& sent = Number == SIGKILL ? entry.Killed : entry.Asked;
      if (sent != entry.StartTime) {
        sent = entry.StartTime;
        if (!Send(pid, entry.StartTime, Number)) {
          entry.Refused = entry.StartTime;
          continue;
        }
        // One that is stopped takes a handled SIGTERM only once it runs.
        if (Number == SIGTERM) Send(pid, entry.StartTime, SIGCONT);
      }
      ++waitFor;
    }
    return waitFor;
  }

private:
  static size_t PidLimit() {
    const int file = ::open("/proc/sys/kernel/pid_max", O_RDONLY | O_CLOEXEC);
    size_t limit = 0;
    if (file >= 0) {
      char text[32];
      const ssize_t n = ::read(file, text, sizeof text);
      for (ssize_t at = 0; at < n && text[at] >= '0' && text[at] <= '9'; ++at) limit = limit * 10 + (text[at] - '0');
      ::close(file);
    }
    // The kernel's own bound for any pid_max.
    return limit > 0 && limit <= (1u << 22) ? limit + 1 : (1u << 22) + 1;
  }

  // Through a descriptor of the process, opened and checked to be the one
  // seen, so that an id used again meanwhile is never another's process;
  // by its id, after the same check, where the kernel has no descriptors.
  // False when it may not be signalled.
  static bool Send(pid_t Pid, unsigned long long StartTime, int Number) {
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
    TProcessStat stat;
    if (!ReadProcessStat(Pid, stat) || stat.StartTime != StartTime) {
      if (process >= 0) ::close(process);
      return true;
    }
    const long sent = process >= 0 ? ::syscall(SYS_pidfd_send_signal, process, Number, nullptr, 0)
                                   : ::kill(Pid, Number);
    const bool refused = sent != 0 && errno == EPERM;
    if (process >= 0) ::close(process);
    return !refused;
  }

  TEntry* FEntries = nullptr;
  pid_t* FSeen = nullptr;
  size_t FLimit = 0, FCount = 0;
  uint32_t FLook = 0;
};

class TKeeper {
public:
  TKeeper(int Control, int Report, pid_t Program, std::chrono::milliseconds Grace)
      : FControl(Control), FReport(Report), FProgram(Program), FGraceMs(Grace.count()) {}

  [[noreturn]] void Run() {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    FChildEnded = ::signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
    bool released = false;
    for (;;) {
      Reap();
      if (released && FProgramEnded) ::_exit(0);
      pollfd ready[2] = {{FControl, POLLIN, 0}, {FChildEnded, POLLIN, 0}};
      if (::poll(ready, FChildEnded >= 0 ? 2 : 1, FChildEnded >= 0 ? -1 : 20) < 0 && errno != EINTR) End();
      if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char word = 0;
      ssize_t n;
      do n = ::read(FControl, &word, 1);
      while (n < 0 && errno == EINTR);
      // The script process is gone without a word: an end, as a stop is.
      if (n == 1 && word == KeeperRelease)
        released = true;
      else
        End();
    }
  }

private:
  // Reaps what has ended below the keeper; the program's end is reported.
  void Reap() {
    if (FChildEnded >= 0) {
      signalfd_siginfo info;
      while (::read(FChildEnded, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
    }
    int status = 0;
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;)
      if (pid == FProgram) ReportEnd(ExitCodeOf(status));
  }

  void ReportEnd(int32_t Code) {
    if (FProgramEnded) return;
    FProgramEnded = true;
    WriteAll(FReport, &Code, sizeof Code);
  }

  // Waits up to Ms for a child's end, without spinning.
  void Pause(int Ms) {
    pollfd ready{FChildEnded, POLLIN, 0};
    ::poll(&ready, FChildEnded >= 0 ? 1 : 0, Ms);
    Reap();
  }

  // Asks every member to end, again for each one that appears, until none
  // is left or the grace is over; then kills what is left, again for each
  // one that appears, until none is left or a second grace is over (one in
  // an uninterruptible wait ends only when that wait does). A killed
  // process forks no more, so the kills reach a tree however it grows.
  [[noreturn]] void End() {
    // Out of the script's group from now on, so that a kill of the whole
    // group (the IDE's second Stop) no longer reaches the keeper.
    ::setpgid(0, 0);
    TTree tree;
    if (tree.Map()) {
      for (const int number : {SIGTERM, SIGKILL}) {
        const int64_t giveUp = NowMs() + FGraceMs;
        // Soon at first, where most members end at once; then seldom, so
        // that one that takes its time costs next to nothing.
        for (int pause = 2;; pause = pause < 64 ? pause * 2 : pause) {
          Reap();
          tree.Look();
          if (tree.SignalMembers(number) == 0 || NowMs() >= giveUp) break;
          Pause(pause);
        }
      }
    }
    ReportEnd(128 + SIGKILL);
    ::_exit(0);
  }

  int FControl, FReport;
  pid_t FProgram;
  int64_t FGraceMs;
  int FChildEnded = -1;
  bool FProgramEnded = false;
};

// Every descriptor but the keeper's two is closed; 0, 1 and 2 read and
// write nothing, so that the keeper holds no terminal, pipe or channel of
// the script process open.
void KeepOnly(int First, int Second) {
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; ++fd)
    if (fd != First && fd != Second) ::dup2(nothing >= 0 ? nothing : fd, fd);
  const int low = First < Second ? First : Second, high = First < Second ? Second : First;
  auto closeFrom = [](int from, int to) {
    if (from > to) return;
    if (::syscall(SYS_close_range, from, to, 0) != 0)
      for (int fd = from; fd <= to && fd < 65536; ++fd) ::close(fd);
  };
  closeFrom(3, low - 1);
  closeFrom(low + 1 > 3 ? low + 1 : 3, high - 1);
  closeFrom(high + 1 > 3 ? high + 1 : 3, INT_MAX);
}

// In the program's process, forked from the keeper: set up as the
// script process's own start would be, then the program. On failure the
// errno goes to Failed.
[[noreturn]] void ExecProgram(const TKeptStart& Start, int Failed) {
  for (int fd = 0; fd < 3; ++fd)
    if (Start.Onto[fd] >= 0) ::dup2(Start.Onto[fd], fd);
  int error = 0;
  if (Start.Cwd != nullptr && ::chdir(Start.Cwd) != 0) error = errno;
  if (error == 0) {
    // The script process's handlers go back to their defaults before any
    // signal is let in: a handler run here would speak for the script
    // process (a stop signal's handler writes to its watching thread).
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
      struct sigaction now;
      if (::sigaction(number, nullptr, &now) == 0 && now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL)
        ::sigaction(number, &byDefault, nullptr);
    }
    ::sigaction(SIGPIPE, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvpe(Start.File, Start.Argv, Start.Envp);
    error = errno;
  }
  WriteAll(Failed, &error, sizeof error);
  ::_exit(127);
}

// In the keeper, forked from the script process with every signal blocked.
[[noreturn]] void Keep(const TKeptStart& Start, int Control, int Report) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Told apart from the script process in a list of processes.
  ::prctl(PR_SET_NAME, "tavik-keeper");
  // Its children are its own to reap, whatever the script process did
  // with SIGCHLD.
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &byDefault, nullptr);
  int failed[2];
  int32_t started[2] = {0, 0};  // the program's id, the errno of its start
  if (::pipe2(failed, O_CLOEXEC) != 0) {
    started[1] = errno;
    WriteAll(Report, started, sizeof started);
    ::_exit(0);
  }
  const pid_t program = ::fork();
  if (program == 0) ExecProgram(Start, failed[1]);
  ::close(failed[1]);
  started[0] = program;
  if (program < 0)
    started[1] = errno;
  else if (!ReadAll(failed[0], &started[1], sizeof started[1]))
    started[1] = 0;
  ::close(failed[0]);
  WriteAll(Report, started, sizeof started);
  if (started[1] != 0) {
    if (program > 0) ::waitpid(program, nullptr, 0);
    ::_exit(0);
  }
  KeepOnly(Control, Report);
  TKeeper(Control, Report, program, Start.Grace).Run();
}

}  // namespace

int32_t ExitCodeOf(int Status) {
  if (WIFEXITED(Status)) return WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
  return 0;
}

int StartKeptProgram(const TKeptStart& Start, TKeptProgram& Kept) {
  int control[2], report[2];
  if (::pipe2(control, O_CLOEXEC) != 0) return errno;
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(control[0]);
    ::close(control[1]);
    return error;
  }
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t keeper = ::fork();
  if (keeper == 0) {
    ::close(control[1]);
    ::close(report[0]);
    Keep(Start, control[0], report[1]);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(control[0]);
  ::close(report[1]);
  int32_t started[2] = {-1, forkError};
  if (keeper > 0 && !ReadAll(report[0], started, sizeof started)) started[1] = ECHILD;
  if (keeper < 0 || started[1] != 0) {
    if (keeper > 0) {
      while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    ::close(control[1]);
    ::close(report[0]);
    return started[1];
  }
  Kept = {keeper, started[0], control[1], report[0]};
  return 0;
}
