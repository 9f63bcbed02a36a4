// Ending the background requests (what the program does before it exits):
// a request still waiting for its server fails at once instead of running
// on into the process's exit, and later requests fail without starting.
// Its own binary: the ending lasts for the rest of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/http_async.h"
#include "tests/core/http_test_server.h"

namespace {

// Stands for what a library keeps per thread and frees as the thread exits
// (the TLS library's error state): slow to go, so that a wait that does not
// join the thread returns before it is gone.
std::atomic<bool> ThreadStateFreed{false};
struct TThreadState {
  ~TThreadState() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ThreadStateFreed = true;
  }
};

TEST(BackgroundRequests, EndingStopsRunningOnesAndRefusesNewOnes) {
  std::atomic<bool> release{false};
  TTestHTTPServer server([&](const TTestRequest&) {
    // The server answers only once the test is over.
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TTestResponse{200, "late", {}};
  });
  std::atomic<int> finished{0};
  std::string error;
  ASyncHTTPGet(server.URL("/slow"), {}, [&](const TASyncHTTPResult& r) {
    static thread_local TThreadState state;
    error = r.Exception;
    ++finished;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is under way
  EndBackgroundRequests();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(error.empty());
  // The request's thread is gone, not only done with its work: what the
  // libraries keep per thread is freed before the process goes on to exit.
  EXPECT_TRUE(ThreadStateFreed);

  std::string later;
  ASyncHTTPGet(server.URL("/slow"), {}, [&](const TASyncHTTPResult& r) { later = r.Exception; });
  EndBackgroundRequests();
  EXPECT_EQ(later, "The program is ending");
  release = true;
}

}  // namespace
