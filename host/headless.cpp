#include "host/headless.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "core/datetime.h"
#include "engine/foundation/nlmessages.h"
#include "host/commandline.h"
#include "host/processkind.h"
#include "host/scriptcommunication.h"

namespace {

std::atomic<int32_t> ExitCode{0};

class TRunnerThread final : public TThread {
public:
  explicit TRunnerThread(TThreadMethod work) : TThread(RUNNER_STACK_SIZE), FWork(std::move(work)) {}
  ~TRunnerThread() override { TerminateAndWait(); }

protected:
  void Execute() override {
    ReserveThreadHeap(RUNNER_HEAP_RESERVE);
    try {
      FWork();
    } catch (const std::exception& e) {
      SetHeadlessExitCode(1);
      OutputProgramLine(e.what());
    } catch (...) {
      SetHeadlessExitCode(1);
      OutputProgramLine("Unknown exception");
    }
    // Whatever happened, the process must not outlive its runner.
    QuitMainLoop();
  }

private:
  TThreadMethod FWork;
};

}  // namespace

int32_t HeadlessExitCode() { return ExitCode; }
void SetHeadlessExitCode(int32_t code) { ExitCode = code; }

void RunHeadless(TThreadMethod work) {
  TRunnerThread runner(std::move(work));
  runner.Start();
  RunMainLoop();
  runner.WaitFor();
}

void ReportCallbackError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    RunnerOutput(EOutputLineFlag::RED | EOutputLineFlag::FOCUS, e.what());
  } catch (...) {
  }
}

void RunnerOutput(EOutputLineFlags flags, const std::string& line) {
  if (ProcessKind() == EProcessKind::SCRIPT_WITH_IDE) {
    OutputLine(flags, line);
    return;
  }
  if (ProgramCommandLine().Has("silent") &&
      (HasFlag(flags, EOutputLineFlag::YELLOW) || HasFlag(flags, EOutputLineFlag::GREEN)))
    return;
  OutputProgramLine(line);
}

std::string CompileTimeLine(double milliseconds) {
  return Format("Succesfully compiled in %.2f milliseconds.", milliseconds);
}

std::string RunTimeLine(double milliseconds) {
  if (milliseconds < 10000) return Format("Succesfully executed in %.2f milliseconds.", milliseconds);
  // The rounding of the default mode sends halves to even.
  const int64_t whole = !std::isfinite(milliseconds) ? 0 : static_cast<int64_t>(std::nearbyint(milliseconds));
  return Format("Succesfully executed in %s.", FormatMilliseconds(whole, "\\[hh:mm:ss\\]"));
}

void HandleScriptError(const std::exception& error, TTavikScriptCommunication* channel) {
  SetHeadlessExitCode(1);
  const EOutputLineFlags red = EOutputLineFlag::RED | EOutputLineFlag::FOCUS;
  RunnerOutput(red, error.what());
  const auto* engineError = dynamic_cast<const nlException*>(&error);
  if (engineError == nullptr) return;

  auto outputLines = [](const std::string& text, EOutputLineFlags flags) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) RunnerOutput(flags, text.substr(start, end - start));
      start = end + 1;
    }
  };
  outputLines(engineError->StackTrace(), red);
  outputLines(engineError->Hint(), EOutputLineFlag::YELLOW | EOutputLineFlag::FOCUS);
  if (channel != nullptr) {
    const TDocPos& pos = engineError->DocPos();
    channel->ScriptError(engineError->Message(), static_cast<int32_t>(pos.Line), static_cast<int32_t>(pos.Col),
                         pos.FileName);
  }
}

bool ReadFully(int fd, void* data, size_t count) {
  auto* at = static_cast<uint8_t*>(data);
  while (count > 0) {
    ssize_t n = ::read(fd, at, count);
    if (n > 0) {
      at += n;
      count -= static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Shared by the reader thread and the reader object, so that either may go
// first.
struct TStateCodeReader::TShared {
  std::mutex Lock;
  TStateCodeHandler Handler;
  std::function<void()> OnEnd;
  std::atomic<bool> Ended{false};
};

namespace {

// A closed descriptor or the null device (Linux's character device 1:3) ends
// at the first read: no thread is needed to find that out.
bool InputEndsAtOnce(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return true;
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 && minor(info.st_rdev) == 3;
}

}  // namespace

TStateCodeReader::TStateCodeReader(int fd, TStateCodeHandler handler, std::function<void()> onEnd)
    : FShared(std::make_shared<TShared>()) {
  if (InputEndsAtOnce(fd)) {
    FShared->Ended = true;
    return;
  }
  // What a person types at a terminal is for the programs the script runs,
  // which read the same terminal: a reader here would take their lines.
  if (::isatty(fd)) return;
  FShared->Handler = std::move(handler);
  FShared->OnEnd = std::move(onEnd);
  RunInThread(
      [shared = FShared, fd] {
        uint8_t bytes[4];
        while (ReadFully(fd, bytes, sizeof bytes)) {
          int32_t code = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                              uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
          // Held while the handler runs, so the destructor waits for a code
          // being applied rather than letting it reach a freed script.
          std::lock_guard<std::mutex> guard(shared->Lock);
          if (!shared->Handler) continue;
          // A code that fails to apply must not end the reader: later
          // codes (a stop after a failed pause) still have to arrive.
          try {
            shared->Handler(code);
          } catch (const std::exception& e) {
            OutputProgramLine(e.what());
          }
        }
        shared->Ended = true;
        std::lock_guard<std::mutex> guard(shared->Lock);
        if (shared->OnEnd) shared->OnEnd();
      },
      true);
}

TStateCodeReader::~TStateCodeReader() {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  FShared->Handler = nullptr;
  FShared->OnEnd = nullptr;
}

bool TStateCodeReader::Ended() const { return FShared->Ended; }
