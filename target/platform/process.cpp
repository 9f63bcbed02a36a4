#include "target/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "core/fs.h"
#include "core/processes.h"
#include "core/threading.h"
#include "engine/foundation/nlwakeup.h"
#include "target/platform/nativeinterface.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// How often a wait that a stop of the script must end looks at the stop.
constexpr int32_t StopPollMs = static_cast<int32_t>(NoltWakeUpPoll.count());
// How long a program a stopped wait ends may take over its own end before
// it is killed.
constexpr std::chrono::milliseconds EndGrace{2000};

// What the reaper learns about a child; shared with it, so that a child may
// outlive its process object.
struct TChildState {
  std::mutex Lock;
  std::condition_variable Ended;
  bool Exited = false;
  int32_t ExitCode = 0;
};

int32_t ExitCodeOf(int Status) {
  if (WIFEXITED(Status)) return WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
  return 0;
}

// Every child gets a thread that waits for its end and reaps it. The wait
// leaves the child a zombie until the reaper holds the state's lock, so a
// kill under that lock never reaches a recycled process id.
void StartReaper(pid_t Pid, std::shared_ptr<TChildState> State) {
  std::thread([Pid, State] {
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> guard(State->Lock);
    int status = 0;
    while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
    }
    State->ExitCode = ExitCodeOf(status);
    State->Exited = true;
    State->Ended.notify_all();
  }).detach();
}

