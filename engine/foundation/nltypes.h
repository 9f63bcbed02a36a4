// The engine's own containers: generic lists with duplicate policies, hashed
// string lists and string maps, key/value lists, stacks, notifiers, the value
// buffer and the perfect-hash dictionaries, with MurmurHash2, the string hash
// of every name lookup. None of them locks: each is used by one thread at a
// time. Reads outside a container give the invalid value chosen at creation;
// writes and deletions outside it raise engine errors.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/foundation/nlbase.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlvariant.h"

// The published 32-bit MurmurHash2 (4-byte blocks read little-endian).
uint32_t MurmurHash2(const void* data, uint32_t len, uint32_t seed);
inline uint32_t MurmurHash2(std::string_view text, uint32_t seed = 0) {
  return MurmurHash2(text.data(), static_cast<uint32_t>(text.size()), seed);
}

// Script names are case-insensitive for the ASCII letters only.
std::string NoltLowerCase(std::string_view text);
std::string NoltUpperCase(std::string_view text);

enum ENoltDuplicates : int32_t {
  dpIgnore,  // an item already present is not added; the add returns -1
  dpAccept,  // duplicates are kept
  dpError,   // adding an item already present raises "Duplicate declaration"
};

// Sorted lists exist for plain numbers and pointers, ordered by their value
// as an unsigned number.
template <class T>
concept NoltSortable = std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;

template <NoltSortable T>
constexpr uint64_t NoltOrderKey(T v) {
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<uintptr_t>(v);
  else if constexpr (std::is_enum_v<T>)
    return static_cast<std::make_unsigned_t<std::underlying_type_t<T>>>(v);
  else return static_cast<std::make_unsigned_t<T>>(v);
}

// Binary search over the sorted range lo..hi (inclusive): the first index at
// or after lo holding item, else the complement of the insertion index,
// -(lo + 1).
template <NoltSortable T>
int32_t PointerBinarySearch(const T* items, T item, int32_t lo, int32_t hi) {
  const uint64_t key = NoltOrderKey(item);
  const int32_t low = lo;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    uint64_t at = NoltOrderKey(items[mid]);
    if (at == key) {
      while (mid > low && NoltOrderKey(items[mid - 1]) == key) --mid;
      return mid;
    }
    if (at > key) hi = mid - 1;
    else lo = mid + 1;
  }
  return -(lo + 1);
}

// Moves the item just stored at index n to its sorted place, in front of
// items equal to it; returns that place.
template <NoltSortable T>
int32_t PointerInsertSorted(T* items, int32_t n) {
  if (n < 1 || NoltOrderKey(items[n]) >= NoltOrderKey(items[n - 1])) return n;
  T item = items[n];
  int32_t p = PointerBinarySearch(items, item, 0, n);
  if (p < 0) p = ~p;
  std::move_backward(items + p, items + n, items + n + 1);
  items[p] = item;
  return p;
}

// Items compare by value where the type has an equality, else by their bytes.
template <class T>
bool NoltItemsEqual(const T& a, const T& b) {
  if constexpr (std::equality_comparable<T>) return a == b;
  else return std::memcmp(&a, &b, sizeof(T)) == 0;
}

[[noreturn]] void NoltRaiseInvalidIndex(int32_t index);
[[noreturn]] void NoltRaiseImpossible();

template <class T>
class TNoltList : public TNoltBaseClass {
public:
  using TTArray = std::vector<T>;

  TNoltList(T invalidValue, ENoltDuplicates duplicates, bool sort)
      : Duplicates(duplicates), FInvalidValue(std::move(invalidValue)) {
    setSorted(sort);
  }

  ENoltDuplicates Duplicates;

  int32_t Count() const { return FCount; }
  const T& InvalidValue() const { return FInvalidValue; }
  bool getSorted() const { return FSorted; }

  // Switching sorting on with update re-adds every item in its old order, so
  // the duplicates policy applies again.
  void setSorted(bool value, bool doUpdate = true) {
    if constexpr (!NoltSortable<T>) value = false;
    if (value == FSorted) return;
    FSorted = value;
    if (value && doUpdate && FCount > 0) {
      TTArray items = ExportToArray();
      Clear();
      for (const T& item : items) Add(item);
    }
  }

  const T& getItem(int32_t index) const {
    return index >= 0 && index < FCount ? FItems[index] : FInvalidValue;
  }
  const T& operator[](int32_t index) const { return getItem(index); }

