// Moving work between threads without writing thread classes: work on a new
// thread, work on the main thread (waiting or queued), an idle worker woken on
// demand, two small locks, a counter for the parallel finders, and the
// processor and memory figures that size the finder pool.
//
// The main thread's queue is toolkit-free: whoever runs the main loop drains
// it. The IDE's Qt loop installs a wake-up hook that schedules a drain; a
// headless script process runs RunMainLoop until QuitMainLoop is called.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

// A unit of work: a plain procedure, a method bound to its object, or a
// nested procedure with its frame (a capturing lambda) all convert to it.
using TThreadMethod = std::function<void()>;

// The platform thread class: created suspended with a given stack size and
// started by Start. With FreeOnTerminate set, the thread deletes its object on
// its own thread once Execute has returned; otherwise the owner deletes it,
// which asks the thread to terminate and waits for it.
//
// Execute must not outlive the members it uses: a subclass whose Execute reads
// its own members calls TerminateAndWait at the top of its destructor, before
// those members are destroyed.
class TThread {
public:
  static constexpr size_t DEFAULT_STACK_SIZE = 2097152;

  explicit TThread(size_t stackSize = DEFAULT_STACK_SIZE);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a suspended thread; does nothing once started.
  void Start();
  // Sets the termination request that Execute polls through Terminated,
  // then tells the subclass (TerminatedSet).
  void Terminate() {
    FTerminated = true;
    TerminatedSet();
  }
  // Waits until Execute has returned; returns at once for a thread never
  // started. Not for FreeOnTerminate threads, whose object may be gone.
  void WaitFor();

  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }
  bool Suspended() const { return !FStarted; }

  std::atomic<bool> FreeOnTerminate{false};
  // What escaped Execute, if anything; readable once the thread has finished.
  std::exception_ptr FatalException;

protected:
  virtual void Execute() = 0;
  // Runs on the terminating thread right after the request is set, so that
  // a thread waiting on something of its own can be woken at once.
  virtual void TerminatedSet() {}
  void TerminateAndWait();

private:
  static void* ThreadEntry(void* self);

  size_t FStackSize;
  pthread_t FHandle{};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  bool FJoined = false;
  std::mutex FStartLock;
  std::mutex FJoinLock;
};

// A thread that runs one unit of work and ends; exceptions of the work become
// the output line "RunInThread exception: " plus the message.
class TThreaded final : public TThread {
public:
  TThreaded(TThreadMethod method, bool freeOnTerminate);
  ~TThreaded() override;

protected:
  void Execute() override;

private:
  TThreadMethod FMethod;
};

// Starts the work on a new thread with a 2 MiB stack. With freeOnTerminate the
// thread frees itself when done and the returned pointer must not be used
// after that; without it the caller deletes the returned thread.
TThreaded* RunInThread(TThreadMethod method, bool freeOnTerminate);

bool IsMainThread();
// Raises "Not called on main thread: " followed by the name off the main thread.
void AssertMainThread(const std::string& name);

// Runs the work on the main thread and returns when it has run. On the main
// thread itself the work runs directly and its exceptions reach the caller;
// from another thread its exceptions become the output line
// "RunOnMainThread exception: " plus the message.
void RunOnMainThread(const TThreadMethod& method);

// Posts the work to the main thread's queue and returns at once; exceptions of
// the work become the output line "QueueOnMainThread exception: " plus the
// message.
void QueueOnMainThread(TThreadMethod method);

// Called on the posting thread after every post, so that a toolkit loop can
// schedule a DrainMainThreadQueue on its own thread. Pass nullptr to remove.
void SetMainThreadWakeUp(TThreadMethod wakeUp);

// Runs every call posted so far, in posting order; returns how many ran.
// Called by the main loop on the main thread.
int DrainMainThreadQueue();

// The headless main loop: waits for posted calls and runs them until
// QuitMainLoop is called (from any thread), then runs what is still queued
// and returns. Main thread only.
void RunMainLoop();
// Also calls the wake-up, so that a driving toolkit loop notices.
void QuitMainLoop();
bool MainLoopQuitRequested();

