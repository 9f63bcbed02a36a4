// Calls an object queues for later on the widget layer's call queue. The
// layer carries a plain pointer; the calls themselves wait here, in queue
// order. Clearing (or destroying) the holder withdraws the calls still
// waiting, so no queued call outlives the object that holds them.
#pragma once

#include <deque>
#include <functional>

class TQueuedCalls {
public:
  TQueuedCalls() = default;
  TQueuedCalls(const TQueuedCalls&) = delete;
  TQueuedCalls& operator=(const TQueuedCalls&) = delete;
  ~TQueuedCalls() { Clear(); }

  void Queue(std::function<void()> Call);
  void Clear();
  // Runs the calls still waiting, in queue order, instead of later.
  void RunAll();
  int Pending() const { return int(FCalls.size()); }

private:
  static void Run(void* Self);
  std::deque<std::function<void()>> FCalls;
};