  // A sorted list deletes the old item and adds the new one at its place.
  void setItem(int32_t index, const T& item) {
    if (index < 0 || index >= FCount) NoltRaiseInvalidIndex(index);
    if (FSorted) {
      Delete(index);
      Add(item);
    } else {
      FItems[index] = item;
    }
  }

  void Clear() {
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
  }

  // The index of the new item, or -1 when the policy ignored it.
  int32_t Add(const T& item) {
    if (Duplicates != dpAccept && ExistsItem(item)) {
      if (Duplicates == dpError) NoltExceptionFmt("Duplicate declaration \"%s\"", {"_T"});
      return -1;
    }
    int32_t result = FCount++;
    if (FCount > static_cast<int32_t>(FItems.size())) {
      size_t l = FItems.size();
      FItems.resize(l + l / 2 + (l / 2) % 2 + 2);
    }
    FItems[result] = item;
    if constexpr (NoltSortable<T>)
      if (FSorted) result = PointerInsertSorted(FItems.data(), result);
    return result;
  }

  // Adds, then moves the new item to index in an unsorted list. Returns where
  // the item is: an index outside the list leaves it at the end.
  int32_t Insert(const T& item, int32_t index) {
    int32_t result = Add(item);
    if (result >= 0 && result != index && !FSorted && index >= 0 && index < FCount) {
      MoveItem(result, index);
      return index;
    }
    return result;
  }

  // Removes and returns the item; the others keep their order.
  T Delete(int32_t index) {
    if (index < 0 || index >= FCount) NoltRaiseInvalidIndex(index);
    T result = std::move(FItems[index]);
    std::move(FItems.begin() + index + 1, FItems.begin() + FCount, FItems.begin() + index);
    FItems[--FCount] = T{};
    return result;
  }

  T DeleteItem(const T& item) {
    int32_t i = IndexOf(item);
    return i >= 0 ? Delete(i) : FInvalidValue;
  }

  // Both do nothing for equal or outside indices; a sorted list refuses them.
  void MoveItem(int32_t from, int32_t to) {
    if (from == to || !Inside(from) || !Inside(to)) return;
    if (FSorted) NoltRaiseImpossible();
    if (from < to)
      std::rotate(FItems.begin() + from, FItems.begin() + from + 1, FItems.begin() + to + 1);
    else
      std::rotate(FItems.begin() + to, FItems.begin() + from, FItems.begin() + from + 1);
  }
  void SwapItem(int32_t from, int32_t to) {
    if (from == to || !Inside(from) || !Inside(to)) return;
    if (FSorted) NoltRaiseImpossible();
    std::swap(FItems[from], FItems[to]);
  }

  // The first index in lo..hi holding item. -1 for a bad range; a sorted list
  // searches binarily and answers a miss with some negative number.
  int32_t IndexOf(const T& item, int32_t lo, int32_t hi) const {
    if (lo < 0 || hi < lo || hi >= FCount) return -1;
    if constexpr (NoltSortable<T>)
      if (FSorted) return PointerBinarySearch(FItems.data(), item, lo, hi);
    for (int32_t i = lo; i <= hi; ++i)
      if (NoltItemsEqual(FItems[i], item)) return i;
    return -1;
  }
  int32_t IndexOf(const T& item) const { return IndexOf(item, 0, FCount - 1); }
  bool ExistsItem(const T& item) const { return IndexOf(item) >= 0; }

  TIntegerArray IndicesOf(const T& item) const {
    TIntegerArray result;
    for (int32_t i = IndexOf(item); i >= 0; i = IndexOf(item, i + 1, FCount - 1)) result.push_back(i);
    return result;
  }

  // Takes the array as the list's items; a sorted list is sorted again.
  void ImportFromArray(TTArray items) {
    FItems = std::move(items);
    FCount = static_cast<int32_t>(FItems.size());
    if (FSorted) {
      setSorted(false, false);
      setSorted(true);
    }
  }
  TTArray ExportToArray() const { return TTArray(FItems.begin(), FItems.begin() + FCount); }

private:
  bool Inside(int32_t index) const { return index >= 0 && index < FCount; }

  bool FSorted = false;
  TTArray FItems;  // its size is the capacity
  int32_t FCount = 0;
  T FInvalidValue;
};

// A list of strings that compares 32-bit hashes before texts. A
// case-insensitive list stores and compares the upper-case text. A sorted
// list is ordered by hash, not alphabetically.
class TNoltStringList : public TNoltBaseClass {
public:
  TNoltStringList(std::string invalidValue = "", ENoltDuplicates duplicates = dpAccept,
                  bool caseSensitive = true, bool sort = false);

