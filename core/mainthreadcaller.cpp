#include "core/mainthreadcaller.h"

#include <exception>

#include "core/threading.h"

TMainThreadCaller::TMainThreadCaller() : FState(std::make_shared<TState>()) {}

bool TMainThreadCaller::Call(std::function<void()> Work) {
  if (IsMainThread()) {
    if (Abandoned()) return false;
    Work();
    return true;
  }
  struct TCall {
    bool Done = false;
    std::exception_ptr Error;
  };
  auto call = std::make_shared<TCall>();
  if (Abandoned()) return false;
  QueueOnMainThread([state = FState, call, work = std::move(Work)] {
    {
      std::lock_guard<std::mutex> guard(state->Lock);
      if (state->Abandoned) return;
    }
    // Abandoning happens on this thread too: what the work serves cannot
    // go while it runs.
    std::exception_ptr error;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(state->Lock);
    call->Done = true;
    call->Error = error;
    state->Changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(FState->Lock);
  FState->Changed.wait(lock, [&] { return call->Done || FState->Abandoned; });
  if (!call->Done) return false;
  if (call->Error) std::rethrow_exception(call->Error);
  return true;
}

void TMainThreadCaller::Abandon() {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Abandoned = true;
  FState->Changed.notify_all();
}

bool TMainThreadCaller::Abandoned() const {
  std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Abandoned;
}
