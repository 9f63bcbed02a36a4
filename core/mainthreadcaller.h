// Work a worker carries to the main thread and waits for, where the main
// thread may meanwhile be destroying what the worker serves: once the
// destroyer abandons the caller, a waiting call returns at once and later
// calls return without running, so the destroyer can join the worker
// without waiting on itself.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TMainThreadCaller {
public:
  TMainThreadCaller();

  // Runs Work on the main thread (at once when called there) and waits for
  // it; an exception of Work reaches the caller. False when the caller was
  // abandoned before Work ended: Work then did not run.
  bool Call(std::function<void()> Work);
  // Main thread only, so that no Work is running meanwhile.
  void Abandon();
  bool Abandoned() const;

private:
  // Shared with the queued work, which may be drained after the caller
  // has gone.
  struct TState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Abandoned = false;
  };
  std::shared_ptr<TState> FState;
};
