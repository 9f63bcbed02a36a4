/*
 * Checks how work moves between the main thread and workers, how exceptions raised on either side
 * end up as output lines, and how stacks, locks and heaps are set up. The tests run on the main
 * thread, so they drain its queue or run its loop themselves. Output hook, wake-up callback, queue
 * and quit request are shared by the whole process, so a test that sets or fills one also clears
 * or drains it. Callbacks mostly capture locals by reference, which makes waiting for the worker
 * before leaving the scope part of each such test.
 */
#include "core/threading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "core/base.h"

namespace {

// Collects output lines from any thread while it exists.
class TCapturedLines {
public:
  // The hook holds this pointer, so the object must outlive the threads that may print. Tests
  // declare it before the worker, which is then destroyed first.
  TCapturedLines() {
    OutputLineHook = [this](const std::string& s) {
      std::lock_guard<std::mutex> guard(FMutex);
      FLines.push_back(s);
    };
  }
  ~TCapturedLines() { OutputLineHook = nullptr; }
  // Returns a copy made under the lock, so a test can compare it while another thread still adds
  // lines.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(FMutex);
    return FLines;
  }

private:
  std::mutex FMutex;
  std::vector<std::string> FLines;
};

// Polls until the condition holds; gives up after a generous while so that a
// fault shows as a failed expectation rather than a hang.
template <class F>
bool Eventually(F condition) {
  // 2000 rounds of 5 ms give the condition about 10 seconds.
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, since the condition may have come true during the final sleep.
  return condition();
}

size_t CurrentStackSize() {
  pthread_attr_t attr;
  // Reads the attributes of the running thread, not the defaults for new ones; the attribute
  // object may own memory and is destroyed after use.
  pthread_getattr_np(pthread_self(), &attr);
  size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

}  // namespace

TEST(RunOnMainThread, OnMainThreadRunsDirectlyAndRaisesToCaller) {
  TCapturedLines out;
  ASSERT_TRUE(IsMainThread());
  // On the main thread the exception passes straight to the caller, so no line is printed.
  EXPECT_THROW(RunOnMainThread([] { RaiseTavikException("boom"); }), ETavikException);
  EXPECT_TRUE(out.Lines().empty());
}

TEST(RunOnMainThread, FromWorkerRaisingWorkPrintsOneLineAndWorkerGoesOn) {
  TCapturedLines out;
  std::atomic<bool> ranOnMain{false}, workerWentOn{false};
  std::unique_ptr<TThreaded> worker(RunInThread(
      [&] {
        // From a worker the exception does not come back: it becomes an output line and the call
        // returns normally.
        RunOnMainThread([&] {
          ranOnMain = IsMainThread();
          RaiseTavikException("boom %d", 7);
        });
        workerWentOn = true;
        // Ends the loop below, which otherwise would keep the test waiting.
        QuitMainLoop();
      },
      false));
  // The loop must run before WaitFor: the worker needs the main thread to carry out its call, so
  // waiting first would block both.
  RunMainLoop();
  worker->WaitFor();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(workerWentOn);
  EXPECT_EQ(out.Lines(), std::vector<std::string>{"RunOnMainThread exception: boom 7"});
}

