#include "core/baseclass.h"

#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "core/base.h"

namespace {

using TObjectList = TTavikThreadsafeObjectList<TTavikBaseClass>;
using TThreadList = TTavikThreadsafeObjectList<TTavikBaseThread>;

// Plain pointers, so that objects destroyed after the lists are gone can still
// see that they are gone.
TObjectList* GObjects = nullptr;
TThreadList* GThreads = nullptr;

// Holds a list's lock for a scope; the report may raise from an output hook.
template <class L>
class TListLock {
public:
  explicit TListLock(L* list) : FList(list) { FList->Lock(); }
  ~TListLock() { FList->Unlock(); }

private:
  L* FList;
};

// Creates the lists on first use and, at process exit, frees what is still
// tracked: every object first, then every thread, then the lists.
class TTrackingLifetime {
public:
  TTrackingLifetime() {
    GObjects = new TObjectList;
    GThreads = new TThreadList;
  }
  ~TTrackingLifetime() {
    while (GObjects->Count() > 0) delete GObjects->First();
    while (GThreads->Count() > 0) ReleaseThread(GThreads->First());
    delete GObjects;
    delete GThreads;
    GObjects = nullptr;
    GThreads = nullptr;
  }

  // A free-on-terminate thread frees itself, so it only leaves the list;
  // freeing it here as well would free it twice.
  static void ReleaseThread(TTavikBaseThread* thread) {
    if (thread->FreeOnTerminate)
      GThreads->Remove(thread);
    else
      delete thread;
  }
};

void EnsureTracking() { static TTrackingLifetime lifetime; }

// The live objects as a set beside the ordered list, so that checking a
// handle costs one lookup however many objects live. Never freed: objects
// destroyed during process exit still remove themselves.
struct TLiveSet {
  std::mutex Lock;
  std::unordered_set<const TTavikBaseClass*> Objects;
};
TLiveSet& LiveObjects() {
  static TLiveSet* const set = new TLiveSet;
  return *set;
}

[[maybe_unused]] const bool TrackingCreated = (EnsureTracking(), true);

std::string LeakLine(const void* self, const std::type_info& type, const std::string& name) {
  std::string line = Format("  %s (%p)", ClassNameOf(type), self);
  if (!name.empty()) line += " \"" + name + "\"";
  return line;
}

// Prints the header before the first line of a report part only.
class THeaderOnce {
public:
  explicit THeaderOnce(const char* header) : FHeader(header) {}
  void Before() {
    if (FPrinted) return;
    OutputLine(EOutputLineFlag::YELLOW, FHeader);
    FPrinted = true;
  }

private:
  const char* FHeader;
  bool FPrinted = false;
};

}  // namespace

TObjectList* TrackedObjects() {
  EnsureTracking();
  return GObjects;
}

TThreadList* TrackedThreads() {
  EnsureTracking();
  return GThreads;
}

namespace {

thread_local bool MakingUntracked = false;

}  // namespace

TUntrackedObjectsScope::TUntrackedObjectsScope() : FWasUntracked(MakingUntracked) { MakingUntracked = true; }
TUntrackedObjectsScope::~TUntrackedObjectsScope() { MakingUntracked = FWasUntracked; }

TTavikBaseClass::TTavikBaseClass() {
  if (auto* list = TrackedObjects(); list && !MakingUntracked) list->Add(this);
  TLiveSet& live = LiveObjects();
  std::lock_guard guard(live.Lock);
  live.Objects.insert(this);
}

TTavikBaseClass::~TTavikBaseClass() {
  if (auto* list = TrackedObjects()) list->Remove(this);
  TLiveSet& live = LiveObjects();
  std::lock_guard guard(live.Lock);
  live.Objects.erase(this);
}

bool IsTrackedObject(const TTavikBaseClass* object) {
  TLiveSet& live = LiveObjects();
  std::lock_guard guard(live.Lock);
  return live.Objects.contains(object);
}

void TTavikBaseClass::PrintLeakLine() { OutputLine(EOutputLineFlag::YELLOW, LeakLine(this, typeid(*this), Name)); }

TTavikBaseThread::TTavikBaseThread() : TThread(DEFAULT_STACK_SIZE) {
  if (auto* list = TrackedThreads()) list->Add(this);
}

TTavikBaseThread::~TTavikBaseThread() {
  TerminateAndWait();
  if (auto* list = TrackedThreads()) list->Remove(this);
}

void TTavikBaseThread::PrintLeakLine() { OutputLine(EOutputLineFlag::YELLOW, LeakLine(this, typeid(*this), Name)); }

void PrintRunningThreads() {
  auto* list = TrackedThreads();
  if (!list) return;
  TListLock<TThreadList> lock(list);
  THeaderOnce header("The following threads were still running:");
  for (int32_t i = 0; i < list->Count(); ++i) {
    TTavikBaseThread* thread = list->GetItem(i);
    if (thread->Finished()) continue;
    header.Before();
    thread->PrintLeakLine();
  }
}

void PrintLeakedThreads() {
  auto* list = TrackedThreads();
  if (!list) return;
  TListLock<TThreadList> lock(list);
  THeaderOnce header("The following threads were not freed:");
  while (list->Count() > 0) {
    TTavikBaseThread* thread = list->First();
    if (thread->Finished() && !thread->FreeOnTerminate) {
      header.Before();
      thread->PrintLeakLine();
    }
    TTrackingLifetime::ReleaseThread(thread);
  }
}

void PrintLeakedObjects() {
  auto* list = TrackedObjects();
  if (!list) return;
  THeaderOnce header("The following objects were not freed:");
  // The list's lock is held to report an object, not to delete it: a
  // destructor may wait for a thread (a server for its client handler)
  // whose own objects must leave the list before it can end.
  auto nextReported = [&]() -> TTavikBaseClass* {
    TListLock<TObjectList> lock(list);
    if (list->Count() == 0) return nullptr;
    TTavikBaseClass* object = list->First();
    if (!object->FreeOnTerminate) {
      header.Before();
      object->PrintLeakLine();
    }
    return object;
  };
  while (TTavikBaseClass* object = nextReported()) delete object;
}
