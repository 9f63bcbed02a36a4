/*
 * Holds the handler lists behind the IDE's events, and the two start-up entries that create and
 * free the global bus. The numeric value of an event kind picks its list from a fixed array, and
 * registering, unregistering and notifying all go through that list. A managed registration keeps
 * a raw pointer to its list and uses it on destruction, so it must go before the bus does.
 */
#include "ide/ide_events.h"

#include <algorithm>

#include "core/initializations.h"

TTavikIDEEvents* TavikIDEEvents = nullptr;

void TNotifyEventList::Add(const TNotifyEvent& Handler, bool AsFirst) {
  // Erasing first keeps a handler in the list once: with A, B held, adding A again gives B, A.
  std::erase(FItems, Handler);
  if (AsFirst)
    FItems.insert(FItems.begin(), Handler);
  else
    FItems.push_back(Handler);
}

void TNotifyEventList::Remove(const TNotifyEvent& Handler) {
  // The base() of a reverse iterator is one past its element, hence the extra step; an absent
  // handler is ignored.
  const auto found = std::find(FItems.rbegin(), FItems.rend(), Handler);
  if (found != FItems.rend()) FItems.erase(std::next(found).base());
}

void TNotifyEventList::CallNotifyEvents(void* Sender) {
  // Lower the index, then clamp it to the current end: a handler that removed
  // itself or others never makes the walk skip or repeat a survivor.
  ptrdiff_t i = static_cast<ptrdiff_t>(FItems.size());
  while (true) {
    i = std::min(i - 1, static_cast<ptrdiff_t>(FItems.size()) - 1);
    if (i < 0) break;
    // Copied, since the handler may change the list while it runs and so move or erase this entry.
    const TNotifyEvent handler = FItems[static_cast<size_t>(i)];
    handler.Code(handler.Data, Sender);
  }
}

void TTavikIDEEvents::Notify(ETavikIDEEvent Kind, void* Sender) {
  FLists[static_cast<int>(Kind)].CallNotifyEvents(Sender);
}

void TTavikIDEEvents::Register(ETavikIDEEvent Kind, const TNotifyEvent& Handler, bool AsFirst) {
  FLists[static_cast<int>(Kind)].Add(Handler, AsFirst);
}

void TTavikIDEEvents::Unregister(ETavikIDEEvent Kind, const TNotifyEvent& Handler) {
  FLists[static_cast<int>(Kind)].Remove(Handler);
}

std::unique_ptr<TManagedEvent> TTavikIDEEvents::RegisterManaged(ETavikIDEEvent Kind, const TNotifyEvent& Handler,
                                                                bool AsFirst) {
  return std::make_unique<TManagedEvent>(Handler, AsFirst, &FLists[static_cast<int>(Kind)]);
}

TManagedEvent::TManagedEvent(const TNotifyEvent& Handler, bool AsFirst, TNotifyEventList* List)
    : FHandler(Handler), FList(List) {
  FList->Add(FHandler, AsFirst);
}

TManagedEvent::~TManagedEvent() { FList->Remove(FHandler); }

namespace {

void CreateIDEEvents() { TavikIDEEvents = new TTavikIDEEvents(); }

void FreeIDEEvents() {
  delete TavikIDEEvents;
  TavikIDEEvents = nullptr;
}

}  // namespace

void RegisterTavikIDEEvents() {
  // The static's initializer runs once, so repeated calls add no second pair of entries.
  static const bool registered = [] {
    AddInitMethod(0, &CreateIDEEvents, "TavikIDEEvents", 10);
    AddInitMethod(3, &FreeIDEEvents, "TavikIDEEvents", -10);
    return true;
  }();
  (void)registered;
}
