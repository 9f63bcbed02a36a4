#include "host/scriptthreads.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <exception>
#include <unordered_set>

#include "core/base.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlmanaged.h"

namespace {

// Which threads run on which code, so that the code is not freed under them.
struct TRunningThreads {
  std::mutex Lock;
  std::condition_variable Left;
  std::vector<TTavikThread*> Running;
  std::unordered_set<const TNoltCodeEmitterBase*> Stopped;
};

TRunningThreads& Running() {
  static TRunningThreads* running = new TRunningThreads;  // outlives every thread
  return *running;
}

}  // namespace

// --- TTavikThread.

TTavikThread::TTavikThread(TNoltCodeEmitterBase* code, TScriptMethod method, TScriptMethod onTerminateMethod)
    : Method(method), OnTerminateMethod(onTerminateMethod), FCode(code),
      FRunner(std::make_unique<TNoltCodeRunner>(code)) {
  FEnded.Lock();
  std::lock_guard<std::mutex> guard(Running().Lock);
  Running().Stopped.erase(code);
}

TTavikThread::~TTavikThread() { TerminateAndWait(); }

void TTavikThread::SetName(const std::string& name) {
  Name = name;
  if (FThreadID.load() == std::this_thread::get_id()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

bool TTavikThread::WaitForTerminate(int32_t timeoutMs) {
  if (FThreadID.load() == std::this_thread::get_id()) return false;
  return FEnded.WaitLocked(std::max(timeoutMs, 0));
}

void TTavikThread::Execute() {
  FThreadID = std::this_thread::get_id();
  if (!Name.empty()) pthread_setname_np(pthread_self(), Name.substr(0, 15).c_str());
  struct TEnd {
    TTavikThread* Self;
    ~TEnd() {
      TRunningThreads& running = Running();
      {
        std::lock_guard<std::mutex> guard(running.Lock);
        std::erase(running.Running, Self);
      }
      running.Left.notify_all();
      Self->FEnded.Unlock();
    }
  };
  {
    std::lock_guard<std::mutex> guard(Running().Lock);
    if (Running().Stopped.contains(FCode)) {
      FEnded.Unlock();
      return;
    }
    Running().Running.push_back(this);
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
  if (error) std::rethrow_exception(error);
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
  FMutex.lock();
  if (FDepth++ == 0) FOwner = std::this_thread::get_id();
}

void TTavikLock::Leave() {
  if (FOwner.load() != std::this_thread::get_id()) RaiseTavikException("Lock is not held by this thread");
  if (--FDepth == 0) FOwner = std::thread::id{};
  FMutex.unlock();
}

// --- Stopping.

void StopScriptThreads(TNoltCodeEmitterBase* code) {
  TRunningThreads& running = Running();
  std::unique_lock<std::mutex> guard(running.Lock);
  running.Stopped.insert(code);
  auto onCode = [&] {
    for (TTavikThread* thread : running.Running)
      if (thread->Code() == code) return true;
    return false;
  };
  for (TTavikThread* thread : running.Running) {
    if (thread->Code() != code) continue;
    thread->Terminate();
    thread->Runner().Stop();
  }
  running.Left.wait(guard, [&] { return !onCode(); });
}