  ENoltDuplicates Duplicates;
  const bool CaseSensitive;

  int32_t Count() const { return FStrings.Count(); }
  bool getSorted() const { return FHashes.getSorted(); }
  void setSorted(bool value, bool doUpdate = true);

  const std::string& getItem(int32_t index) const { return FStrings.getItem(index); }
  const std::string& operator[](int32_t index) const { return getItem(index); }
  void setItem(int32_t index, const std::string& s);

  void Clear();
  int32_t Add(const std::string& s);
  int32_t Insert(const std::string& s, int32_t index);
  std::string Delete(int32_t index);
  std::string DeleteItem(const std::string& s);
  void MoveItem(int32_t from, int32_t to);
  void SwapItem(int32_t from, int32_t to);

  int32_t IndexOf(const std::string& s, int32_t lo, int32_t hi) const;
  int32_t IndexOf(const std::string& s) const { return IndexOf(s, 0, Count() - 1); }
  bool ExistsItem(const std::string& s) const { return IndexOf(s) >= 0; }
  TIntegerArray IndicesOf(const std::string& s) const;

  void ImportFromArray(const TStringArray& items);
  TStringArray ExportToArray() const { return FStrings.ExportToArray(); }

  // The strings with glue between neighbours.
  std::string Implode(const std::string& glue) const;

private:
  std::string Normal(const std::string& s) const { return CaseSensitive ? s : NoltUpperCase(s); }

  TNoltList<std::string> FStrings;
  TNoltList<uint32_t> FHashes;  // the hash of every string, same index
};

// Map from string to T: a key list and an item list at the same index.
template <class T>
class TNoltStringMap : public TNoltBaseClass {
public:
  struct TTArrays {
    TStringArray Keys;
    std::vector<T> Items;
  };

  TNoltStringMap(T invalidValue, ENoltDuplicates duplicates = dpAccept, bool sort = false,
                 std::string invalidKey = "", bool caseSensitive = true)
      : FKeys(std::move(invalidKey), duplicates, caseSensitive, sort),
        FItems(std::move(invalidValue), dpAccept, false) {}

  int32_t Count() const { return FCount; }
  const TNoltStringList& Keys() const { return FKeys; }

  const T& getItem(const std::string& key) const { return FItems.getItem(IndexOfKey(key)); }
  const T& operator[](const std::string& key) const { return getItem(key); }
  // Replaces the item of an existing key, else adds the pair.
  void setItem(const std::string& key, const T& item) {
    int32_t i = IndexOfKey(key);
    if (i >= 0 && i < FCount) FItems.setItem(i, item);
    else Add(key, item);
  }
  const T& getItemI(int32_t index) const { return FItems.getItem(index); }
  void setItemI(int32_t index, const T& item) { FItems.setItem(index, item); }
  // Upper case in a case-insensitive map.
  const std::string& getKey(int32_t index) const { return FKeys.getItem(index); }
  bool getSorted() const { return FKeys.getSorted(); }
  void setSorted(bool value) {
    // The items must follow their keys, so the map is rebuilt around the
    // keys' new order.
    if (value == getSorted()) return;
    TTArrays all = ExportToArrays();
    Clear();
    FKeys.setSorted(value, false);
    for (size_t i = 0; i < all.Keys.size(); ++i) Add(all.Keys[i], all.Items[i]);
  }

  void Clear() {
    FKeys.Clear();
    FItems.Clear();
    FCount = 0;
  }

  // The index of the entry (a sorted map puts it at its key's hash place),
  // or -1 when the key list ignored a duplicate.
  int32_t Insert(const std::string& key, const T& item, int32_t index) {
    int32_t k = FKeys.Insert(key, index);
    if (k >= 0) {
      if (FItems.Insert(item, k) == k) ++FCount;
      else FKeys.Delete(k);
    }
    return k;
  }
  int32_t Add(const std::string& key, const T& item) { return Insert(key, item, FCount); }

  T Delete(const std::string& key) {
    int32_t i = IndexOfKey(key);
    return i >= 0 ? Delete(i) : FItems.InvalidValue();
  }
  T Delete(int32_t index) {
    T item = FItems.Delete(index);
    FKeys.Delete(index);
    --FCount;
    return item;
  }
  T DeleteItem(const T& item) {
    int32_t i = IndexOfItem(item);
    return i >= 0 ? Delete(i) : FItems.InvalidValue();
  }

