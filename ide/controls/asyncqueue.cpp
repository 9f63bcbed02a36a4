/*
 * Each waiting call sits in a map under its own id, and the event posted to the main loop carries
 * just that id, so erasing the map entry is what cancels a call.
 */
#include "ide/controls/asyncqueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdint>
#include <map>

namespace {

struct TQueuedCall {
  const void* Owner;
  std::function<void()> Call;
};

// Main thread only, like the controls that use it.
std::map<uint64_t, TQueuedCall>& Pending() {
  static std::map<uint64_t, TQueuedCall> pending;
  return pending;
}

}  // namespace

void QueueAsyncCall(const void* Owner, std::function<void()> Call) {
  static uint64_t nextId = 0;
  const uint64_t id = nextId++;
  Pending().emplace(id, TQueuedCall{Owner, std::move(Call)});
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [id] {
        auto found = Pending().find(id);
        if (found == Pending().end()) return;
        // Moved out and erased before it runs, because the call may itself queue or remove calls
        // and so change the map.
        std::function<void()> call = std::move(found->second.Call);
        Pending().erase(found);
        call();
      },
      Qt::QueuedConnection);
}

void RemoveAsyncCalls(const void* Owner) {
  std::erase_if(Pending(), [Owner](const auto& entry) { return entry.second.Owner == Owner; });
}

int PendingAsyncCalls(const void* Owner) {
  int n = 0;
  for (const auto& [id, call] : Pending()) n += call.Owner == Owner;
  return n;
}