TEST(QueueOnMainThread, RunsInPostingOrderOnMainThreadAndReportsExceptions) {
  TCapturedLines out;
  std::atomic<int> wakeUps{0};
  SetMainThreadWakeUp([&] { ++wakeUps; });
  std::vector<int> order;
  std::unique_ptr<TThreaded> worker(RunInThread(
      [&] {
        QueueOnMainThread([&] { order.push_back(IsMainThread() ? 1 : -1); });
        QueueOnMainThread([] { RaiseTavikException("queued failure"); });
        QueueOnMainThread([&] { order.push_back(IsMainThread() ? 2 : -2); });
      },
      false));
  // Once the worker has ended, all three calls are posted and the counters can be read without a
  // race.
  worker->WaitFor();
  // The callback refers to a local counter and must not outlive this test.
  SetMainThreadWakeUp(nullptr);
  EXPECT_EQ(wakeUps, 3);
  EXPECT_TRUE(order.empty());  // nothing runs until the main loop drains
  // The raising call counts as well, so the result is 3 although only two calls add to the list.
  // The calls refer to locals, so they have to be drained here.
  EXPECT_EQ(DrainMainThreadQueue(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(out.Lines(), std::vector<std::string>{"QueueOnMainThread exception: queued failure"});
  EXPECT_EQ(DrainMainThreadQueue(), 0);
}

TEST(RunMainLoop, QuitBeforeTheLoopStartsStillEndsItAfterQueuedCalls) {
  int ran = 0;
  QueueOnMainThread([&] { ++ran; });
  // The request is remembered until the loop starts, and the call queued before it still runs.
  QuitMainLoop();
  RunMainLoop();
  EXPECT_EQ(ran, 1);
}

TEST(RunInThread, ReportsExceptionsAndUsesTwoMiBStack) {
  TCapturedLines out;
  size_t stack = 0;
  bool onMain = true;
  // With false as the last argument the caller owns the thread object and deletes it after
  // WaitFor.
  TThreaded* thread = RunInThread(
      [&] {
        stack = CurrentStackSize();
        onMain = IsMainThread();
        // Raises on a worker, so it comes after the values checked below have been stored.
        AssertMainThread("TScriptTab.Run");
      },
      false);
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  delete thread;
  EXPECT_FALSE(onMain);
  // 2097152 bytes are 2 MiB. The upper bound leaves room for rounding but rules out the usual 8
  // MiB default of Linux.
  EXPECT_GE(stack, 2097152u);
  EXPECT_LT(stack, 2 * 2097152u);
  EXPECT_EQ(out.Lines(), std::vector<std::string>{"RunInThread exception: Not called on main thread: TScriptTab.Run"});
}

std::atomic<bool> WorkerExited{false};
// Set at thread exit, after a self-freeing thread has deleted its object.
struct TExitSignal {
  ~TExitSignal() { WorkerExited = true; }
};

TEST(RunInThread, FreeOnTerminateThreadFreesItself) {
  // Once the thread is gone, a leak or double free shows under the sanitizer build.
  RunInThread(
      [] {
        // Must be declared inside the thread's function: it is constructed when the worker passes
        // this line and destroyed when that worker exits.
        thread_local TExitSignal exitSignal;
        (void)exitSignal;
      },
      true);
  // The thread object may already be deleted, so the test polls a flag instead of waiting on the
  // object.
  EXPECT_TRUE(Eventually([] { return WorkerExited.load(); }));
}

TEST(TIdleThread, RunsOncePerWakeAndIsBusyUntilTheMethodReturns) {
  TWaitableLock gate;
  // Locked before the first run so that the method blocks and the busy state can be observed.
  gate.Lock();
  std::atomic<int> runs{0};
  size_t stack = 0;
  {
    // The inner scope destroys the idle thread before the final checks, which show that
    // destruction causes no further run.
    TIdleThread idle([&] {
      stack = CurrentStackSize();
      gate.WaitLocked();
      ++runs;
    });
    EXPECT_TRUE(idle.Suspended());
    EXPECT_TRUE(idle.IsIdle());
    idle.Run();
    EXPECT_FALSE(idle.IsIdle());
    gate.Unlock();
    EXPECT_TRUE(Eventually([&] { return idle.IsIdle(); }));
    EXPECT_EQ(runs, 1);
    idle.Run();
    // The counter rises before the method returns, so a count of 2 alone does not mean the thread
    // is idle again.
    EXPECT_TRUE(Eventually([&] { return runs == 2 && idle.IsIdle(); }));
  }
  EXPECT_EQ(runs, 2);
  EXPECT_GE(stack, 262144u);
  EXPECT_LT(stack, 2 * 262144u);
}

TEST(TWaitableLock, WaitersBlockWhileLocked) {
  TWaitableLock lock;
  EXPECT_FALSE(lock.IsLocked());
  lock.Lock();
  EXPECT_TRUE(lock.IsLocked());
  // The lock is still held, so the timed wait gives up and returns false.
  EXPECT_FALSE(lock.WaitLocked(10));
  // Another thread does the unlocking, so the lock is not tied to the thread that took it.
  std::thread unlocker([&] { lock.Unlock(); });
  lock.WaitLocked();
  unlocker.join();
  EXPECT_TRUE(lock.WaitLocked(0));
  lock.Unlock();  // a second unlock changes nothing
  EXPECT_FALSE(lock.IsLocked());
}

TEST(CPUInfo, CountsDistinctPackageAndCorePairs) {
  struct Case { const char* text; int32_t cores; };
  const Case cases[] = {
      // two hyper-threads of one core
      {"processor\t: 0\nphysical id\t: 0\ncore id\t\t: 0\n\nprocessor\t: 1\nphysical id\t: 0\ncore id\t\t: 0\n", 1},
      // the same core id in two packages
      {"processor : 0\nphysical id : 0\ncore id : 0\nprocessor : 1\nphysical id : 1\ncore id : 0\n", 2},
      // core ids given as cpu numbers
      {"processor : 0\ncpu number : 0\nprocessor : 1\ncpu number : 1\nprocessor : 2\ncpu number : 1\n", 2},
      {"", 0},
  };
  // In the third case the numbers are 0, 1 and 1, which makes two distinct cores.
  for (const auto& c : cases) EXPECT_EQ(CountPhysicalCores(c.text), c.cores) << c.text;
  EXPECT_GT(CPUInfo().CoreCount, 0);
  EXPECT_GE(CPUInfo().ThreadCount, CPUInfo().CoreCount);
  EXPECT_GT(CPUInfo().PhysicalMemory, 0);
}

#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator keeps no arenas
TEST(ReserveThreadHeap, GrowsTheThreadsHeapAtOnce) {
  // The size of the writable mapping that holds a small block of the thread.
  auto writableAround = [](const void* p) -> size_t {
    // A line reads like "from-to rw-p ...". After the two hexadecimal numbers the rest starts with
    // a space, so the access flags begin at index 1.
    std::ifstream maps("/proc/self/maps");
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::string rest;
    const auto at = reinterpret_cast<uintptr_t>(p);
    while (maps >> std::hex >> from >> dash >> to && std::getline(maps, rest))
      if (from <= at && at < to) return rest.compare(1, 2, "rw") == 0 ? to - from : 0;
    return 0;
  };
  size_t grown = 0;
  std::thread([&] {
    // Reserves 4 MiB first; the small block allocated next must then lie in a writable mapping at
    // least that large.
    ReserveThreadHeap(4 << 20);
    std::unique_ptr<char[]> block(new char[100]);
    grown = writableAround(block.get());
  }).join();
  EXPECT_GE(grown, size_t(4) << 20);
}
#endif
