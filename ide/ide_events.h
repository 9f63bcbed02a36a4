// The IDE's event bus: windows and tools learn of things that happen
// elsewhere in the IDE (a tab loaded, the caret moved, a script started)
// without knowing each other. One handler list per event kind; Notify walks
// a list from its last entry to its first, so the newest registration runs
// first and handlers inserted with AsFirst run last.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

enum class ETavikIDEEvent : uint8_t {
  CODETOOLS_SETUP,
  TAB_CARETMOVED,
  TAB_MODIFIED,
  TAB_LOADED,
  TAB_SEARCH,
  TAB_BEFORECHANGE,
  TAB_CHANGE,
  TAB_ADDED,
  TAB_CLOSED,
  DOCK_DOCKED,
  DOCK_FLOATING,
  DOCK_SPLITTER_DBLCLICK,
  SCRIPTSTATE_CHANGE,
  MOUSELOGGER_CHANGE,
  FUNCTIONLIST_SELECTION,
  TARGET_SELECTED,
  RESERVED  // a list exists; nothing sends or listens
};
inline constexpr int TavikIDEEventCount = 17;

// A method taking the sender: code and data, compared by both.
struct TNotifyEvent {
  void (*Code)(void* Data, void* Sender) = nullptr;
  void* Data = nullptr;
  bool operator==(const TNotifyEvent&) const = default;
};

// TNotifyEvent for Object->*Method(Sender).
template <auto Method, class C>
TNotifyEvent MakeNotifyEvent(C* Object) {
  return {[](void* data, void* sender) { (static_cast<C*>(data)->*Method)(sender); }, Object};
}

// A list that holds each handler once: adding one already present moves it.
class TNotifyEventList {
public:
  void Add(const TNotifyEvent& Handler, bool AsFirst);
  void Remove(const TNotifyEvent& Handler);
  // Last to first; handlers may remove themselves or others meanwhile.
  void CallNotifyEvents(void* Sender);
  size_t Count() const { return FItems.size(); }

private:
  std::vector<TNotifyEvent> FItems;
};

class TManagedEvent;

class TTavikIDEEvents {
public:
  void Notify(ETavikIDEEvent Kind, void* Sender);
  void Register(ETavikIDEEvent Kind, const TNotifyEvent& Handler, bool AsFirst = false);
  void Unregister(ETavikIDEEvent Kind, const TNotifyEvent& Handler);
  // The registration lives as long as the returned object, which the
  // listener keeps beside itself (its destruction removes the handler).
  std::unique_ptr<TManagedEvent> RegisterManaged(ETavikIDEEvent Kind, const TNotifyEvent& Handler,
                                                 bool AsFirst = false);

  size_t HandlerCount(ETavikIDEEvent Kind) const { return FLists[static_cast<int>(Kind)].Count(); }

private:
  std::array<TNotifyEventList, TavikIDEEventCount> FLists;
};

class TManagedEvent {
public:
  TManagedEvent(const TNotifyEvent& Handler, bool AsFirst, TNotifyEventList* List);
  ~TManagedEvent();
  TManagedEvent(const TManagedEvent&) = delete;
  TManagedEvent& operator=(const TManagedEvent&) = delete;

private:
  TNotifyEvent FHandler;
  TNotifyEventList* FList;
};

// The one bus of the IDE: created before the IDE forms (stage 0), freed when
// the main window goes (stage 3); null in a headless process. Senders that
// can run outside that span check for null.
extern TTavikIDEEvents* TavikIDEEvents;
// Tells the IDE's listeners, when the IDE's event bus exists (it does not in
// a script process or a test without one).
inline void NotifyIDE(ETavikIDEEvent Kind, void* Sender) {
  if (TavikIDEEvents != nullptr) TavikIDEEvents->Notify(Kind, Sender);
}

// Called by the program entry so the start-up entries are linked in.
void RegisterTavikIDEEvents();
