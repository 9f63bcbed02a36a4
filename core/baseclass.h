// Tracked objects and threads. Every native object a script can create derives
// from TTavikBaseClass or TTavikBaseThread and is listed while it lives, so
// that after a script run the runner can report which threads still run and
// which threads and objects were not freed, and free them. Tracked objects
// and threads are heap objects: what is still listed at process exit is
// deleted then (objects first, then threads).
#pragma once

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/threading.h"

class TTavikBaseClass {
public:
  TTavikBaseClass();
  virtual ~TTavikBaseClass();
  TTavikBaseClass(const TTavikBaseClass&) = delete;
  TTavikBaseClass& operator=(const TTavikBaseClass&) = delete;

  // Writes the leak line (YELLOW): two spaces, the class name, the address in
  // brackets and, when named, the name in double quotes.
  virtual void PrintLeakLine();

  std::string Name;
  // Freed silently by the leak report.
  bool FreeOnTerminate = false;
};

// While one lives, objects made on its thread are not listed: a worker's own
// objects (a background request's client) live and die with the worker, and
// the report after a script run must neither list nor free them.
class TUntrackedObjectsScope {
public:
  TUntrackedObjectsScope();
  ~TUntrackedObjectsScope();
  TUntrackedObjectsScope(const TUntrackedObjectsScope&) = delete;
  TUntrackedObjectsScope& operator=(const TUntrackedObjectsScope&) = delete;

private:
  bool FWasUntracked;
};

// Created suspended with a 2 MiB stack; the subclass starts it. The destructor
// asks the thread to terminate and waits for it (see TThread on subclasses).
class TTavikBaseThread : public TThread {
public:
  TTavikBaseThread();
  ~TTavikBaseThread() override;

  virtual void PrintLeakLine();

  std::string Name;
};

// Every tracked object that is a T (or derives from it), in creation order.
template <class T>
std::vector<T*> GetTrackedObjects();

// Whether object is a tracked object that still lives; the script library
// refuses a handle whose object was freed instead of reading freed memory.
bool IsTrackedObject(const TTavikBaseClass* object);

// The leak report, in this order after every script run.
void PrintRunningThreads();
void PrintLeakedThreads();
void PrintLeakedObjects();

// The process-wide tracking lists; null once the process is shutting down.
TTavikThreadsafeObjectList<TTavikBaseClass>* TrackedObjects();
TTavikThreadsafeObjectList<TTavikBaseThread>* TrackedThreads();

template <class T>
std::vector<T*> GetTrackedObjects() {
  std::vector<T*> found;
  auto* list = TrackedObjects();
  if (!list) return found;
  list->Lock();
  for (int32_t i = 0; i < list->Count(); ++i)
    if (auto* object = dynamic_cast<T*>(list->GetItem(i))) found.push_back(object);
  list->Unlock();
  return found;
}
