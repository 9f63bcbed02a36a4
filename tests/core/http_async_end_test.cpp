// Ending the background requests (what the program does before it exits):
// a request still waiting for its server fails at once instead of running
// on into the process's exit, and later requests fail without starting.
// Its own binary: the ending lasts for the rest of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "core/http_async.h"
#include "tests/core/http_test_server.h"

namespace {

// The threads of this process, the exiting ones included.
long ThreadCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
}

TEST(BackgroundRequests, EndingStopsRunningOnesAndRefusesNewOnes) {
  std::atomic<bool> release{false};
  TTestHTTPServer server([&](const TTestRequest&) {
    // The server answers only once the test is over.
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TTestResponse{200, "late", {}};
  });
  const long threadsBefore = ThreadCount();
  std::atomic<int> finished{0};
  std::string error;
  ASyncHTTPGet(server.URL("/slow"), {}, [&](const TASyncHTTPResult& r) {
    error = r.Exception;
    ++finished;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is under way
  EndBackgroundRequests();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(error.empty());
  // The request's thread is gone, not only done with its work: what the
  // libraries keep per thread is freed as it exits, before the process ends.
  EXPECT_EQ(ThreadCount(), threadsBefore);

  std::string later;
  ASyncHTTPGet(server.URL("/slow"), {}, [&](const TASyncHTTPResult& r) { later = r.Exception; });
  EndBackgroundRequests();
  EXPECT_EQ(later, "The program is ending");
  release = true;
}

}  // namespace
