#include "host/scriptthreads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "core/base.h"
#include "core/containers.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlwakeup.h"
#include "host/headless.h"

namespace {

// Which threads run on which code, so that the code is not freed under them.
struct TRunningThreads {
  std::mutex Lock;
  std::condition_variable Left;
  std::vector<TTavikThread*> Running;
  std::unordered_set<const TNoltCodeEmitterBase*> Stopped;
};

TRunningThreads& RunningThreads() {
  static TRunningThreads* running = new TRunningThreads;  // outlives every thread
  return *running;
}

// Script threads not yet freed, so that a handle to a freed one is refused.
TThreadsafePointerSet<TTavikThread>& LiveThreads() {
  static auto* live = new TThreadsafePointerSet<TTavikThread>;  // outlives every thread
  return *live;
}

thread_local TTavikThread* CurrentScriptThread = nullptr;

// A run-time error's own text, without the "Runtime error" wrapping.
std::string BareError(const nlException& e) {
  static const std::string prefix = "Runtime error: \"";
  const std::string& text = e.Error();
  if (text.size() > prefix.size() && text.starts_with(prefix) && text.back() == '"')
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
  return text;
}

// A worker that died would otherwise end without a sign: its error is kept
// for FatalException, and shown as one line with the place it was raised.
void ReportThreadError(const std::string& name, const std::exception_ptr& error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const nlException& e) {
    text = e.DocPos().IsKnown() ? FormatLocation(BareError(e), e.DocPos()) : BareError(e);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    return;
  }
  RunnerOutput(static_cast<EOutputLineFlags>(EOutputLineFlag::RED),
               Format("Thread \"%s\" ended with an error: %s", name, text));
}

}  // namespace

// --- TTavikThread.

TTavikThread::TTavikThread(TNoltCodeEmitterBase* code, TScriptMethod method, TScriptMethod onTerminateMethod)
    : Method(method), OnTerminateMethod(onTerminateMethod), FCode(code),
      FRunner(std::make_unique<TNoltCodeRunner>(code)) {
  FEnded.Lock();
  LiveThreads().Insert(this);
  std::lock_guard<std::mutex> guard(RunningThreads().Lock);
  RunningThreads().Stopped.erase(code);
}

TTavikThread::~TTavikThread() {
  TerminateAndWait();
  LiveThreads().Erase(this);
}

TTavikThread* TTavikThread::Current() { return CurrentScriptThread; }

bool TTavikThread::IsLive(const void* p) { return LiveThreads().Contains(p); }