void CloseFd(int& Fd) {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the whole program. Blocked on this thread for the write, a pending one
// consumed afterwards; EPIPE then ends the write like any other failure.
ssize_t WriteBlockingSigPipe(int Fd, const char* Bytes, size_t Count) {
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  size_t done = 0;
  bool broken = false;
  while (done < Count) {
    const ssize_t n = ::write(Fd, Bytes + done, Count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      broken = n < 0 && errno == EPIPE;
      break;
    }
  }
  if (broken && !sigismember(&old, SIGPIPE)) {
    const timespec zero{};
    sigtimedwait(&pipeOnly, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return static_cast<ssize_t>(done);
}

// What one look at /proc found of a process.
struct TSeen {
  pid_t Parent;
  pid_t Group;
  char State;
  unsigned long long StartTime;
};

using TProcessTable = std::unordered_map<pid_t, TSeen>;

TProcessTable LookAtProcesses() {
  TProcessTable table;
  ForEachProcess([&table](pid_t pid) {
    TProcessStat stat;
    if (ReadProcessStat(pid, stat)) table.emplace(pid, TSeen{stat.Parent, stat.Group, stat.State, stat.StartTime});
  });
  return table;
}

bool Ended(char State) { return State == 'Z' || State == 'X'; }

// A program and everything below it, each process known by its id and its
// start time, so that a signal never reaches another process that got one of
// their ids meanwhile. None is held open between two signals: a tree larger
// than the descriptors this process may open is reached whole.
class TProcessTree {
public:
  TProcessTree() = default;
  TProcessTree(pid_t Root, unsigned long long StartTime) { Add(Root, StartTime); }
  void Add(pid_t Root, unsigned long long StartTime) { FMembers.push_back({Root, StartTime, false}); }
  bool Empty() const { return FMembers.empty(); }

  // Asked to end (SIGTERM), given Grace, then what is left is killed and
  // given Grace again to be gone. Each signal goes to the tree frozen.
  void End(std::chrono::milliseconds Grace) {
    Grow();
    Freeze(TClock::now() + Grace);
    Signal(SIGTERM);
    // Stopped, only the default end of SIGTERM is taken at once; a program
    // that handles it must run to do so.
    Signal(SIGCONT);
    if (!WaitGone(Grace)) {
      Freeze(TClock::now() + Grace);
      Signal(SIGKILL);
      // Bounded: one in an uninterruptible wait (a dead network file
      // system) ends only when that wait does.
      WaitGone(Grace);
    }
  }

  // Adds what live members started that is not in the tree yet, found by
  // the parents' ids in one look at /proc; notes who has ended. False when
  // nothing was added.
  bool Grow() {
    const TProcessTable table = LookAtProcesses();
    std::unordered_map<pid_t, size_t> live;  // a member's id, its place
    for (size_t at = 0; at < FMembers.size(); ++at) {
      TMember& member = FMembers[at];
      if (member.Gone) continue;
      const auto seen = table.find(member.Pid);
      // An id now of a younger process: the member ended.
      member.Gone = seen == table.end() || seen->second.StartTime != member.StartTime || Ended(seen->second.State);
      if (!member.Gone) live.emplace(member.Pid, at);
    }
    bool added = false;
    for (const auto& [pid, seen] : table) {
      if (Ended(seen.State) || live.count(pid) != 0 || live.count(seen.Parent) == 0) continue;
      FMembers.push_back({pid, seen.StartTime, false});
      live.emplace(pid, FMembers.size() - 1);
      added = true;
    }
    return added;
  }

  void Signal(int Number) {
    for (TMember& member : FMembers)
      if (!member.Gone) Signal(member, Number);
  }

  // Stops every member and looks again until the stopped ones have started
  // nothing more: a process forks no more once it is stopped, and the one
  // fork it may have been in the middle of is found by the next look. Then
  // no member can end by itself, and what it started stays below it. A
  // member that does not stop (in an uninterruptible wait) is given up on
  // at GiveUp.
  void Freeze(TClock::time_point GiveUp) {
    size_t stopped = 0;  // members sent SIGSTOP
    do {
      for (; stopped < FMembers.size(); ++stopped)
        if (!FMembers[stopped].Gone) Signal(FMembers[stopped], SIGSTOP);
      while (!AllStopped() && TClock::now() < GiveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Grow() && TClock::now() < GiveUp);
  }

  // True when every member ended within Time; what they start meanwhile
  // joins the tree.
  bool WaitGone(std::chrono::milliseconds Time) {
    const auto deadline = TClock::now() + Time;
    for (;;) {
      Grow();
      if (std::all_of(FMembers.begin(), FMembers.end(), [](const TMember& member) { return member.Gone; }))
        return true;
      if (TClock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

private:
  struct TMember {
    pid_t Pid;
    unsigned long long StartTime;
    bool Gone;
  };
  std::vector<TMember> FMembers;

  // Through a descriptor of the process, opened for this one signal and
  // checked to be the member's: the id cannot go to another process while
  // it is held. Without a descriptor to spare (or without the kernel's
  // support) by the id, checked just before.
  static void Signal(TMember& Member, int Number) {
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, Member.Pid, 0));
    if (descriptor < 0 && errno == ESRCH) {
      Member.Gone = true;
      return;
    }
    if (Lives(Member)) {
      if (descriptor >= 0)
        ::syscall(SYS_pidfd_send_signal, descriptor, Number, nullptr, 0);
      else
        ::kill(Member.Pid, Number);
    }
    if (descriptor >= 0) ::close(descriptor);
  }

  // Looks at the member's process now; notes it gone when its id is free,
  // another process's, or its process has ended.
  static bool Lives(TMember& Member, TProcessStat* Stat = nullptr) {
    TProcessStat stat;
    if (!ReadProcessStat(Member.Pid, stat) || stat.StartTime != Member.StartTime || Ended(stat.State))
      Member.Gone = true;
    if (Stat != nullptr) *Stat = stat;
    return !Member.Gone;
  }

  bool AllStopped() {
    for (TMember& member : FMembers) {
      TProcessStat stat;
      if (!member.Gone && Lives(member, &stat) && stat.State != 'T' && stat.State != 't') return false;
    }
    return true;
  }
};

std::vector<char*> NullTerminated(TStringArray& Items) {
  std::vector<char*> pointers;
  for (std::string& item : Items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// One child started from an argument vector, with its pipes when piped.
class TChildProcess {
public:
  TChildProcess(const std::string& Executable, const TStringArray& Params, const std::string& Cwd,
                const TStringArray& Env, bool Piped, const TPipedStartOptions& Options = {});
  ~TChildProcess() {
    CloseFd(In);
    CloseFd(Out);
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Timeout in milliseconds, negative for none.
  bool Wait(int32_t Timeout) {
    std::unique_lock<std::mutex> lock(State->Lock);
    auto exited = [this] { return State->Exited; };
    if (Timeout < 0)
      State->Ended.wait(lock, exited);
    else
      State->Ended.wait_for(lock, std::chrono::milliseconds(Timeout), exited);
    return State->Exited;
  }

  // False when the child had already ended.
  bool Signal(int Number) {
    std::lock_guard<std::mutex> guard(State->Lock);
    if (State->Exited) return false;
    ::kill(Pid, Number);
    return true;
  }

  bool Kill(int32_t ExitCode) {
    if (!Signal(SIGKILL)) return false;
    Wait(-1);
    std::lock_guard<std::mutex> guard(State->Lock);
    State->ExitCode = ExitCode;
    return true;
  }

  // As Ctrl+C in a terminal ends what runs there: the child and what it
  // started are asked to end and get Grace to do so, then what is left of
  // them is killed and given Grace again to be gone. Each signal goes to the
  // tree frozen, so that nothing it starts meanwhile is missed: a process
  // whose parent ended is no longer found below it. The child's exit status
  // is kept.
  void End(std::chrono::milliseconds Grace) {
    TProcessStat stat;
    {
      std::lock_guard<std::mutex> guard(State->Lock);
      if (State->Exited) return;
      // Not yet reaped: the id is still the child's.
      if (!ReadProcessStat(Pid, stat)) stat.StartTime = 0;
    }
    if (stat.StartTime == 0) {
      // Without /proc only the child itself can be reached.
      if (Signal(SIGTERM) && !Wait(static_cast<int32_t>(Grace.count()))) Signal(SIGKILL);
      Wait(-1);
      return;
    }
    TProcessTree(Pid, stat.StartTime).End(Grace);
    Wait(-1);
  }

  // After a stop signal to the whole group (a terminal's Ctrl+C) ended the
  // child of itself: what survived the signal below it (a shell's
  // background jobs ignore SIGINT) lost its parent with it and is no longer
  // found below it. Those are the processes of this process's group started
  // since the child whose parent is outside the group; they and what they
  // started are ended as the child's tree would have been.
  void EndWhatOutlivedIt(std::chrono::milliseconds Grace) {
    if (StartTime == 0) return;
    const pid_t self = ::getpid(), group = ::getpgrp();
    const TProcessTable table = LookAtProcesses();
    TProcessTree orphans;
    for (const auto& [pid, seen] : table) {
      if (pid == self || seen.Group != group || seen.StartTime < StartTime || Ended(seen.State)) continue;
      const auto parent = table.find(seen.Parent);
      if (parent == table.end() || parent->second.Group != group) orphans.Add(pid, seen.StartTime);
    }
    if (!orphans.Empty()) orphans.End(Grace);
  }

  int32_t ExitCode() {
    std::lock_guard<std::mutex> guard(State->Lock);
    return State->Exited ? State->ExitCode : 0;
  }

  pid_t Pid = 0;
  unsigned long long StartTime = 0;  // 0 without /proc
  int In = -1;   // the child's standard input, written here
  int Out = -1;  // its standard output and error, read here
  std::shared_ptr<TChildState> State = std::make_shared<TChildState>();
};

TChildProcess::TChildProcess(const std::string& Executable, const TStringArray& Params, const std::string& Cwd,
                             const TStringArray& Env, bool Piped, const TPipedStartOptions& Options) {
  TStringArray args{Executable};
  args.insert(args.end(), Params.begin(), Params.end());
  TStringArray env = Env;
  std::vector<char*> argv = NullTerminated(args);
  std::vector<char*> envp = NullTerminated(env);

  // Close-on-exec, so that no other child started meanwhile inherits them;
  // the child's own copies lose the flag through dup2.
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
  if (Piped && (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0)) {
    const int error = errno;
    for (int* fd : {&inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1]}) CloseFd(*fd);
    RaiseTavikException("Failed to execute \"%s\": %s", Executable, std::strerror(error));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (Piped) {
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
  } else {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // A descriptor duplicated onto itself loses close-on-exec in the child only.
  for (int fd : Options.InheritDescriptors) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  if (!Cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, Cwd.c_str());
  // The child starts with no signal blocked and SIGPIPE at its default,
  // whatever the starting thread had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (Options.OwnProcessGroup) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  const int error = posix_spawnp(&Pid, Executable.c_str(), &actions, &attributes, argv.data(),
                                 Env.empty() ? environ : envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(inPipe[0]);
  CloseFd(outPipe[1]);
  In = inPipe[1];
  Out = outPipe[0];
  if (error != 0) {
    CloseFd(In);
    CloseFd(Out);
    // A working folder that is not there fails the same way as a missing
    // program; the user must be told which of the two it was.
    struct stat folder;
    if (!Cwd.empty() && (::stat(Cwd.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
      RaiseTavikException("Failed to execute \"%s\": the working folder \"%s\" does not exist", Executable, Cwd);
    RaiseTavikException("Failed to execute \"%s\": %s", Executable, std::strerror(error));
  }
  // Not reaped before the reaper runs: the id is the child's.
  TProcessStat stat;
  if (ReadProcessStat(Pid, stat)) StartTime = stat.StartTime;
  StartReaper(Pid, State);
}

bool IsProcessRunning(TProcessID PID) { return NativeInterface().IsProcessRunning(PID); }
bool IsProcess64Bit(TProcessID PID) { return NativeInterface().IsProcess64Bit(PID); }
std::string GetProcessPath(TProcessID PID) { return NativeInterface().GetProcessPath(PID); }
int64_t GetProcessMemUsage(TProcessID PID) { return NativeInterface().GetProcessMemUsage(PID); }
TDateTime GetProcessStartTime(TProcessID PID) { return NativeInterface().GetProcessStartTime(PID); }
uint64_t GetProcessAge(TProcessID PID) {
  return static_cast<uint64_t>(DateTimeBetween(Now(), GetProcessStartTime(PID), EDateTimeUnit::MILLISECONDS));
}
void TerminateProcess(TProcessID PID) { NativeInterface().TerminateProcess(PID); }

TRunningProcess::TRunningProcess(std::unique_ptr<TChildProcess> Process)
    : FProcess(std::move(Process)), FPID(FProcess->Pid) {}

TRunningProcess::~TRunningProcess() = default;

bool TRunningProcess::Running() { return !FProcess->Wait(0); }
int32_t TRunningProcess::ExitCode() { return FProcess->ExitCode(); }
bool TRunningProcess::WaitOnExit() { return FProcess->Wait(-1); }
bool TRunningProcess::WaitOnExit(int32_t Timeout) { return FProcess->Wait(std::max(Timeout, 0)); }
bool TRunningProcess::Terminate(int32_t AExitCode) { return FProcess->Kill(AExitCode); }

TProcessExitCode TRunningProcess::Finish() { return FinishAfter(StopSignalCame()); }

TProcessExitCode TRunningProcess::Finish(std::string& Output) {
  const bool signalledBefore = StopSignalCame();
  Output = ReadUntilExit(0);
  return FinishAfter(signalledBefore);
}

TProcessExitCode TRunningProcess::FinishAfter(bool SignalledBefore) {
  bool ended = false;
  while (!WaitOnExit(StopPollMs)) {
    if (ScriptStopRequested()) {
      FProcess->End(EndGrace);
      ended = true;
      break;
    }
  }
  // A stop signal sent to the whole group (a terminal's Ctrl+C) may have
  // ended the child before this process took it: by the time the child's
  // end is seen the signal is at least pending here, and the stop it asks
  // for is served before the caller goes on with that exit code.
  if (!SignalledBefore && StopSignalCame()) {
    AwaitStopSignalServed();
    if (!ended) FProcess->EndWhatOutlivedIt(EndGrace);
  }
  return ExitCode();
}

int32_t TRunningProcess::ReadBytesAvailable() {
  int available = 0;
  if (FProcess->Out >= 0 && ioctl(FProcess->Out, FIONREAD, &available) != 0) available = 0;
  return static_cast<int32_t>(std::min<size_t>(FPending.size() + static_cast<size_t>(available), INT32_MAX));
}

int32_t TRunningProcess::Read(void* Buf, int32_t Count) {
  if (Count < 1) return 0;
  if (!FPending.empty()) {
    const size_t n = std::min(FPending.size(), static_cast<size_t>(Count));
    std::memcpy(Buf, FPending.data(), n);
    FPending.erase(0, n);
    return static_cast<int32_t>(n);
  }
  if (FProcess->Out < 0) return 0;
  ssize_t n;
  do n = ::read(FProcess->Out, Buf, static_cast<size_t>(Count));
  while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

std::string TRunningProcess::ReadString() {
  std::string text;
  for (;;) {
    const int32_t available = ReadBytesAvailable();
    if (available <= 0) break;
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(available));
    const int32_t n = Read(text.data() + at, available);
    text.resize(at + static_cast<size_t>(n));
    if (n == 0) break;
  }
  return text;
}

bool TRunningProcess::WaitForOutput(int32_t Timeout) {
  if (FProcess->Out < 0) return false;
  pollfd fd{FProcess->Out, POLLIN, 0};
  int n;
  do n = ::poll(&fd, 1, Timeout);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return n == 0;
  return (fd.revents & POLLIN) != 0;
}

std::string TRunningProcess::ReadStringUntil(const std::string& Seq, int32_t Timeout) {
  if (Seq.empty()) RaiseTavikException("Seq is empty");
  const auto start = TClock::now();
  std::string text;
  size_t searched = 0;  // text before this cannot start an occurrence
  for (;;) {
    text += ReadString();
    const size_t at = text.find(Seq, searched);
    if (at != std::string::npos) {
      FPending = text.substr(at + Seq.size()) + FPending;
      text.resize(at + Seq.size());
      return text;
    }
    searched = text.size() >= Seq.size() ? text.size() - Seq.size() + 1 : 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    if (elapsed >= Timeout) break;
    // Woken by output at once; at the end of the output nothing more can come.
    if (!WaitForOutput(static_cast<int32_t>(std::min<int64_t>(50, Timeout - elapsed)))) break;
  }
  return text;
}

int32_t TRunningProcess::Write(const void* Buf, int32_t Count) {
  if (Count < 1 || FProcess->In < 0) return 0;
  return static_cast<int32_t>(
      WriteBlockingSigPipe(FProcess->In, static_cast<const char*>(Buf), static_cast<size_t>(Count)));
}

int32_t TRunningProcess::WriteString(const std::string& Str) {
  return Write(Str.data(), static_cast<int32_t>(std::min<size_t>(Str.size(), INT32_MAX)));
}

std::string TRunningProcess::ReadUntilExit(int32_t Timeout) {
  const auto deadline = TClock::now() + std::chrono::milliseconds(Timeout);
  auto remaining = [&] {
    return static_cast<int32_t>(
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count()));
  };
  std::string output;
  // Output is read while it comes, so a child with more to say than a pipe
  // holds is never left waiting for its reader. A stop of the calling code
  // ends the wait too, the child running on.
  while (!WaitOnExit(0) && !ScriptStopRequested()) {
    if (Timeout > 0 && remaining() == 0) break;
    const int32_t wait = Timeout > 0 ? std::min(remaining(), StopPollMs) : StopPollMs;
    // Once the output has ended only the end of the child is left to wait for.
    if (!WaitForOutput(wait)) WaitOnExit(wait);
    output += ReadString();
  }
  return output + ReadString();
}

std::unique_ptr<TRunningProcess> StartProcess(const std::string& Executable, const TStringArray& Params,
                                              const std::string& Cwd, const TStringArray& Env) {
  return std::make_unique<TRunningProcess>(std::make_unique<TChildProcess>(Executable, Params, Cwd, Env, false));
}

std::unique_ptr<TRunningProcessPiped> StartProcessPiped(const std::string& Executable, const TStringArray& Params,
                                                        const std::string& Cwd, const TStringArray& Env,
                                                        const TPipedStartOptions& Options) {
  return std::make_unique<TRunningProcessPiped>(
      std::make_unique<TChildProcess>(Executable, Params, Cwd, Env, true, Options));
}

TProcessExitCode RunProcess(const std::string& Executable, const TStringArray& Params) {
  return StartProcess(Executable, Params)->Finish();
}

TProcessExitCode RunProcess(const std::string& Executable, const TStringArray& Params, std::string& Output) {
  return StartProcessPiped(Executable, Params)->Finish(Output);
}

TProcessOutcome RunProcessWithTimeout(const std::string& Executable, const TStringArray& Params, int32_t Timeout,
                                      std::string& Output) {
  auto process = StartProcessPiped(Executable, Params);
  Output = process->ReadUntilExit(Timeout);
  if (process->Running()) {
    process->Terminate(255);
    return {true, process->ExitCode()};
  }
  return {false, process->ExitCode()};
}

bool RunProcessTimeout(const std::string& Executable, const TStringArray& Params, int32_t Timeout,
                       std::string& Output) {
  return RunProcessWithTimeout(Executable, Params, Timeout, Output).Succeeded();
}

std::string& TavikExecutable() {
  static std::string path = [] {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }();
  return path;
}

namespace {

std::string TavikFolder() { return TTavikPath::PathExtractDir(TavikExecutable()); }

TStringArray ScriptArguments(TStringArray Params, const std::string& Script) {
  Params.push_back("--run");
  Params.push_back(Script);
  return Params;
}

// name=value entries become --name=value; empty entries pass unchanged. A
// name that begins with "-" is refused: it would reach the child as one of
// the program's own options (--dumpcompiler=... overwrites the child script).
TStringArray OptionParams(const TStringArray& Params) {
  TStringArray options;
  for (std::string param : Params) {
    if (!param.empty()) {
      int parts = 0;
      for (size_t start = 0; start <= param.size();) {
        size_t end = param.find('=', start);
        if (end == std::string::npos) end = param.size();
        if (end > start) ++parts;
        start = end + 1;
      }
      if (parts != 2 || param[0] == '-')
        throw std::runtime_error("RunScript: Invalid parameter \"" + param + "\". Expected \"name=value\"");
      param.insert(0, "--");
    }
    options.push_back(std::move(param));
  }
  return options;
}

}  // namespace

bool RunTavikScript(const std::string& Script, const TStringArray& Params) {
  return StartProcess(TavikExecutable(), ScriptArguments(OptionParams(Params), Script), TavikFolder())->Finish() == 0;
}

bool RunTavikScript(const std::string& Script, const TStringArray& Params, std::string& Output) {
  return StartProcessPiped(TavikExecutable(), ScriptArguments(OptionParams(Params), Script), TavikFolder())
             ->Finish(Output) == 0;
}

std::unique_ptr<TRunningProcess> StartTavikScript(const std::string& Script, const TStringArray& Params) {
  return StartProcess(TavikExecutable(), ScriptArguments(Params, Script), TavikFolder());
}

std::unique_ptr<TRunningProcessPiped> StartTavikScriptPiped(const std::string& Script, const TStringArray& Params) {
  return StartProcessPiped(TavikExecutable(), ScriptArguments(Params, Script), TavikFolder());
}