  TIntegerArray IndicesOfItem(const T& item) const { return FItems.IndicesOf(item); }
  TStringArray KeysOfItem(const T& item) const {
    TStringArray keys;
    for (int32_t i : IndicesOfItem(item)) keys.push_back(FKeys.getItem(i));
    return keys;
  }
  TIntegerArray IndicesOfKey(const std::string& key) const { return FKeys.IndicesOf(key); }
  int32_t IndexOfItem(const T& item) const { return FItems.IndexOf(item); }
  std::string KeyOfItem(const T& item) const { return FKeys.getItem(IndexOfItem(item)); }
  int32_t IndexOfKey(const std::string& key) const { return FKeys.IndexOf(key); }
  bool ExistsKey(const std::string& key) const { return IndexOfKey(key) >= 0; }
  bool ExistsItem(const T& item) const { return IndexOfItem(item) >= 0; }

  // The entry is taken out and put back at the same index under the new key.
  void ChangeKey(int32_t index, const std::string& newKey) {
    if (index < 0 || index >= FCount) return;
    T item = Delete(index);
    Insert(newKey, item, index);
  }
  void ChangeKeyOfItem(const T& item, const std::string& newKey) {
    ChangeKey(IndexOfItem(item), newKey);
  }

  void ImportFromArrays(const TTArrays& arrays) {
    FKeys.ImportFromArray(arrays.Keys);
    FItems.ImportFromArray(arrays.Items);
    FCount = FItems.Count();
  }
  TTArrays ExportToArrays() const { return {FKeys.ExportToArray(), FItems.ExportToArray()}; }

private:
  TNoltStringList FKeys;
  TNoltList<T> FItems;
  int32_t FCount = 0;
};

// Pairs kept in the order of their keys (a sorted key list), value i
// belonging to key i.
template <NoltSortable K, class V>
class TNoltKeyValueList : public TNoltBaseClass {
public:
  TNoltKeyValueList(K invalidKey, V invalidValue, ENoltDuplicates duplicates = dpAccept)
      : FKeyList(invalidKey, duplicates, true), FValueList(std::move(invalidValue), duplicates, false) {}

  // A key the key list refuses adds nothing.
  void Add(K key, const V& value) {
    int32_t i = FKeyList.Add(key);
    if (i >= 0) FValueList.Insert(value, i);
  }
  const V& GetValue(K key) const {
    int32_t i = FKeyList.IndexOf(key);
    return i >= 0 ? FValueList.getItem(i) : FValueList.InvalidValue();
  }
  int32_t Count() const { return FKeyList.Count(); }
  void Clear() {
    FKeyList.Clear();
    FValueList.Clear();
  }

private:
  TNoltList<K> FKeyList;
  TNoltList<V> FValueList;
};

// Formatting arguments made from script Variants, one per Variant in order,
// for the script formatter (NoltFormat of nleval_library.h, which Format
// raises its errors through). The list keeps the Variant copies and
// converted texts the arguments point into, so it must live until the text
// is made.
class TVarRecList {
public:
  TVarRecList() = default;
  TVarRecList(const TVarRecList&) = delete;
  TVarRecList& operator=(const TVarRecList&) = delete;
  ~TVarRecList() { Clear(); }

  void Fill(const TNoltVariant* variants, size_t count);
  void Clear();
  const std::vector<TNoltFormatArg>& VarRecs() const { return FVarRecs; }
  // The script formatter's text; raises its format errors.
  std::string Format(std::string_view fmt) const;

private:
  std::vector<TNoltVariant> FContainers;  // copies of the Variants, one reference each
  std::deque<std::string> FTexts;         // a deque keeps texts in place as it grows
  std::vector<TNoltFormatArg> FVarRecs;
};

[[noreturn]] void NoltRaiseOutOfStackRange();

// A stack of records that grows by half its start size.
template <class T>
class TNoltStack : public TNoltBaseClass {
public:
  explicit TNoltStack(int32_t startSize = 0) : FGrowSize(std::max(startSize / 2, 1)) {
    Grow(startSize);
  }

  int32_t Count() const { return FCur + 1; }
  int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }

  void Grow(int32_t n) { FItems.resize(std::max<int64_t>(int64_t{Capacity()} + n, 0)); }

  // Any index below the capacity.
  const T& getItem(int32_t index) const {
    CheckIndex(index);
    return FItems[index];
  }
  const T& Top() const {
    CheckIndex(FCur);
    return FItems[FCur];
  }
  void setTop(const T& item) {
    CheckIndex(FCur);
    FItems[FCur] = item;
  }

  void Reset() {
    FItems.clear();
    FItems.shrink_to_fit();
    FCur = -1;
  }
  void Clear() { Reset(); }

  T Pop() {
    CheckIndex(FCur);
    return std::move(FItems[FCur--]);
  }
  int32_t Push(const T& item) {
    if (FCur + 1 >= Capacity()) Grow(FGrowSize);
    FItems[++FCur] = item;
    return FCur;
  }

  void ImportFromArray(std::vector<T> items) {
    FItems = std::move(items);
    FCur = Capacity() - 1;
  }
  std::vector<T> ExportToArray() const { return std::vector<T>(FItems.begin(), FItems.begin() + Count()); }

