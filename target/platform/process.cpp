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

#include "core/fs.h"
#include "core/processes.h"
#include "core/threading.h"
#include "engine/foundation/nlwakeup.h"
#include "target/platform/nativeinterface.h"
#include "target/platform/processkeeper.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// How often a wait that a stop of the script must end looks at the stop.
constexpr int32_t StopPollMs = static_cast<int32_t>(NoltWakeUpPoll.count());
// How long a program a stopped wait ends may take over its own end before
// it is killed.
constexpr std::chrono::milliseconds EndGrace{2000};

// Whether this process was started with a standard output. Asked before
// anything runs: a descriptor opened later may take the free number 1.
const bool StartedWithOutput = ::fcntl(1, F_GETFD) >= 0;

// What the reaper learns about a child; shared with it, so that a child may
// outlive its process object.
struct TChildState {
  std::mutex Lock;
  std::condition_variable Ended;
  bool Exited = false;
  int32_t ExitCode = 0;
  // A kept program's keeper has ended and is reaped.
  bool KeeperGone = false;
};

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

// A kept program's reaper is its keeper: this thread hears the program's
// end from it, then reaps the keeper once it has done what it was told.
void StartKeptReaper(pid_t Keeper, int Report, std::shared_ptr<TChildState> State) {
  std::thread([Keeper, Report, State] {
    // A keeper gone without a word was killed, and the program with it.
    int32_t code = 128 + SIGKILL;
    int32_t told = 0;
    size_t got = 0;
    for (ssize_t n; got < sizeof told; got += static_cast<size_t>(n)) {
      n = ::read(Report, reinterpret_cast<char*>(&told) + got, sizeof told - got);
      if (n < 0 && errno == EINTR) n = 0;
      else if (n <= 0) break;
    }
    if (got == sizeof told) code = told;
    ::close(Report);
    {
      std::lock_guard<std::mutex> guard(State->Lock);
      State->ExitCode = code;
      State->Exited = true;
      State->Ended.notify_all();
    }
    while (waitpid(Keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> guard(State->Lock);
    State->KeeperGone = true;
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

std::vector<char*> NullTerminated(TStringArray& Items) {
  std::vector<char*> pointers;
  for (std::string& item : Items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// One child started from an argument vector, with its pipes when piped;
// a kept one runs below a keeper of its own (processkeeper.h).
class TChildProcess {
public:
  TChildProcess(const std::string& Executable, const TStringArray& Params, const std::string& Cwd,
                const TStringArray& Env, bool Piped, const TPipedStartOptions& Options = {}, bool Kept = false);
  ~TChildProcess() {
    // Left without a word (an exception on the way), the keeper would end
    // what the program left running, as for a stop.
    if (Control >= 0) Tell(KeeperRelease);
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
  bool Kill(int32_t ExitCode) {
    {
      std::lock_guard<std::mutex> guard(State->Lock);
      if (State->Exited) return false;
      if (Control < 0) ::kill(Pid, SIGKILL);
    }
    if (Control >= 0) Settle(true);
    Wait(-1);
    std::lock_guard<std::mutex> guard(State->Lock);
    State->ExitCode = ExitCode;
    return true;
  }

  // The wait for a kept program is over: with Stop its whole tree is ended
  // (asked, then killed after a grace), else what it left running is let
  // go. Returns once the keeper is gone. Nothing to do for one not kept.
  void Settle(bool Stop) {
    if (Control < 0) return;
    Tell(Stop ? KeeperEnd : KeeperRelease);
    std::unique_lock<std::mutex> lock(State->Lock);
    State->Ended.wait(lock, [this] { return State->KeeperGone; });
  }

  int32_t ExitCode() {
    std::lock_guard<std::mutex> guard(State->Lock);
    return State->Exited ? State->ExitCode : 0;
  }

  pid_t Pid = 0;
  int In = -1;   // the child's standard input, written here
  int Out = -1;  // its standard output and error, read here
  std::shared_ptr<TChildState> State = std::make_shared<TChildState>();
  // A kept program's words to its keeper, until the one word is told.
  int Control = -1;

private:
  void Tell(char Word) {
    WriteBlockingSigPipe(Control, &Word, 1);
    CloseFd(Control);
  }
};

TChildProcess::TChildProcess(const std::string& Executable, const TStringArray& Params, const std::string& Cwd,
                             const TStringArray& Env, bool Piped, const TPipedStartOptions& Options, bool Kept) {
  TStringArray args{Executable};
  args.insert(args.end(), Params.begin(), Params.end());
  TStringArray env = Env;
  std::vector<char*> argv = NullTerminated(args);
  std::vector<char*> envp = NullTerminated(env);
  // Standard error joins standard output; where this process has none (a
  // script started with it closed), the child keeps this process's
  // standard error, where its errors go too.
  const bool hasOutput = StartedWithOutput;

  // Close-on-exec, so that no other child started meanwhile inherits them;
  // the child's own copies lose the flag through dup2.
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
  if (Piped && (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0)) {
    const int error = errno;
    for (int* fd : {&inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1]}) CloseFd(*fd);
    RaiseTavikException("Failed to execute \"%s\": %s", Executable, std::strerror(error));
  }

  int error = 0;
  if (Kept) {
    TKeptStart start{Executable.c_str(), argv.data(), Env.empty() ? environ : envp.data(),
                     Cwd.empty() ? nullptr : Cwd.c_str(), {-1, -1, hasOutput ? 1 : -1}, EndGrace};
    if (Piped) start.Onto[0] = inPipe[0], start.Onto[1] = start.Onto[2] = outPipe[1];
    TKeptProgram kept;
    error = StartKeptProgram(start, kept);
    Pid = kept.Program;
    Control = kept.Control;
    if (error == 0) StartKeptReaper(kept.Keeper, kept.Report, State);
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (Piped) {
      posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
      posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
      posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
    } else if (hasOutput) {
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
    error = posix_spawnp(&Pid, Executable.c_str(), &actions, &attributes, argv.data(),
                         Env.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0) StartReaper(Pid, State);
  }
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

TProcessExitCode TRunningProcess::Finish() {
  FStopSignalCounts = !StopSignalCame();
  return FinishAfter();
}

TProcessExitCode TRunningProcess::Finish(std::string& Output) {
  FStopSignalCounts = !StopSignalCame();
  Output = ReadUntilExit(0);
  return FinishAfter();
}

bool TRunningProcess::StopAsked() { return ScriptStopRequested() || (FStopSignalCounts && StopSignalCame()); }

TProcessExitCode TRunningProcess::FinishAfter() {
  // Which comes first, the program's end or the stop, does not matter: a
  // stop ends the program's whole tree either way, since its keeper holds
  // what the program left.
  bool stop = StopAsked();
  while (!stop && !WaitOnExit(StopPollMs)) stop = StopAsked();
  // A stop signal sent to the whole group (a terminal's Ctrl+C) may have
  // ended the program before this process took it: by the time its end is
  // seen the signal is at least pending here.
  if (!stop) stop = StopAsked();
  FProcess->Settle(stop);
  // The stop the signal asks for is served before the caller goes on with
  // that exit code.
  if (stop && FStopSignalCounts && StopSignalCame()) AwaitStopSignalServed();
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
  while (!WaitOnExit(0) && !StopAsked()) {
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

namespace {

// A program to be waited for, below a keeper of its own.
std::unique_ptr<TRunningProcess> StartKept(const std::string& Executable, const TStringArray& Params,
                                           const std::string& Cwd, bool Piped) {
  return std::make_unique<TRunningProcess>(std::make_unique<TChildProcess>(Executable, Params, Cwd, TStringArray{},
                                                                           Piped, TPipedStartOptions{}, true));
}

}  // namespace

TProcessExitCode RunProcess(const std::string& Executable, const TStringArray& Params) {
  return StartKept(Executable, Params, "", false)->Finish();
}

TProcessExitCode RunProcess(const std::string& Executable, const TStringArray& Params, std::string& Output) {
  return StartKept(Executable, Params, "", true)->Finish(Output);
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
  return StartKept(TavikExecutable(), ScriptArguments(OptionParams(Params), Script), TavikFolder(), false)->Finish() ==
         0;
}

bool RunTavikScript(const std::string& Script, const TStringArray& Params, std::string& Output) {
  return StartKept(TavikExecutable(), ScriptArguments(OptionParams(Params), Script), TavikFolder(), true)
             ->Finish(Output) == 0;
}

std::unique_ptr<TRunningProcess> StartTavikScript(const std::string& Script, const TStringArray& Params) {
  return StartProcess(TavikExecutable(), ScriptArguments(Params, Script), TavikFolder());
}

std::unique_ptr<TRunningProcessPiped> StartTavikScriptPiped(const std::string& Script, const TStringArray& Params) {
  return StartProcessPiped(TavikExecutable(), ScriptArguments(Params, Script), TavikFolder());
}
