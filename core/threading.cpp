#include "core/threading.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits.h>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "core/base.h"

namespace {

// Recorded during static initialisation, which runs on the process's main thread.
const pthread_t MainThreadId = pthread_self();

std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Runs work whose exceptions must not propagate: they become one output line.
void RunReporting(const char* prefix, const TThreadMethod& method) {
  try {
    method();
  } catch (...) {
    OutputLine(prefix + CurrentExceptionMessage());
  }
}

// Completion of a synchronous call; lives on the waiting thread's stack.
struct TSyncWait {
  std::mutex Mutex;
  std::condition_variable Done;
  bool Finished = false;
};

// One posted call: synchronous when Wait is set, queued otherwise.
struct TQueueObject {
  TThreadMethod Method;
  TSyncWait* Wait = nullptr;
};

class TMainThreadQueue {
public:
  void Post(TQueueObject call) {
    TThreadMethod wakeUp;
    {
      std::lock_guard<std::mutex> guard(FMutex);
      FCalls.push_back(std::move(call));
      wakeUp = FWakeUp;
    }
    FPosted.notify_one();
    if (wakeUp) wakeUp();
  }

  void SetWakeUp(TThreadMethod wakeUp) {
    std::lock_guard<std::mutex> guard(FMutex);
    FWakeUp = std::move(wakeUp);
  }

  int Drain() {
    std::deque<TQueueObject> calls;
    {
      std::lock_guard<std::mutex> guard(FMutex);
      calls.swap(FCalls);
    }
    for (auto& call : calls) Run(call);
    return static_cast<int>(calls.size());
  }

  void Loop() {
    for (;;) {
      if (TThreadMethod driver = Driver()) {
        driver();
        Drain();
        std::lock_guard<std::mutex> guard(FMutex);
        FQuit = false;
        return;
      }
      {
        std::unique_lock<std::mutex> guard(FMutex);
        FPosted.wait(guard, [this] { return !FCalls.empty() || FQuit; });
        if (FCalls.empty()) {
          FQuit = false;  // the next loop starts afresh
          return;
        }
      }
      Drain();
    }
  }

  void Quit() {
    TThreadMethod wakeUp;
    {
      std::lock_guard<std::mutex> guard(FMutex);
      FQuit = true;
      wakeUp = FWakeUp;
    }
    FPosted.notify_one();
    if (wakeUp) wakeUp();
  }

  bool QuitRequested() {
    std::lock_guard<std::mutex> guard(FMutex);
    return FQuit;
  }

  void SetDriver(TThreadMethod driver) {
    std::lock_guard<std::mutex> guard(FMutex);
    FDriver = std::move(driver);
  }

  TThreadMethod Driver() {
    std::lock_guard<std::mutex> guard(FMutex);
    return FDriver;
  }

private:
  static void Run(TQueueObject& call) {
    if (!call.Wait) {
      RunReporting("QueueOnMainThread exception: ", call.Method);
      return;
    }
    RunReporting("RunOnMainThread exception: ", call.Method);
    std::lock_guard<std::mutex> guard(call.Wait->Mutex);
    call.Wait->Finished = true;
    call.Wait->Done.notify_one();
  }

  std::mutex FMutex;
  std::condition_variable FPosted;
  std::deque<TQueueObject> FCalls;
  TThreadMethod FWakeUp;
  TThreadMethod FDriver;
  bool FQuit = false;
};

TMainThreadQueue& MainQueue() {
  static TMainThreadQueue queue;
  return queue;
}

TCPUInfo ReadCPUInfo() {
  TCPUInfo info{};
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  info.ThreadCount = online > 0 ? static_cast<int32_t>(online) : 1;

  std::ifstream file("/proc/cpuinfo");
  std::stringstream text;
  text << file.rdbuf();
  info.CoreCount = CountPhysicalCores(text.str());
  // Without a readable processor list the finder pool still needs threads.
  if (info.CoreCount <= 0) info.CoreCount = info.ThreadCount;

  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    info.PhysicalMemory = static_cast<int32_t>((static_cast<int64_t>(pages) * pageSize) >> 20);
  return info;
}

}  // namespace

const TCPUInfo& CPUInfo() {
  static const TCPUInfo info = ReadCPUInfo();
  return info;
}

int32_t CountPhysicalCores(const std::string& cpuinfo) {
  std::set<std::pair<std::string, std::string>> cores;
  std::string package, core;
  bool inProcessor = false;
  auto endProcessor = [&] {
    if (inProcessor) cores.emplace(package, core);
    package.clear();
    core.clear();
  };
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    if (key == "processor") {
      endProcessor();
      inProcessor = true;
    } else if (key == "physical id") {
      package = value;
    } else if (key == "core id" || key == "cpu number") {
      core = value;
    }
  }
  endProcessor();
  return static_cast<int32_t>(cores.size());
}

// ---- TThread ----

void ReserveThreadHeap(size_t bytes) {
  // Blocks below the size the C library maps on their own come from the
  // arena and grow it a block per call; freed, they leave it grown.
  constexpr size_t BLOCK = 120 << 10;
  std::vector<void*> blocks;
  for (size_t n = 0; n < bytes; n += BLOCK) blocks.push_back(std::malloc(BLOCK));
  for (void* block : blocks) std::free(block);
}

TThread::TThread(size_t stackSize) : FStackSize(stackSize) {}