private:
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Capacity()) NoltRaiseOutOfStackRange();
  }

  std::vector<T> FItems;  // its size is the capacity
  int32_t FCur = -1;
  int32_t FGrowSize;
};

// A notification procedure: a function and the object it is called for.
template <class T>
struct TNoltNotifyProc {
  void* Self = nullptr;
  void (*Proc)(void* self, T sender) = nullptr;
  friend bool operator==(const TNoltNotifyProc&, const TNoltNotifyProc&) = default;

  // NoltNotifyMethod<&TFoo::OnParsed>(foo)
  template <auto Method, class C>
  static TNoltNotifyProc Of(C* self) {
    return {self, [](void* s, T sender) { (static_cast<C*>(s)->*Method)(sender); }};
  }
};

template <class T>
class TNoltNotifier : public TNoltBaseClass {
public:
  using TProc = TNoltNotifyProc<T>;

  void AddProc(const TProc& proc) { FNotifiers.Add(proc); }
  void DeleteProc(const TProc& proc) { FNotifiers.DeleteItem(proc); }
  // The procedures from the last registered to the first.
  void Notify(T sender) const {
    for (int32_t i = FNotifiers.Count() - 1; i >= 0; --i) {
      const TProc& proc = FNotifiers.getItem(i);
      proc.Proc(proc.Self, sender);
    }
  }
  int32_t Count() const { return FNotifiers.Count(); }

private:
  TNoltList<TProc> FNotifiers{TProc{}, dpIgnore, false};
};

// A growable value buffer: a count and an array whose length is the capacity.
template <class T>
struct TNoltArrayBuffer {
  int32_t Count = 0;
  std::vector<T> Items;

  const T& getItem(int32_t index) const {
    CheckIndex(index);
    return Items[index];
  }
  void setItem(int32_t index, const T& item) {
    CheckIndex(index);
    Items[index] = item;
  }
  void Add(const T& item) {
    if (Count == static_cast<int32_t>(Items.size())) Items.resize(2 * Items.size() + 4);
    Items[Count++] = item;
  }
  void Delete(int32_t index) {
    CheckIndex(index);
    std::move(Items.begin() + index + 1, Items.begin() + Count, Items.begin() + index);
    Items[--Count] = T{};
  }

private:
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count)
      NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {index, 0, Count - 1});
  }
};

// The seeds a perfect-hash build tries, in order.
extern const uint32_t NoltPerfectHashSeeds[26];

// A perfect hash from ASCII-case-insensitive names to values: every stored
// name has a bucket of its own, so a lookup is one hash, one mask and at most
// one comparison. Built on the first lookup after additions.
template <class T>
class TNoltUniqueStringDictionary : public TNoltBaseClass {
public:
  // size: the bucket count, a power of two.
  TNoltUniqueStringDictionary(T invalidValue, int32_t size)
      : FBuckets(size), FMask(size - 1), FInvalidValue(std::move(invalidValue)) {}

  // Appends without any check; a duplicate name fails the next build.
  void Add(const std::string& key, const T& value) { FItems.push_back({key, value}); }

  const T& Get(std::string_view key) {
    if (static_cast<int32_t>(FItems.size()) != FBuiltCount) Build();
    int32_t len = static_cast<int32_t>(key.size());
    if (len < FMinLen || len > FMaxLen) return FInvalidValue;
    std::string lower = NoltLowerCase(key);
    const TEntry& bucket = FBuckets[MurmurHash2(lower, FSeed) & FMask];
    return bucket.Used && bucket.Key == lower ? bucket.Value : FInvalidValue;
  }

private:
  struct TEntry {
    std::string Key;
    T Value{};
    bool Used = false;
  };

  void Build() {
    FBuiltCount = static_cast<int32_t>(FItems.size());
    if (FItems.empty()) return;
    std::vector<std::string> lower;
    lower.reserve(FItems.size());
    for (const TEntry& item : FItems) lower.push_back(NoltLowerCase(item.Key));
    for (uint32_t seed : NoltPerfectHashSeeds)
      if (TryBuild(lower, seed)) return;
    NoltExceptionFmt("Need more hash buckets (currently %d)", {FMask + 1});
  }

