#include "ide/controls/queuedcalls.h"

#include "ide/widgets/gui_application.h"

void TQueuedCalls::Queue(std::function<void()> Call) {
  FCalls.push_back(std::move(Call));
  gui::QueueAsyncCall(&Run, this, this);
}

void TQueuedCalls::Clear() {
  gui::RemoveAsyncCalls(this);
  FCalls.clear();
}

void TQueuedCalls::RunAll() {
  gui::RemoveAsyncCalls(this);
  while (!FCalls.empty()) {
    // Taken out first: the call may queue more, or destroy the holder's owner.
    std::function<void()> call = std::move(FCalls.front());
    FCalls.pop_front();
    call();
  }
}

void TQueuedCalls::Run(void* Self) {
  auto* calls = static_cast<TQueuedCalls*>(Self);
  // Taken out first: the call may destroy the holder.
  std::function<void()> call = std::move(calls->FCalls.front());
  calls->FCalls.pop_front();
  call();
}
