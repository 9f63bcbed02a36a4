// The program's small generic containers. The lists check every index and
// raise errors that name the container's class; the buffers grow
// geometrically for results of unknown size; TDictionary is the program's
// hash map with per-key-type default hashes.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/threading.h"

// The readable name of a class ("TTavikImage"), as error messages and leak
// lines show it.
std::string ClassNameOf(const std::type_info& type);

// ---- Lists ----

// Items live in one array that may be longer than Count; it grows to twice
// its length plus 32 and shrinks only on destruction.
template <class T>
class TTavikList {
public:
  virtual ~TTavikList() = default;

  virtual T Pop() {
    if (FCount <= 0) IndexError("Pop", -1);
    return std::move(FItems[--FCount]);
  }
  virtual T First() { return GetItem(0); }
  virtual T Last() { return GetItem(FCount > 0 ? FCount - 1 : 0); }
  virtual T GetItem(int32_t index) {
    if (index < 0 || index >= FCount) IndexError("GetItem", index);
    return FItems[index];
  }
  virtual void SetItem(int32_t index, T value) {
    if (index < 0 || index >= FCount) IndexError("SetItem", index);
    FItems[index] = std::move(value);
  }
  virtual void Add(T value) {
    if (FCount >= static_cast<int32_t>(FItems.size())) FItems.resize(FItems.size() * 2 + 32);
    FItems[FCount++] = std::move(value);
  }
  virtual void Clear() { FCount = 0; }
  virtual void Delete(int32_t index) {
    if (index < 0 || index >= FCount) IndexError("Delete", index);
    for (int32_t i = index; i < FCount - 1; ++i) FItems[i] = std::move(FItems[i + 1]);
    --FCount;
  }
  virtual std::vector<T> ToArray() { return std::vector<T>(FItems.begin(), FItems.begin() + FCount); }

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }
  T operator[](int32_t index) { return GetItem(index); }

protected:
  [[noreturn]] void IndexError(const char* operation, int32_t index) const {
    RaiseTavikException("%s.%s: Index %d out of bounds", ClassNameOf(typeid(*this)), operation, index);
  }

  std::vector<T> FItems;
  int32_t FCount = 0;
};

// A list of objects that, with FreeObjects, frees the objects it clears or
// deletes, and those still held when it is destroyed.
template <class T>
class TTavikObjectList : public TTavikList<T*> {
public:
  explicit TTavikObjectList(bool freeObjects) : FreeObjects(freeObjects) {}
  ~TTavikObjectList() override { TTavikObjectList::Clear(); }

  void Clear() override {
    if (FreeObjects)
      for (int32_t i = 0; i < this->FCount; ++i) delete this->FItems[i];
    TTavikList<T*>::Clear();
  }
  void Delete(int32_t index) override {
    if (FreeObjects && index >= 0 && index < this->FCount) delete this->FItems[index];
    TTavikList<T*>::Delete(index);
  }
  // The first position holding that very object, -1 when absent.
  int32_t IndexOf(const T* item) const {
    for (int32_t i = 0; i < this->FCount; ++i)
      if (this->FItems[i] == item) return i;
    return -1;
  }
  void Remove(const T* item) {
    int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
  }

  const bool FreeObjects;
};

// An object list guarded by a re-entrant lock; never frees its objects. Lock
// and Unlock hold the lock across several operations.
template <class T>
class TTavikThreadsafeObjectList {
public:
  TTavikThreadsafeObjectList() = default;
  TTavikThreadsafeObjectList(const TTavikThreadsafeObjectList&) = delete;
  TTavikThreadsafeObjectList& operator=(const TTavikThreadsafeObjectList&) = delete;

  // Read without the lock.
  int32_t Count() const { return FCount.load(std::memory_order_relaxed); }
  T* First() { return Locked([&] { return FList.First(); }); }
  T* GetItem(int32_t index) { return Locked([&] { return FList.GetItem(index); }); }
  void Add(T* item) {
    Locked([&] {
      FList.Add(item);
      FCount = FList.Count();
    });
  }
  void Remove(const T* item) {
    Locked([&] {
      FList.Remove(item);
      FCount = FList.Count();
    });
  }
  void Lock() { FLock.Enter(); }
  void Unlock() { FLock.Leave(); }

private:
  template <class F>
  auto Locked(F work) {
    struct TGuard {
      TEnterableLock& Lock;
      ~TGuard() { Lock.Leave(); }
    };
    FLock.Enter();
    TGuard guard{FLock};
    return work();
  }

  TTavikObjectList<T> FList{false};
  TEnterableLock FLock;
  std::atomic<int32_t> FCount{0};
};

template <class T>
class TTavikStack {
public:
  void Push(T item) {
    if (FCount >= static_cast<int32_t>(FItems.size())) FItems.resize(FItems.size() * 2 + 32);
    FItems[FCount++] = std::move(item);
  }
  T Pop() {
    T top = GetTop();
    --FCount;
    return top;
  }
  T GetTop() const {
    if (FCount <= 0) RaiseTavikException("TTavikStack.GetTop: Stack is empty");
    return FItems[FCount - 1];
  }
  void Reset() { FCount = 0; }
  int32_t Count() const { return FCount; }

private:
  std::vector<T> FItems;
  int32_t FCount = 0;
};

struct TTavikStringPair {
  std::string Name;
  std::string Value;
};
