#include "core/mainthreadcaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/base.h"
#include "core/threading.h"

namespace {

// Serves the main thread's queue until the worker has ended.
void ServeUntilDone(TThreaded& Worker) {
  while (!Worker.Finished()) {
    DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Worker.WaitFor();
}

TEST(TMainThreadCaller, RunsTheWorkOnTheMainThreadAndCarriesItsErrorBack) {
  TMainThreadCaller caller;
  bool onMain = false, ran = false, raised = false;
  std::unique_ptr<TThreaded> worker(RunInThread(
      [&] {
        ran = caller.Call([&] { onMain = IsMainThread(); });
        try {
          caller.Call([] { RaiseTavikException("broken"); });
        } catch (const ETavikException& e) {
          raised = std::string(e.what()) == "broken";
        }
      },
      false));
  ServeUntilDone(*worker);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(raised);
}

TEST(TMainThreadCaller, AbandonedItReleasesTheWaiterAndNeverRunsTheWork) {
  auto caller = std::make_unique<TMainThreadCaller>();
  std::atomic<bool> calling{false}, ran{false}, result{true};
  std::unique_ptr<TThreaded> worker(RunInThread(
      [&] {
        calling = true;
        result = caller->Call([&] { ran = true; });
      },
      false));
  while (!calling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The main thread is busy destroying: it abandons, joins, frees.
  caller->Abandon();
  worker->WaitFor();
  caller.reset();
  // The queued work, if it was queued, finds its caller gone and does nothing.
  DrainMainThreadQueue();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);

  TMainThreadCaller done;
  done.Abandon();
  EXPECT_FALSE(done.Call([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