  bool TryBuild(const std::vector<std::string>& lower, uint32_t seed) {
    std::fill(FBuckets.begin(), FBuckets.end(), TEntry{});
    FMinLen = 16777215;
    FMaxLen = 0;
    for (size_t i = 0; i < lower.size(); ++i) {
      TEntry& bucket = FBuckets[MurmurHash2(lower[i], seed) & FMask];
      if (bucket.Used) return false;
      bucket = {lower[i], FItems[i].Value, true};
      FMinLen = std::min(FMinLen, static_cast<int32_t>(lower[i].size()));
      FMaxLen = std::max(FMaxLen, static_cast<int32_t>(lower[i].size()));
    }
    FSeed = seed;
    return true;
  }

  std::vector<TEntry> FBuckets;
  int32_t FMask;
  uint32_t FSeed = 0;
  int32_t FMinLen = 16777215;
  int32_t FMaxLen = 0;
  int32_t FBuiltCount = 0;
  std::vector<TEntry> FItems;
  T FInvalidValue;
};

// Reverses elements 0..highIndex of an array in place; nil does nothing.
void ReverseArray(void* arr, int64_t elementSize, int64_t highIndex);

// --- Declarations: every named thing a script can refer to, living in a
// declaration list whose parent lists are searched for nested scopes.

enum ENoltDeclarationHint : int32_t { dhDeprecated, dhExperimental, dhUnimplemented };

struct TNoltDeclarationHints {
  uint32_t Set = 0;     // one bit per ENoltDeclarationHint
  std::string Message;  // the deprecation message; empty when none
  bool Has(ENoltDeclarationHint hint) const { return (Set >> hint) & 1; }
};

// How far a lookup goes up the parent lists.
enum ENoltCheckParent : int32_t {
  cpOneLevel,  // this list, then its direct parent only
  cpNone,      // this list only
  cpAll,       // this list, then every ancestor in turn
};

class TNoltDeclarationList;

class TNoltDeclaration : public TNoltBaseDeclClass {
public:
  // Joins list when one is given; no position means EmptyDocPos.
  explicit TNoltDeclaration(const std::string& name = "", PDocPos docPos = nullptr,
                            TNoltDeclarationList* list = nullptr);
  // Leaves its list first, so no list keeps a dangling entry.
  ~TNoltDeclaration() override;

  TDocPos getDocPos() const override { return FDocPos; }
  void setDocPos(const TDocPos& docPos) { FDocPos = docPos; }

  TNoltDeclarationList* List() const { return FList; }
  // Moves the declaration to another list (nil: to none).
  virtual void setList(TNoltDeclarationList* list);

  const std::string& Name() const { return FName; }
  const std::string& NameLower() const { return FNameLower; }
  uint32_t NameHash() const { return FNameHash; }
  // Renames and re-files the declaration in a hashed list.
  virtual void setName(const std::string& name);

  // Adds the hint; a non-empty message replaces the stored one.
  void addHint(ENoltDeclarationHint hint, const std::string& message = "");
  void CopyHints(const TNoltDeclaration& from) { Hints = from.Hints; }

  // Receives a format, its arguments and the place of a hint.
  using THintProc = std::function<void(std::string_view fmt, TNoltFormatArgs args, const TDocPos& docPos)>;
  // Reports each hint the declaration carries: deprecated, experimental,
  // unimplemented, in this order.
  void CheckHints(const THintProc& hintProc, const TDocPos& docPos) const;

  TNoltDeclarationHints Hints;
  // 2 when not tracked; the compiler sets 0 where it tracks use and 1 once a
  // declaration is referenced.
  int32_t Used = 2;

private:
  friend class TNoltDeclarationList;

  TNoltDeclarationList* FList = nullptr;
  std::string FName;
  uint32_t FNameHash = 0;
  std::string FNameLower;
  TDocPos FDocPos;
};

using TNoltDeclArray = std::vector<TNoltDeclaration*>;

// A class test standing in for a class reference: true for declarations of
// class C or derived from it.
using TNoltDeclClassTest = bool (*)(const TNoltDeclaration*);
template <class C>
bool NoltIsA(const TNoltDeclaration* decl) {
  return NoltCast<const C>(decl) != nullptr;
}