void TTavikThread::SetName(const std::string& name) {
  Name = name;
  if (FThreadID.load() == std::this_thread::get_id()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

namespace {

// Waits for the lock in slices, so that a stop request ends the wait; a
// negative time-out waits for as long as it takes. True when it was unlocked.
bool WaitUnlessStopped(TWaitableLock& lock, int64_t timeoutMs) {
  using namespace std::chrono;
  const auto end = steady_clock::now() + milliseconds(std::max<int64_t>(timeoutMs, 0));
  for (;;) {
    milliseconds slice = NoltWakeUpPoll;
    if (timeoutMs >= 0) slice = std::min(slice, duration_cast<milliseconds>(end - steady_clock::now()));
    if (lock.WaitLocked(int32_t(std::max<int64_t>(slice.count(), 0)))) return true;
    if (ScriptStopRequested() || (timeoutMs >= 0 && steady_clock::now() >= end)) return false;
  }
}

}  // namespace

bool TTavikThread::WaitForTerminate(int32_t timeoutMs) {
  if (FThreadID.load() == std::this_thread::get_id()) return false;
  return WaitUnlessStopped(FEnded, std::max(timeoutMs, 0));
}

void TTavikThread::WaitForTerminate() {
  if (FThreadID.load() != std::this_thread::get_id()) WaitUnlessStopped(FEnded, -1);
}

void TTavikThread::Stop() {
  FStopping = true;
  Terminate();
  FRunner->Stop();
}

uint64_t TTavikThread::ThreadID() {
  // Start has returned, so Execute stores the id in a moment.
  while (!Suspended() && FSystemID.load() == 0 && !Finished()) std::this_thread::yield();
  return FSystemID.load();
}

std::string TTavikThread::FatalExceptionText() {
  if (FEnded.IsLocked() || !FFatal) return "";
  try {
    std::rethrow_exception(FFatal);
  } catch (const nlException& e) {
    return BareError(e);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "";
  }
}

void TTavikThread::Execute() {
  FThreadID = std::this_thread::get_id();
  FSystemID = static_cast<uint64_t>(gettid());
  CurrentScriptThread = this;
  if (!Name.empty()) pthread_setname_np(pthread_self(), Name.substr(0, 15).c_str());
  struct TEnd {
    TTavikThread* Self;
    ~TEnd() {
      TRunningThreads& running = RunningThreads();
      {
        std::lock_guard<std::mutex> guard(running.Lock);
        std::erase(running.Running, Self);
      }
      running.Left.notify_all();
      Self->FEnded.Unlock();
    }
  };
  {
    std::lock_guard<std::mutex> guard(RunningThreads().Lock);
    if (RunningThreads().Stopped.contains(FCode)) {
      FEnded.Unlock();
      return;
    }
    RunningThreads().Running.push_back(this);
  }
  TEnd end{this};
  // The terminate method runs after the body whatever became of it; the
  // body's error is the one passed on.
  std::exception_ptr error;
  try {
    if (Method.Assigned()) RunMethod();
  } catch (...) {
    error = std::current_exception();
  }
  try {
    if (OnTerminateMethod.Assigned()) RunOnTerminate();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  if (!error) return;
  FFatal = error;
  ReportThreadError(Name, error);
  std::rethrow_exception(error);
}

void TTavikThread::RunMethod() { Invoke(Method, {}); }

void TTavikThread::RunOnTerminate() { Invoke(OnTerminateMethod, {this}); }

void TTavikThread::Invoke(const TScriptMethod& m, std::initializer_list<void*> args) {
  TByteArray frame(sizeof(void*) * (1 + args.size()));
  std::memcpy(frame.data(), &m.Self, sizeof(void*));
  size_t at = sizeof(void*);
  for (void* arg : args) {
    std::memcpy(frame.data() + at, &arg, sizeof(void*));
    at += sizeof(void*);
  }
  FRunner->Run(m.CodePos, frame);
}

// --- Parameters.

TScriptParams::TScriptParams(void* params) : FParams(params) { NoltAddRef(params); }

TScriptParams::~TScriptParams() { NoltArrayRelease(FParams); }

void* TScriptParams::Pass() const {
  NoltAddRef(FParams);
  return FParams;
}

TTavikThreadEx::TTavikThreadEx(TNoltCodeEmitterBase* code, TScriptMethod method, void* params,
                               TScriptMethod onTerminateMethod)
    : TTavikThread(code, method, onTerminateMethod), Params(params) {}

TTavikThreadEx::~TTavikThreadEx() { TerminateAndWait(); }

void TTavikThreadEx::RunMethod() { Invoke(Method, {Params.Pass()}); }

void TTavikThreadEx::RunOnTerminate() { Invoke(OnTerminateMethod, {this, Params.Pass()}); }

// --- Schedules.

TTavikThreadSchedule::TTavikThreadSchedule(TNoltCodeEmitterBase* code, TScriptMethod method, int32_t interval,
                                           TScriptMethod onTerminateMethod)
    : TTavikThread(code, method, onTerminateMethod), Interval(interval) {}

TTavikThreadSchedule::~TTavikThreadSchedule() { TerminateAndWait(); }

void TTavikThreadSchedule::RunMethod() {
  FWakeUp.Lock();
  while (!Terminated()) {
    // An error ends the schedule, and is reported as any thread's error is.
    RunOnce();
    // A schedule that stopped itself leaves now, not after its interval.
    if (Terminated()) break;
    FWakeUp.WaitLocked(Interval);
  }
}

void TTavikThreadSchedule::TerminatedSet() { FWakeUp.Unlock(); }

void TTavikThreadSchedule::RunOnce() { Invoke(Method, {}); }

TTavikThreadScheduleEx::TTavikThreadScheduleEx(TNoltCodeEmitterBase* code, TScriptMethod method, int32_t interval,
                                               void* params, TScriptMethod onTerminateMethod)
    : TTavikThreadSchedule(code, method, interval, onTerminateMethod), Params(params) {}

TTavikThreadScheduleEx::~TTavikThreadScheduleEx() { TerminateAndWait(); }

void TTavikThreadScheduleEx::RunOnce() { Invoke(Method, {Params.Pass()}); }

// --- Locks.

TTavikLock::TTavikLock(bool freeOnTerminate) { FreeOnTerminate = freeOnTerminate; }

bool TTavikLock::TryEnter() {
  if (!FMutex.try_lock()) return false;
  if (FDepth++ == 0) FOwner = std::this_thread::get_id();
  return true;
}

void TTavikLock::Enter() {
  while (!FMutex.try_lock_for(NoltWakeUpPoll))
    if (ScriptStopRequested()) return;
  if (FDepth++ == 0) FOwner = std::this_thread::get_id();
}

void TTavikLock::Leave() {
  if (FOwner.load() != std::this_thread::get_id()) RaiseTavikException("Lock is not held by this thread");
  if (--FDepth == 0) FOwner = std::thread::id{};
  FMutex.unlock();
}

// --- Callback gates.

bool TScriptCallbackGate::Pass(const std::function<void()>& call, std::function<void()> unblock) {
  std::list<std::function<void()>>::iterator mine;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FClosed) return false;
    ++FInside;
    mine = FUnblocks.insert(FUnblocks.end(), std::move(unblock));
  }
  struct TLeave {
    TScriptCallbackGate* Gate;
    std::list<std::function<void()>>::iterator Mine;
    ~TLeave() {
      std::lock_guard<std::mutex> guard(Gate->FLock);
      Gate->FUnblocks.erase(Mine);
      if (--Gate->FInside == 0) Gate->FLeft.notify_all();
    }
  } leave{this, mine};
  call();
  return true;
}

void TScriptCallbackGate::Close() {
  std::unique_lock<std::mutex> guard(FLock);
  FClosed = true;
  // Under the lock, so that no call leaves and frees what it unblocks.
  for (const auto& unblock : FUnblocks)
    if (unblock) unblock();
  FLeft.wait(guard, [&] { return FInside == 0; });
}

namespace {

struct TGates {
  std::mutex Lock;
  std::unordered_map<const TNoltCodeEmitterBase*, std::shared_ptr<TScriptCallbackGate>> ByCode;
};

TGates& Gates() {
  static TGates* gates = new TGates;  // outlives every worker thread
  return *gates;
}

}  // namespace

std::shared_ptr<TScriptCallbackGate> ScriptCallbackGate(TNoltCodeEmitterBase* code) {
  std::lock_guard<std::mutex> guard(Gates().Lock);
  auto& gate = Gates().ByCode[code];
  if (!gate) gate = std::make_shared<TScriptCallbackGate>();
  return gate;
}

// --- Stopping.

namespace {

// A script thread runs on until it is stopped itself, when the run ends: a
// stop of the main code alone must not end its waits, or it would go on
// with what a wait cut short.
bool CallerStopping() {
  const TTavikThread* thread = TTavikThread::Current();
  return thread != nullptr ? thread->Stopping() : NoltWaitsWoken();
}

}  // namespace

void InstallScriptStopQuery() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetScriptStopQuery(&CallerStopping);
    // The engine's own waits (Sleep, the mouse mover) ask the same.
    NoltSetWakeUpFilter(&CallerStopping);
  });
}