TThread::~TThread() {
  if (!FStarted) return;
  if (pthread_equal(pthread_self(), FHandle)) {
    // A thread freeing itself cannot join itself.
    pthread_detach(FHandle);
    return;
  }
  TerminateAndWait();
}

void TThread::Start() {
  if (FStarted.exchange(true)) return;
  // Held until the handle is stored: the new thread takes it before running,
  // so a thread that frees itself cannot vanish while Start still writes.
  std::lock_guard<std::mutex> guard(FStartLock);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::max<size_t>(FStackSize, PTHREAD_STACK_MIN));
  int rc = pthread_create(&FHandle, &attr, &TThread::ThreadEntry, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    FStarted = false;
    RaiseTavikException("Thread creation failed: %s", std::strerror(rc));
  }
}

void* TThread::ThreadEntry(void* self) {
  auto* thread = static_cast<TThread*>(self);
  { std::lock_guard<std::mutex> guard(thread->FStartLock); }
  try {
    thread->Execute();
  } catch (...) {
    thread->FatalException = std::current_exception();
  }
  bool freeIt = thread->FreeOnTerminate;
  thread->FFinished = true;
  if (freeIt) delete thread;
  return nullptr;
}

void TThread::WaitFor() {
  if (!FStarted || pthread_equal(pthread_self(), FHandle)) return;
  std::lock_guard<std::mutex> guard(FJoinLock);
  if (!FJoined) {
    pthread_join(FHandle, nullptr);
    FJoined = true;
  }
}

void TThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

// ---- TThreaded and RunInThread ----

TThreaded::TThreaded(TThreadMethod method, bool freeOnTerminate) : FMethod(std::move(method)) {
  FreeOnTerminate = freeOnTerminate;
  Start();
}

TThreaded::~TThreaded() { TerminateAndWait(); }

void TThreaded::Execute() { RunReporting("RunInThread exception: ", FMethod); }

TThreaded* RunInThread(TThreadMethod method, bool freeOnTerminate) {
  return new TThreaded(std::move(method), freeOnTerminate);
}

// ---- Main thread ----

bool IsMainThread() { return pthread_equal(pthread_self(), MainThreadId) != 0; }

void AssertMainThread(const std::string& name) {
  if (!IsMainThread()) RaiseTavikException("Not called on main thread: " + name);
}

void RunOnMainThread(const TThreadMethod& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  TSyncWait wait;
  MainQueue().Post({method, &wait});
  std::unique_lock<std::mutex> guard(wait.Mutex);
  wait.Done.wait(guard, [&] { return wait.Finished; });
}

void QueueOnMainThread(TThreadMethod method) { MainQueue().Post({std::move(method), nullptr}); }

void SetMainThreadWakeUp(TThreadMethod wakeUp) { MainQueue().SetWakeUp(std::move(wakeUp)); }

int DrainMainThreadQueue() { return MainQueue().Drain(); }

void RunMainLoop() {
  AssertMainThread("RunMainLoop");
  MainQueue().Loop();
}

void QuitMainLoop() { MainQueue().Quit(); }
bool MainLoopQuitRequested() { return MainQueue().QuitRequested(); }
void SetMainLoopDriver(TThreadMethod driver) { MainQueue().SetDriver(std::move(driver)); }

// ---- Locks ----

void TWaitableLock::Lock() {
  std::lock_guard<std::mutex> guard(FMutex);
  FSignalled = false;
}

void TWaitableLock::Unlock() {
  // Notified under the mutex: a woken waiter may free the lock at once.
  std::lock_guard<std::mutex> guard(FMutex);
  FSignalled = true;
  FChanged.notify_all();
}

void TWaitableLock::WaitLocked() {
  std::unique_lock<std::mutex> guard(FMutex);
  FChanged.wait(guard, [this] { return FSignalled; });
}

bool TWaitableLock::WaitLocked(int32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(FMutex);
  return FChanged.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return FSignalled; });
}

// ---- TIdleThread ----

TIdleThread::TIdleThread(TThreadMethod method) : TThread(STACK_SIZE), FMethod(std::move(method)) { FLock.Lock(); }

TIdleThread::~TIdleThread() { TerminateAndWait(); }

void TIdleThread::Run() {
  Start();
  FLock.Unlock();
}

void TIdleThread::Execute() {
  while (!Terminated()) {
    if (!FLock.WaitLocked(1000)) continue;
    try {
      FMethod();
    } catch (...) {
      FLock.Lock();
      throw;
    }
    FLock.Lock();
  }
}

namespace {
std::atomic<bool (*)()> StopQuery{nullptr};
}  // namespace

void SetScriptStopQuery(bool (*query)()) { StopQuery = query; }

bool ScriptStopRequested() {
  bool (*query)() = StopQuery.load();
  return query != nullptr && query();
}

namespace {
std::atomic<bool (*)()> StopSignalQuery{nullptr};
std::atomic<void (*)()> StopSignalServedWait{nullptr};
}  // namespace

void SetStopSignalQuery(bool (*came)(), void (*awaitServed)()) {
  StopSignalServedWait = awaitServed;
  StopSignalQuery = came;
}

bool StopSignalCame() {
  bool (*query)() = StopSignalQuery.load();
  return query != nullptr && query();
}

void AwaitStopSignalServed() {
  if (void (*wait)() = StopSignalServedWait.load()) wait();
}