// The declarations under a list, in the order added; it does not own them.
class TNoltDeclCollection : public TNoltBaseClass {
public:
  virtual void NameChanged(TNoltDeclaration* decl, uint32_t oldHash, uint32_t newHash);
  virtual int32_t getCount() const { return static_cast<int32_t>(FItems.size()); }
  // Nil outside the collection.
  virtual TNoltDeclaration* getItem(int32_t index) const;
  virtual void Clear() { FItems.clear(); }
  virtual void Add(TNoltDeclaration* decl) { FItems.push_back(decl); }
  // The order of the others is kept.
  virtual bool Delete(TNoltDeclaration* decl);
  // The first declaration named name (ASCII case-insensitive) that passes
  // the class test (none: any class).
  virtual TNoltDeclaration* Get(const std::string& name, TNoltDeclClassTest isA = nullptr) const;
  virtual TNoltDeclArray GetByClass(TNoltDeclClassTest isA) const;
  // Takes out every declaration that passes the class test and returns them
  // in collection order; the order of the others is kept.
  virtual TNoltDeclArray Extract(TNoltDeclClassTest isA);
  virtual int32_t IndexOf(const TNoltDeclaration* decl) const;
  virtual bool ExistsItem(const TNoltDeclaration* decl) const { return IndexOf(decl) >= 0; }
  virtual TNoltDeclArray ExportToArray() const { return FItems; }

protected:
  static TNoltDeclaration* Find(const TNoltDeclArray& items, const std::string& lower,
                                uint32_t hash, TNoltDeclClassTest isA);

private:
  TNoltDeclArray FItems;
};

// A hashed collection: a declaration lives in bucket NameHash and
// (bucket count - 1). It has no index order.
class TNoltDeclCollectionDict : public TNoltDeclCollection {
public:
  // bucketCount: a power of two.
  explicit TNoltDeclCollectionDict(int32_t bucketCount);

  void NameChanged(TNoltDeclaration* decl, uint32_t oldHash, uint32_t newHash) override;
  int32_t getCount() const override { return FCount; }
  // Both raise "Invalid operation (%s) on dictionary".
  TNoltDeclaration* getItem(int32_t index) const override;
  int32_t IndexOf(const TNoltDeclaration* decl) const override;
  void Clear() override;
  void Add(TNoltDeclaration* decl) override;
  // The bucket's last declaration takes the place of the removed one.
  bool Delete(TNoltDeclaration* decl) override;
  TNoltDeclaration* Get(const std::string& name, TNoltDeclClassTest isA = nullptr) const override;
  TNoltDeclArray GetByClass(TNoltDeclClassTest isA) const override;
  TNoltDeclArray Extract(TNoltDeclClassTest isA) override;
  bool ExistsItem(const TNoltDeclaration* decl) const override;
  TNoltDeclArray ExportToArray() const override;

private:
  TNoltDeclArray& BucketOf(uint32_t hash) { return FBuckets[hash & (FBuckets.size() - 1)]; }
  const TNoltDeclArray& BucketOf(uint32_t hash) const { return FBuckets[hash & (FBuckets.size() - 1)]; }
  static bool RemoveFrom(TNoltDeclArray& bucket, const TNoltDeclaration* decl);

  std::vector<TNoltDeclArray> FBuckets;
  int32_t FCount = 0;
};

// Declarations a list makes the first time a lookup needs them: asked
// before the list answers, so that they are in it by then. name is the name
// looked up, empty for a walk over all of the list.
class TNoltLookupHook {
public:
  virtual ~TNoltLookupHook() = default;
  virtual void BeforeLookup(TNoltDeclarationList& list, std::string_view name) = 0;
  // Told of every declaration the list takes.
  virtual void Added(TNoltDeclarationList& /*list*/, TNoltDeclaration* /*decl*/) {}
  // How many declarations the list will make when asked (a count for "has
  // it any", not necessarily exact).
  virtual int32_t Waiting(const TNoltDeclarationList& /*list*/) const { return 0; }
};

class TNoltDeclarationList : public TNoltBaseClass {
public:
  // Takes ownership of the collection (nil: a new plain one). With
  // manageDeclarations the list frees its declarations.
  explicit TNoltDeclarationList(TNoltDeclCollection* collection = nullptr,
                                bool manageDeclarations = true);
  ~TNoltDeclarationList() override;

  TNoltDeclarationList* Parent = nullptr;
  bool FreeDecls;
  // Nil for a list that holds all it ever holds.
  TNoltLookupHook* LookupHook = nullptr;