// A toolkit loop that takes the main thread over from RunMainLoop once it
// exists: after the drain in progress, RunMainLoop calls driver, which must
// run posted calls (through the wake-up) and return once
// MainLoopQuitRequested.
void SetMainLoopDriver(TThreadMethod driver);

// A signalled event: unlocked lets waiters go on, locked blocks them. A single
// state, not a counter: unlocking twice is unlocking once.
class TWaitableLock {
public:
  TWaitableLock() = default;  // unlocked
  TWaitableLock(const TWaitableLock&) = delete;
  TWaitableLock& operator=(const TWaitableLock&) = delete;

  void Lock();
  void Unlock();
  void WaitLocked();
  // True when the lock was unlocked within the time-out.
  bool WaitLocked(int32_t timeoutMs);
  bool IsLocked() { return !WaitLocked(0); }

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FSignalled = true;
};

// A re-entrant critical section.
class TEnterableLock {
public:
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }

private:
  std::recursive_mutex FMutex;
};

// A count that parallel workers raise atomically and compare with a limit.
struct TLimitCounter {
  explicit TLimitCounter(int32_t limit) : Limit(limit) {}
  // Adds one and returns the new count.
  int32_t Increment() { return Count.fetch_add(1, std::memory_order_relaxed) + 1; }

  std::atomic<int32_t> Count{0};
  int32_t Limit;
};

// A worker woken by Run to call its method once; between runs it sleeps on
// its lock. Created suspended with a 256 KiB stack.
class TIdleThread final : public TThread {
public:
  static constexpr size_t STACK_SIZE = 262144;

  explicit TIdleThread(TThreadMethod method);
  ~TIdleThread() override;

  // Starts the thread if still suspended, then wakes it for one run. Runs
  // asked for before the pending one started collapse into it.
  void Run();
  // True while no run is pending or running.
  bool IsIdle() { return FLock.IsLocked(); }

protected:
  void Execute() override;

private:
  TThreadMethod FMethod;
  TWaitableLock FLock;
};

// Grows the calling thread's heap by bytes in a few steps, so that its next
// small allocations up to that size make no system call. A thread's first
// allocation gives it an arena of its own, which the C library grows a page
// at a time with an mprotect call each: some 430 calls for the compile of
// an empty script. Nothing is committed: the pages still cost only when
// first touched.
void ReserveThreadHeap(size_t bytes);

struct TCPUInfo {
  int32_t CoreCount;       // physical cores
  int32_t ThreadCount;     // logical processors online
  int32_t PhysicalMemory;  // MiB, 0 when unknown
};
// Read on first use: writing out the processor list takes the kernel some
// 0.3 ms, which a start would pay for every script.
const TCPUInfo& CPUInfo();

// Counts distinct (physical id, core id) pairs over the processors of a
// "/proc/cpuinfo" text.
int32_t CountPhysicalCores(const std::string& cpuinfo);

// Whether the calling thread's own script code is being stopped: the main
// code from the stop request on, a script thread once it is itself stopped
// (a stop of the main code alone leaves it running, and its waits wait on).
// Waits a stop must end early (a transfer, a socket read, a program run to
// its end, typing) ask this, and only this. The script host installs the
// question once; until then nothing is ever asked to stop.
void SetScriptStopQuery(bool (*query)());
bool ScriptStopRequested();

// The stop signals of a script process (a terminal's Ctrl+C, a kill). A
// terminal signals its whole foreground group at once, so a program the
// script waits for may end of the same signal before this process has taken
// it. StopSignalCame says whether a stop signal has come, counting one still
// on its way to its handler; AwaitStopSignalServed waits (bounded) until
// that signal was handed to the script as its stop. The script host installs
// both; until then no signal counts.
void SetStopSignalQuery(bool (*came)(), void (*awaitServed)());
bool StopSignalCame();
void AwaitStopSignalServed();
