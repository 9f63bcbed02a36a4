/*
 * Runs small script procedures on real threads and checks how those threads start, stop and wait.
 * The fixture compiles one script and binds its native calls to static functions; test bodies
 * start threads on procedures looked up by name, then poll the script's global counters to see
 * what ran. Natives run on script threads and hand their findings back through atomics in the
 * fixture. The last two tests use no script: they drive a lock and a callback gate directly from
 * plain C++ threads.
 */
#include "host/scriptthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/base.h"
#include "core/threading.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/foundation/nlstrings.h"
#include "engine/foundation/nlwakeup.h"
#include "host/scriptcompiler.h"

namespace {

using namespace std::chrono;

// Script procedures that take their thread as Self, over counters the test
// reads; StopSelf and Chain are natives the script calls.
constexpr const char* Script =
    "var Ticks, Slow, InRun, Overlaps, Chained: Int32;\n"
    "procedure Tick(Self: Pointer); begin Ticks := Ticks + 1; end;\n"
    "procedure SlowTick(Self: Pointer);\n"
    "begin\n"
    "  if InRun > 0 then Overlaps := Overlaps + 1;\n"
    "  InRun := InRun + 1;\n"
    "  Sleep(30);\n"
    "  InRun := InRun - 1;\n"
    "  Slow := Slow + 1;\n"
    "end;\n"
    "procedure StopAndChain(Self: Pointer); begin Chain(Self); StopSelf(Self); end;\n"
    "procedure ChainedOnce(Self: Pointer); begin Chained := Chained + 1; StopSelf(Self); end;\n"
    "procedure AskSelf(Self: Pointer); begin WaitOnSelf(Self); end;\n"
    "procedure AskStop(Self: Pointer); begin NoteStop(Self); end;\n"
    "begin end.";

struct TScriptFixture : testing::Test {
  TScriptCompiler Compiler{Script, "threads.tavik"};
  // The natives are static functions and receive no fixture, so they reach the running test
  // through this pointer.
  static inline TScriptFixture* Current = nullptr;
  // Written by Chain on a script thread and read by the test. It is only compared with null: the
  // thread it names frees itself, so the pointer may already dangle.
  std::atomic<TTavikThreadSchedule*> Second{nullptr};

  void SetUp() override {
    // Set before any script can run, since the natives dereference it unchecked.
    Current = this;
    Compiler.addGlobalFunc("procedure StopSelf(Self: Pointer);", reinterpret_cast<void*>(&StopSelf));
    Compiler.addGlobalFunc("procedure Chain(Self: Pointer);", reinterpret_cast<void*>(&Chain));
    Compiler.addGlobalFunc("procedure WaitOnSelf(Self: Pointer);", reinterpret_cast<void*>(&WaitOnSelf));
    Compiler.addGlobalFunc("procedure NoteStop(Self: Pointer);", reinterpret_cast<void*>(&NoteStop));
    Compiler.Compile();
  }
  static void StopSelf(void** params, void*) { static_cast<TThread*>(LoadManaged(params[0]))->Terminate(); }
  static void Chain(void**, void*) {
    auto* next = new TTavikThreadSchedule(Current->Compiler.Emitter, Current->Method("ChainedOnce"), 1000);
    // The thread's address exists only after construction, so Self is filled in afterwards, and
    // before Start, because the procedure may run as soon as the thread does.
    const_cast<TScriptMethod&>(next->Method).Self = next;
    next->FreeOnTerminate = true;
    Current->Second = next;
    next->Start();
  }
  static void WaitOnSelf(void** params, void*) {
    Current->SelfWait = static_cast<TTavikThread*>(LoadManaged(params[0]))->WaitForTerminate(5000) ? 1 : 0;
  }
  // -1 means the script has not asked yet; 0 and 1 are the answers False and True.
  std::atomic<int32_t> SelfWait{-1};
  static void NoteStop(void**, void*) { Current->ThreadStopping = ScriptStopRequested() ? 1 : 0; }
  std::atomic<int32_t> ThreadStopping{-1};
  // Threads held in a test body's unique_ptr are gone by now; this stops those that free
  // themselves, such as Chain's, before Compiler is destroyed.
  void TearDown() override { StopScriptThreads(Compiler.Emitter); }