  virtual void NameChanged(TNoltDeclaration* decl, uint32_t oldHash, uint32_t newHash);
  virtual TNoltDeclaration* getItem(int32_t index) const { return FCollection->getItem(index); }
  virtual int32_t getCount() const { return FCollection->getCount(); }
  // This list's count plus all ancestors', with the declarations they will
  // make on first use.
  virtual int32_t getTotalCount() const;
  bool HasParent() const { return Parent != nullptr; }
  const TNoltDeclCollection& Collection() const { return *FCollection; }

  // With FreeDecls: members of managing declarations first, then the
  // declarations themselves are freed. Without, they are only detached.
  virtual void Clear();
  // Every managing declaration here, last to first, clears its members.
  virtual void ClearSubDeclarations();
  // Adds decl unless it is nil or already here; it leaves any other list.
  virtual void addDeclaration(TNoltDeclaration* decl);

  virtual bool HasSubDeclaration(const std::string& name, ENoltCheckParent checkParent) const;
  virtual bool HasSubDeclaration(const TNoltDeclaration* decl, ENoltCheckParent checkParent) const;
  virtual int32_t IndexOf(const TNoltDeclaration* decl) const { return FCollection->IndexOf(decl); }

  // Removes decl when it is here, freeing it or detaching it.
  virtual void Delete(TNoltDeclaration* decl, bool doFree);
  // Every declaration of a class in this list, last to first.
  virtual void Delete(TNoltDeclClassTest isA, bool doFree);
  template <class C>
  void DeleteByClass(bool doFree) { Delete(&NoltIsA<C>, doFree); }

  // Nil when not found; an empty name is never found.
  virtual TNoltDeclaration* Get(const std::string& name, ENoltCheckParent checkParent,
                                TNoltDeclClassTest isA = nullptr) const;
  bool Get(const std::string& name, TNoltDeclaration*& decl, ENoltCheckParent checkParent) const {
    decl = Get(name, checkParent);
    return decl != nullptr;
  }
  template <class C>
  C* Get(const std::string& name, ENoltCheckParent checkParent) const {
    return static_cast<C*>(Get(name, checkParent, &NoltIsA<C>));
  }
  // All of a class in the nearest list (this or an ancestor, as checkParent
  // allows) that has any; levels never mix.
  virtual TNoltDeclArray GetByClass(TNoltDeclClassTest isA, ENoltCheckParent checkParent) const;
  template <class C>
  std::vector<C*> GetByClass(ENoltCheckParent checkParent) const {
    std::vector<C*> result;
    for (TNoltDeclaration* decl : GetByClass(&NoltIsA<C>, checkParent)) result.push_back(static_cast<C*>(decl));
    return result;
  }
  virtual TNoltDeclArray ExportToArray() const {
    BeforeLookup("");
    return FCollection->ExportToArray();
  }

private:
  std::unique_ptr<TNoltDeclCollection> FCollection;

  void BeforeLookup(std::string_view name) const {
    if (LookupHook != nullptr) LookupHook->BeforeLookup(const_cast<TNoltDeclarationList&>(*this), name);
  }
};

// A declaration with members of its own (every script type).
class TNoltManagingDeclaration : public TNoltDeclaration {
public:
  // Starts with an owned, empty member list that owns its declarations.
  explicit TNoltManagingDeclaration(const std::string& name = "", PDocPos docPos = nullptr,
                                    TNoltDeclarationList* list = nullptr);
  ~TNoltManagingDeclaration() override;

  TNoltDeclarationList* ManagedDecls() const { return FManagedDecls; }
  bool FreeManagedDecls() const { return FFreeManagedDecls; }

  // Frees the current member list when owned, then takes list.
  virtual void setManagedDecls(TNoltDeclarationList* list, bool doManage = false);
  // replace: share from's member list; otherwise from's list becomes the
  // parent of this declaration's own.
  virtual void inheritManagedDecls(const TNoltManagingDeclaration* from, bool replace = false);
  virtual void addSubDeclaration(TNoltDeclaration* decl) { FManagedDecls->addDeclaration(decl); }
  virtual bool HasSubDeclaration(const std::string& name, ENoltCheckParent checkParent) const {
    return FManagedDecls->HasSubDeclaration(name, checkParent);
  }
  virtual bool HasSubDeclaration(const TNoltDeclaration* decl, ENoltCheckParent checkParent) const {
    return FManagedDecls->HasSubDeclaration(decl, checkParent);
  }
  virtual void ClearSubDeclarations() { FManagedDecls->Clear(); }

private:
  TNoltDeclarationList* FManagedDecls;
  bool FFreeManagedDecls = true;
};
