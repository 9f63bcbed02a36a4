// Script threads, schedules and locks: each thread runs a script method on a
// code runner of its own over the script's one compiled code, so script code
// runs truly in parallel; shared script data is protected by TTavikLock only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/baseclass.h"
#include "core/threading.h"

class TNoltCodeEmitterBase;
class TNoltCodeRunner;

// A script method: its code position and the object it belongs to.
struct TScriptMethod {
  uint64_t CodePos = 0;
  void* Self = nullptr;
  bool Assigned() const { return CodePos != 0; }
};

class TTavikThread : public TTavikBaseThread {
public:
  TTavikThread(TNoltCodeEmitterBase* code, TScriptMethod method, TScriptMethod onTerminateMethod = {});
  ~TTavikThread() override;

  TNoltCodeRunner& Runner() { return *FRunner; }
  TNoltCodeEmitterBase* Code() const { return FCode; }
  const TScriptMethod Method;
  const TScriptMethod OnTerminateMethod;

  // The script thread running on the calling thread, or null.
  static TTavikThread* Current();
  // Whether p is a script thread that has not been freed.
  static bool IsLive(const void* p);

  std::string GetName() const { return Name; }
  // Also the thread's debug name for the system (its first 15 bytes).
  void SetName(const std::string& name);
  // True when the thread ended within timeoutMs (0: only whether it has);
  // False at once when called on the thread itself.
  bool WaitForTerminate(int32_t timeoutMs);
  // Waits without limit; returns at once on the thread itself.
  void WaitForTerminate();
  // True until its methods have ended (when WaitForTerminate returns).
  bool Running() { return FEnded.IsLocked(); }
  // The system's id of the thread, 0 before it started.
  uint64_t ThreadID();
  // Ends the thread's code at its next instruction; a Terminate alone only
  // asks the script's own code to end.
  void Stop();
  // True once Stop was called: what the thread's waits ask.
  bool Stopping() const { return FStopping.load(); }
  // The bare text of the error that ended the thread, "" while it runs or
  // when it ended normally; a run-time error's text is given without the
  // "Runtime error" frame the runner put around it.
  std::string FatalExceptionText();

protected:
  void Execute() override;
  virtual void RunMethod();
  virtual void RunOnTerminate();
  // Runs m on this thread's runner with Self first, then args (8 bytes each).
  void Invoke(const TScriptMethod& m, std::initializer_list<void*> args);

private:
  TNoltCodeEmitterBase* const FCode;
  std::unique_ptr<TNoltCodeRunner> FRunner;
  TWaitableLock FEnded;
  std::atomic<std::thread::id> FThreadID{};
  std::atomic<uint64_t> FSystemID{0};
  std::atomic<bool> FStopping{false};
  // The error that ended the methods, stored before the end is signalled.
  std::exception_ptr FFatal;
};

// A reference-counted TPointerArray handed to the methods (a new reference
// per call: the called frame releases its own).
class TScriptParams {
public:
  explicit TScriptParams(void* params);
  ~TScriptParams();
  TScriptParams(const TScriptParams&) = delete;
  TScriptParams& operator=(const TScriptParams&) = delete;
  void* Pass() const;
  void* Get() const { return FParams; }

private:
  void* FParams;
};

class TTavikThreadEx : public TTavikThread {
public:
  TTavikThreadEx(TNoltCodeEmitterBase* code, TScriptMethod method, void* params, TScriptMethod onTerminateMethod = {});
  ~TTavikThreadEx() override;
  const TScriptParams Params;

protected:
  void RunMethod() override;
  void RunOnTerminate() override;
};

// Runs its method at once, then again each Interval ms after the previous
// run ended, until terminated; a terminate wakes it from its wait.
class TTavikThreadSchedule : public TTavikThread {
public:
  TTavikThreadSchedule(TNoltCodeEmitterBase* code, TScriptMethod method, int32_t interval,
                       TScriptMethod onTerminateMethod = {});
  ~TTavikThreadSchedule() override;
  const int32_t Interval;

protected:
  void RunMethod() override;
  void TerminatedSet() override;
  virtual void RunOnce();

private:
  TWaitableLock FWakeUp;
};

class TTavikThreadScheduleEx : public TTavikThreadSchedule {
public:
  TTavikThreadScheduleEx(TNoltCodeEmitterBase* code, TScriptMethod method, int32_t interval, void* params,
                         TScriptMethod onTerminateMethod = {});
  ~TTavikThreadScheduleEx() override;
  const TScriptParams Params;

protected:
  void RunOnce() override;
};

// Re-entrant for the holding thread, as event handlers re-enter.
class TTavikLock : public TTavikBaseClass {
public:
  explicit TTavikLock(bool freeOnTerminate);
  bool TryEnter();
  // Returns without the lock when the caller's script is being stopped:
  // the runner serves the stop next, and no code after the wait runs.
  void Enter();
  // Raises "Lock is not held by this thread" on any other thread.
  void Leave();

private:
  std::recursive_timed_mutex FMutex;
  std::atomic<std::thread::id> FOwner{};
  int32_t FDepth = 0;  // guarded by FMutex
};

// Native threads that call script callbacks (background transfers, socket
// readers and servers) pass through the gate of the script's code: once
// the script is over the gate closes, waits for the callbacks under way and
// skips every later one, so that no callback enters freed code.
class TScriptCallbackGate {
public:
  // Runs call unless the gate is closed; false when it was skipped. A call
  // that may block in native code (reading a socket) gives the means to
  // wake it, which closing the gate uses.
  bool Pass(const std::function<void()>& call, std::function<void()> unblock = nullptr);
  void Close();

private:
  std::mutex FLock;
  std::condition_variable FLeft;
  int32_t FInside = 0;
  bool FClosed = false;
  std::list<std::function<void()>> FUnblocks;  // of the calls inside
};

// The open gate of code, made on first use.
std::shared_ptr<TScriptCallbackGate> ScriptCallbackGate(TNoltCodeEmitterBase* code);

// Makes ScriptStopRequested answer for the calling thread: a script thread
// is stopping once it was stopped, any other thread (the main code, a
// callback of native code) from the script's stop request on.
void InstallScriptStopQuery();

// Called before code is freed: stops every script thread still running on
// it (free-on-terminate ones too) through its runner and waits until none
// runs on it any more, then closes its callback gate. The threads it had to
// stop free themselves, since nothing else can any more. Threads started
// afterwards do not run.
void StopScriptThreads(TNoltCodeEmitterBase* code);