void StopScriptThreads(TNoltCodeEmitterBase* code) {
  {
    TRunningThreads& running = RunningThreads();
    std::unique_lock<std::mutex> guard(running.Lock);
    running.Stopped.insert(code);
    auto onCode = [&] {
      for (TTavikThread* thread : running.Running)
        if (thread->Code() == code) return true;
      return false;
    };
    // A thread started but not yet listed sees the stop when it lists
    // itself, and either kind reads the flag only after this.
    LiveThreads().ForEach([&](TTavikThread* thread) {
      if (thread->Code() == code && !thread->Suspended() && !thread->Finished()) thread->FreeOnTerminate = true;
    });
    for (TTavikThread* thread : running.Running)
      if (thread->Code() == code) thread->Stop();
    // Callbacks under way end at their next instruction, and threads that
    // wait in a native routine return from it.
    StopFFICallbacks(code);
    NoltWakeWaits();
    running.Left.wait(guard, [&] { return !onCode(); });
  }
  std::shared_ptr<TScriptCallbackGate> gate;
  {
    std::lock_guard<std::mutex> guard(Gates().Lock);
    auto found = Gates().ByCode.find(code);
    if (found == Gates().ByCode.end()) return;
    gate = std::move(found->second);
    Gates().ByCode.erase(found);
  }
  gate->Close();
}