  // Gives null for a name that is no global variable, and callers dereference the result at once,
  // so the name must be declared in Script.
  TNoltGlobalVar* Global(const char* name) {
    return dynamic_cast<TNoltGlobalVar*>(Compiler.GlobalDeclarations->Get(name, cpNone));
  }
  int32_t Counter(const char* name) {
    return std::atomic_ref<int32_t>(*static_cast<int32_t*>(Global(name)->Ptr)).load();
  }
  // A procedure's global holds its code position, which is copied out bytewise. Self stays null
  // here and must be set before the thread starts.
  TScriptMethod Method(const char* name) {
    TCodePos pos;
    std::memcpy(&pos, Global(name)->Ptr, sizeof pos);
    return {pos.Value, nullptr};
  }
  // The thread itself is Self of every method it runs.
  template <class T, class... A>
  std::unique_ptr<T> Start(const char* method, A... args) {
    auto thread = std::make_unique<T>(Compiler.Emitter, Method(method), args...);
    const_cast<TScriptMethod&>(thread->Method).Self = thread.get();
    thread->Start();
    return thread;
  }
  template <class Condition>
  static bool Within(milliseconds limit, Condition condition) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of zero.
    const auto end = steady_clock::now() + limit;
    while (!condition()) {
      if (steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
};

// The schedule waits a minute between ticks: only a terminate that wakes it
// ends it within the ten seconds waited for.
TEST_F(TScriptFixture, TerminatingAWaitingScheduleEndsItAtOnce) {
  auto schedule = Start<TTavikThreadSchedule>("Tick", 60000);
  ASSERT_TRUE(Within(5s, [&] { return Counter("Ticks") == 1; }));
  schedule->Terminate();
  EXPECT_TRUE(schedule->WaitForTerminate(10000));
  EXPECT_EQ(Counter("Ticks"), 1);
}

TEST_F(TScriptFixture, ASlowMethodNeverOverlapsItself) {
  // With a 1 ms interval and a 30 ms body, the next tick falls due many times during each run,
  // which gives an overlap every chance to show.
  auto schedule = Start<TTavikThreadSchedule>("SlowTick", 1);
  ASSERT_TRUE(Within(5s, [&] { return Counter("Slow") >= 4; }));
  schedule->Terminate();
  ASSERT_TRUE(schedule->WaitForTerminate(5000));
  EXPECT_EQ(Counter("Overlaps"), 0);
}

TEST_F(TScriptFixture, AScheduleThatStopsItselfAndStartsAnotherEnds) {
  auto first = Start<TTavikThreadSchedule>("StopAndChain", 1000);
  // Neither waits out its 1000 ms interval after stopping itself.
  EXPECT_TRUE(first->WaitForTerminate(500));
  EXPECT_TRUE(Within(500ms, [&] { return Counter("Chained") == 1 && Second.load() != nullptr; }));
}

TEST_F(TScriptFixture, WaitForTerminateOnAFinishedThreadAndOnItself) {
  auto thread = Start<TTavikThread>("Tick");
  EXPECT_TRUE(thread->WaitForTerminate(5000));
  EXPECT_TRUE(thread->WaitForTerminate(0));
  auto endless = Start<TTavikThreadSchedule>("Tick", 1000);
  EXPECT_FALSE(endless->WaitForTerminate(20));
  // Waiting for itself would never end: it answers False at once.
  auto asking = Start<TTavikThread>("AskSelf");
  // Shorter than the 5000 ms WaitOnSelf allows itself, so a self-wait that really blocked would
  // fail here.
  ASSERT_TRUE(asking->WaitForTerminate(1000));
  EXPECT_EQ(SelfWait.load(), 0);
}

TEST_F(TScriptFixture, StoppingTheCodeStopsItsThreads) {
  auto* schedule = new TTavikThreadSchedule(Compiler.Emitter, Method("SlowTick"), 1);
  const_cast<TScriptMethod&>(schedule->Method).Self = schedule;
  schedule->FreeOnTerminate = true;
  schedule->Start();
  ASSERT_TRUE(Within(5s, [&] { return Counter("Slow") >= 1; }));
  StopScriptThreads(Compiler.Emitter);
  // Read only after the stop returned. A surviving schedule would count again in about 31 ms (1 ms
  // interval, 30 ms body), inside the 50 ms pause.
  const int32_t after = Counter("Slow");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Counter("Slow"), after);
}

// The stop question has one answer per caller: a stop of the main code is
// no stop of a script thread, which runs on (its waits waiting) until it is
// stopped itself.
TEST_F(TScriptFixture, AStopOfTheMainCodeIsNoStopOfAThread) {
  InstallScriptStopQuery();
  NoltWakeWaits();
  EXPECT_TRUE(ScriptStopRequested());
  auto thread = Start<TTavikThread>("AskStop");
  EXPECT_TRUE(Within(60s, [&] { return ThreadStopping.load() != -1; }));
  EXPECT_EQ(ThreadStopping.load(), 0);
  NoltClearWakeUp();
  EXPECT_FALSE(ScriptStopRequested());
}

TEST(TTavikLock, ReEntrantForItsHolderOnly) {
  TTavikLock lock(false);
  lock.Enter();
  EXPECT_TRUE(lock.TryEnter());
  // Starts true so that the later False can only come from the other thread's TryEnter.
  bool other = true;
  bool leaveRaised = false;
  std::thread([&] {
    other = lock.TryEnter();
    try {
      lock.Leave();
    } catch (const ETavikException& e) {
      leaveRaised = std::string(e.what()) == "Lock is not held by this thread";
    }
  }).join();
  EXPECT_FALSE(other);
  EXPECT_TRUE(leaveRaised);
  // Enter and the successful TryEnter each took a hold, so two leaves are needed before another
  // thread can get in; the refused Leave above released neither.
  lock.Leave();
  lock.Leave();
  std::thread([&] {
    other = lock.TryEnter();
    if (other) lock.Leave();
  }).join();
  EXPECT_TRUE(other);
}

// The gate of a script's callbacks: a call under way when it closes is
// woken through its unblock and waited for; later calls are skipped.
TEST(TScriptCallbackGate, ClosingWakesTheCallInsideAndSkipsLaterOnes) {
  TScriptCallbackGate gate;
  std::atomic<bool> inside{false}, woken{false}, ran{false};
  std::thread caller([&] {
    gate.Pass(
        [&] {
          inside = true;
          while (!woken) std::this_thread::sleep_for(1ms);
        },
        [&] { woken = true; });
  });
  while (!inside) std::this_thread::sleep_for(1ms);
  // The caller is known to be inside by now. It loops until woken is set, so a Close that waited
  // without running the unblock would hang here.
  gate.Close();
  EXPECT_TRUE(woken);
  caller.join();
  EXPECT_FALSE(gate.Pass([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
