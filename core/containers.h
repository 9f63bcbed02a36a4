// The program's small generic containers. The lists check every index and
// raise errors that name the container's class; the buffers grow
// geometrically for results of unknown size; TDictionary is the program's
// hash map with per-key-type default hashes.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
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
  // A copy would free the same objects twice.
  TTavikObjectList(const TTavikObjectList&) = delete;
  TTavikObjectList& operator=(const TTavikObjectList&) = delete;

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
  int32_t LastIndexOf(const T* item) const {
    for (int32_t i = this->FCount - 1; i >= 0; --i)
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
  // Searches from the end: objects mostly die in the reverse order of their
  // birth (a tree freed child by child), which then costs nothing.
  void Remove(const T* item) {
    Locked([&] {
      const int32_t index = FList.LastIndexOf(item);
      if (index >= 0) FList.Delete(index);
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

// A set of addresses that threads share: live objects, handed-out handles.
// Made with new and never freed where objects destroyed at process exit
// still remove themselves.
template <class T>
class TThreadsafePointerSet {
public:
  void Insert(const T* p) {
    std::lock_guard<std::mutex> guard(FLock);
    FItems.insert(p);
  }
  void Erase(const T* p) {
    std::lock_guard<std::mutex> guard(FLock);
    FItems.erase(p);
  }
  bool Contains(const void* p) {
    std::lock_guard<std::mutex> guard(FLock);
    return FItems.contains(static_cast<const T*>(p));
  }
  // Calls work for each item under the set's lock.
  template <class F>
  void ForEach(F&& work) {
    std::lock_guard<std::mutex> guard(FLock);
    for (const T* p : FItems) work(const_cast<T*>(p));
  }

private:
  std::mutex FLock;
  std::unordered_set<const T*> FItems;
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

// ---- Growable buffers ----

// Capacity after growing a buffer of `length` slots by `by`: doubling up to
// 256000, quadrupling beyond, never below `least`.
constexpr int64_t GrownCapacity(int64_t length, int64_t by, int64_t least) {
  int64_t n = length + by;
  if (n < least) return least;
  return n <= 256000 ? n * 2 : n * 4;
}

// A value-type buffer of items for results of unknown size. Length is the
// number of allocated slots, Count the number in use.
template <class T>
struct TTavikArrayBuffer {
  int32_t Length = 0;
  int32_t Count = 0;
  std::vector<T> Items;

  void Init(int32_t initialSize) {
    Length = std::max(initialSize, 0);
    Count = 0;
    Items.assign(Length, T());
  }
  // Adopts the array without copying it.
  void InitWith(std::vector<T> array) {
    Items = std::move(array);
    Length = Count = static_cast<int32_t>(Items.size());
  }
  void Add(const T& item) {
    if (Count >= Length) Grow(1);
    Items[Count++] = item;
  }
  void Grow(int32_t by) {
    Length = static_cast<int32_t>(GrownCapacity(Length, by, 32));
    Items.resize(Length);
  }
  // Keeps the slots allocated.
  void Clear() { Count = 0; }
  // With copy, a new array of the items in use. Without, the buffer's own
  // array is cut to Count and handed over; the buffer is empty afterwards.
  std::vector<T> ToArray(bool copy) {
    if (copy) return std::vector<T>(Items.begin(), Items.begin() + Count);
    Items.resize(Count);
    std::vector<T> result = std::move(Items);
    Items.clear();
    Length = Count = 0;
    return result;
  }
};

// A growable text. Data's length is the capacity, Count the bytes in use.
struct TTavikStringBuilder {
  std::string Data;
  int32_t Count = 0;

  void Append(const void* data, int32_t len) {
    if (len <= 0) return;
    if (static_cast<int64_t>(Count) + len >= static_cast<int64_t>(Data.size()))
      Data.resize(GrownCapacity(static_cast<int64_t>(Data.size()), len, 256));
    std::memcpy(Data.data() + Count, data, len);
    Count += len;
  }
  void Append(std::string_view text) { Append(text.data(), static_cast<int32_t>(text.size())); }
  void AppendLine(std::string_view text) {
    Append(text);
    Append("\n", 1);
  }
  std::string Str() const& { return Data.substr(0, Count); }
  // A builder about to go away hands its text over instead of copying it.
  std::string Str() && {
    Data.resize(Count);
    Count = 0;
    return std::move(Data);
  }
};

// ---- Hashing ----

// xxHash32 of len bytes. Texts with a seed go through the text form: a
// character pointer with a seed would be taken for data and length.
uint32_t Hash32(const void* data, int32_t len, uint32_t seed = 0);
// xxHash32 of the text's bytes; an empty text gives the seed itself.
uint32_t Hash32(std::string_view text, uint32_t seed = 0);

// Default hash and equality of a dictionary key type. Key types of other
// libraries (points, boxes) specialise it beside their own definition, with
// TRawBytesDictionaryKey or HashInt64Key where those fit.
template <class K>
struct TDictionaryKey {};

// Hashes and compares the key's in-memory bytes; for keys without padding.
template <class K>
struct TRawBytesDictionaryKey {
  static uint32_t Hash(const K& key) { return Hash32(&key, sizeof(K), 0); }
  static bool Equal(const K& a, const K& b) { return &a == &b || std::memcmp(&a, &b, sizeof(K)) == 0; }
};

// The low 32 bits times 31, exclusive-or the high 32 bits.
constexpr uint32_t HashInt64Key(uint32_t low, uint32_t high) { return low * 31u ^ high; }

template <>
struct TDictionaryKey<std::string> {
  static uint32_t Hash(const std::string& key) { return Hash32(std::string_view(key), 0); }
  static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};
template <>
struct TDictionaryKey<int32_t> {
  static uint32_t Hash(const int32_t& key) { return static_cast<uint32_t>(key); }
  static bool Equal(const int32_t& a, const int32_t& b) { return a == b; }
};
template <>
struct TDictionaryKey<uint32_t> {
  static uint32_t Hash(const uint32_t& key) { return key; }
  static bool Equal(const uint32_t& a, const uint32_t& b) { return a == b; }
};
template <>
struct TDictionaryKey<int64_t> {
  static uint32_t Hash(const int64_t& key) {
    auto bits = static_cast<uint64_t>(key);
    return HashInt64Key(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
  }
  static bool Equal(const int64_t& a, const int64_t& b) { return a == b; }
};

// The program's hash map, at most one element per two buckets. Keys are
// unique, so the order inside a bucket is never seen: buckets are chains of
// indexes into one element array, which spares an allocation per bucket and
// lets a rehash relink elements instead of moving them. Not thread-safe.
template <class K, class V>
class TDictionary {
public:
  using THashFunc = uint32_t (*)(const K&);
  using TCompareFunc = bool (*)(const K&, const K&);
  struct THashElement {
    K Key;
    V Value;
  };

  // Either function may be null to take the key type's default; a key type
  // without one raises "HashFunc required" or "CompareFunc required".
  explicit TDictionary(THashFunc hashFunc = nullptr, TCompareFunc compareFunc = nullptr)
      : FHash(hashFunc), FCompare(compareFunc) {
    if (!FHash) {
      if constexpr (requires { &TDictionaryKey<K>::Hash; }) FHash = &TDictionaryKey<K>::Hash;
      else RaiseTavikException("HashFunc required");
    }
    if (!FCompare) {
      if constexpr (requires { &TDictionaryKey<K>::Equal; }) FCompare = &TDictionaryKey<K>::Equal;
      else RaiseTavikException("CompareFunc required");
    }
    FHeads.assign(FMask + 1, NONE);
  }

  V* Find(const K& key) {
    int32_t index = IndexOf(key, FHash(key));
    return index == NONE ? nullptr : &FElements[index].Value;
  }
  const V* Find(const K& key) const { return const_cast<TDictionary*>(this)->Find(key); }
  bool Contains(const K& key) const { return Find(key) != nullptr; }
  V GetDef(const K& key, const V& def) const {
    const V* value = Find(key);
    return value ? *value : def;
  }
  void AddOrSet(const K& key, const V& value) {
    const uint32_t hash = FHash(key);
    int32_t index = IndexOf(key, hash);
    if (index != NONE) {
      FElements[index].Value = value;
      return;
    }
    FElements.push_back({key, value});
    FLinks.push_back({hash, NONE});
    Link(static_cast<int32_t>(FElements.size()) - 1);
    if (static_cast<int64_t>(FMask / 2) < Count()) Rehash();
  }

  int32_t Count() const { return static_cast<int32_t>(FElements.size()); }
  uint32_t Mask() const { return FMask; }

private:
  static constexpr int32_t NONE = -1;
  struct TLink {
    uint32_t Hash;
    int32_t Next;  // the next element of the same bucket
  };

  int32_t IndexOf(const K& key, uint32_t hash) const {
    for (int32_t i = FHeads[hash & FMask]; i != NONE; i = FLinks[i].Next)
      if (FLinks[i].Hash == hash && FCompare(FElements[i].Key, key)) return i;
    return NONE;
  }

  void Link(int32_t index) {
    int32_t& head = FHeads[FLinks[index].Hash & FMask];
    FLinks[index].Next = head;
    head = index;
  }

  // Doubles the buckets, or quadruples them from 50000 elements on.
  void Rehash() {
    const uint32_t factor = Count() < 50000 ? 2 : 4;
    FMask = factor * (FMask + 1) - 1;
    FHeads.assign(FMask + 1, NONE);
    for (int32_t i = 0; i < Count(); ++i) Link(i);
  }

  std::vector<THashElement> FElements;
  std::vector<TLink> FLinks;
  std::vector<int32_t> FHeads;
  uint32_t FMask = 511;
  THashFunc FHash;
  TCompareFunc FCompare;
};
