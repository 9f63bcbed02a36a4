/*
 * Leaks objects and threads on purpose, then checks the exact report lines, in creation order, and
 * how many destructors ran. The probes' destructors and a thread-exit signal add to shared
 * counters, while the fixture's output hook gathers the lines. Because the reports also delete
 * objects, the tests note addresses beforehand and do not touch a reported object once it may be
 * gone.
 */
#include "core/baseclass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

std::atomic<int> Destroyed{0};
std::atomic<int> ThreadsExited{0};

// Counts at thread exit, after a self-freeing thread has deleted its object.
struct TExitSignal {
  ~TExitSignal() { ++ThreadsExited; }
};

class TLeakProbe : public TTavikBaseClass {
public:
  ~TLeakProbe() override { ++Destroyed; }
};
class TOtherProbe : public TTavikBaseClass {};

// Runs until told to stop, or ends at once when asked to.
class TProbeThread : public TTavikBaseThread {
public:
  explicit TProbeThread(bool endAtOnce) : EndAtOnce(endAtOnce) {}
  // Waiting in the most derived destructor lets Execute finish while Gate and EndAtOnce still
  // exist; once this body ends, the members are destroyed.
  ~TProbeThread() override {
    TerminateAndWait();
    ++Destroyed;
  }
  TWaitableLock Gate;  // locked by the test to hold the thread
  const bool EndAtOnce;

protected:
  void Execute() override {
    // Built when the new thread passes here and destroyed as that thread exits, which is after
    // Execute has returned.
    thread_local TExitSignal exitSignal;
    (void)exitSignal;
    if (EndAtOnce) return;
    // While the test holds the gate the loop goes on; unlocking it or asking for termination ends
    // it.
    while (!Terminated() && !Gate.WaitLocked(5)) {
    }
  }
};

std::string Address(const void* p) { return Format("%p", p); }
std::string Yellow(const std::string& text) { return EncodeOutputLineFlags(2) + text; }

class LeakReport : public testing::Test {
protected:
  void SetUp() override {
    // ThreadsExited is not reset with it, so a test has to compare that counter with an earlier
    // reading.
    Destroyed = 0;
    OutputLineHook = [this](const std::string& s) {
      std::lock_guard<std::mutex> guard(FMutex);
      Lines.push_back(s);
    };
  }
  void TearDown() override { OutputLineHook = nullptr; }
  // Hands over the lines and leaves the list empty, so each check sees just what was printed since
  // the one before.
  std::vector<std::string> TakeLines() {
    std::lock_guard<std::mutex> guard(FMutex);
    return std::exchange(Lines, {});
  }

  std::mutex FMutex;
  std::vector<std::string> Lines;
};

// Polls for about 10 s (2000 waits of 5 ms), then evaluates the condition once more for the
// result, so the condition must bear repeated calls.
template <class F>
bool Eventually(F condition) {
  for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

}  // namespace

TEST_F(LeakReport, ListsExactlyTheObjectsStillAlive) {
  auto* plain = new TLeakProbe;
  auto* named = new TLeakProbe;
  named->Name = "screen";
  auto* freed = new TLeakProbe;
  auto* silent = new TLeakProbe;
  silent->FreeOnTerminate = true;
  auto* other = new TOtherProbe;
  delete freed;
  EXPECT_EQ(GetTrackedObjects<TLeakProbe>(), (std::vector<TLeakProbe*>{plain, named, silent}));
  EXPECT_EQ(GetTrackedObjects<TTavikBaseClass>().size(), 4u);
  const std::string plainAt = Address(plain), namedAt = Address(named), otherAt = Address(other);

  PrintLeakedObjects();
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             Yellow("The following objects were not freed:"),
                             Yellow("  TLeakProbe (" + plainAt + ")"),
                             Yellow("  TLeakProbe (" + namedAt + ") \"screen\""),
                             Yellow("  TOtherProbe (" + otherAt + ")"),
                         }));
  // One from the delete above and three from the report: plain, named and silent. The
  // FreeOnTerminate object gets no line but is deleted all the same; TOtherProbe does not count
  // itself.
  EXPECT_EQ(Destroyed, 4);
  EXPECT_EQ(TrackedObjects()->Count(), 0);
  PrintLeakedObjects();  // no header without a line under it
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(LeakReport, OnlyFreeOnTerminateObjectsLeaveNoLine) {
  (new TLeakProbe)->FreeOnTerminate = true;
  PrintLeakedObjects();
  EXPECT_TRUE(TakeLines().empty());
  EXPECT_EQ(Destroyed, 1);
}

// A worker's own objects stay out of the report, which must not free them
// under the worker; the scope covers only its thread and only its lifetime.
TEST_F(LeakReport, ObjectsMadeUnderAnUntrackedScopeAreNotListed) {
  TLeakProbe* mine = nullptr;
  TLeakProbe* elsewhere = nullptr;
  {
    TUntrackedObjectsScope untracked;
    mine = new TLeakProbe;
    std::thread([&] { elsewhere = new TLeakProbe; }).join();
  }
  auto* after = new TLeakProbe;
  EXPECT_EQ(GetTrackedObjects<TLeakProbe>(), (std::vector<TLeakProbe*>{elsewhere, after}));
  PrintLeakedObjects();
  // These two are elsewhere and after, which with the header make three lines. The untracked
  // object stays with its owner, hence the delete below.
  EXPECT_EQ(Destroyed, 2);
  EXPECT_EQ(TakeLines().size(), 3u);
  delete mine;
  EXPECT_EQ(Destroyed, 3);
}

TEST_F(LeakReport, ThreadsRunningLeakedAndFreeingThemselves) {
  auto* running = new TProbeThread(false);
  running->Name = "mover";
  running->Gate.Lock();
  running->Start();
  auto* finished = new TProbeThread(true);
  finished->Start();
  auto* selfFreeing = new TProbeThread(false);
  selfFreeing->Gate.Lock();
  selfFreeing->FreeOnTerminate = true;
  selfFreeing->Start();
  auto* neverStarted = new TProbeThread(true);
  // Without this wait the short thread could still be listed as running.
  ASSERT_TRUE(Eventually([&] { return finished->Finished(); }));
  const std::string runningAt = Address(running), finishedAt = Address(finished),
                    selfAt = Address(selfFreeing), neverAt = Address(neverStarted);

  // A thread that was not started is listed as running too, while the finished one is left for the
  // leak report.
  PrintRunningThreads();
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             Yellow("The following threads were still running:"),
                             Yellow("  TProbeThread (" + runningAt + ") \"mover\""),
                             Yellow("  TProbeThread (" + selfAt + ")"),
                             Yellow("  TProbeThread (" + neverAt + ")"),
                         }));
  PrintLeakedThreads();
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             Yellow("The following threads were not freed:"),
                             Yellow("  TProbeThread (" + finishedAt + ")"),
                         }));
  EXPECT_EQ(TrackedThreads()->Count(), 0);
  // Gone by now are running, finished and neverStarted. The first ended although its gate was
  // still locked, because termination also ends its loop.
  EXPECT_EQ(Destroyed, 3);  // the self-freeing thread is still alive
  // Read before the gate opens, since the thread may delete itself and exit at any moment
  // afterwards.
  const int exitedBefore = ThreadsExited;
  selfFreeing->Gate.Unlock();
  EXPECT_TRUE(Eventually([&] { return ThreadsExited == exitedBefore + 1; }));
  EXPECT_EQ(Destroyed, 4);
}
