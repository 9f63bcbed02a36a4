// A flat open-addressing hash map for the small value keys of the set
// operations (points and boxes). Entries live in one array with linear
// probing, so a lookup touches one or two cache lines; the set operations are
// hot paths of colour finding and stay linear in their inputs through it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

template <class K, class V>
class TValueHashMap {
public:
  explicit TValueHashMap(size_t expected) {
    size_t cap = 16;
    while (cap < expected * 2) cap *= 2;
    Slots.resize(cap);
    Mask = cap - 1;
  }

  // The value of Key, or nullptr when absent.
  V* Find(const K& key) {
    for (size_t i = Home(key);; i = (i + 1) & Mask) {
      TSlot& s = Slots[i];
      if (!s.Used) return nullptr;
      if (s.Key == key) return &s.Value;
    }
  }

  // The value of Key, added with Initial when absent; Added tells which.
  V& FindOrAdd(const K& key, const V& initial, bool& added) {
    if ((Count + 1) * 2 > Slots.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & Mask) {
      TSlot& s = Slots[i];
      if (!s.Used) {
        s = {key, initial, true};
        ++Count;
        added = true;
        return s.Value;
      }
      if (s.Key == key) {
        added = false;
        return s.Value;
      }
    }
  }

  V& FindOrAdd(const K& key, const V& initial) {
    bool added;
    return FindOrAdd(key, initial, added);
  }

private:
  struct TSlot {
    K Key{};
    V Value{};
    bool Used = false;
  };

  // Fibonacci hashing of the key's bytes: neighbouring pixels spread over the
  // whole table instead of filling one run of slots.
  size_t Home(const K& key) const {
    static_assert(sizeof(K) % 8 == 0, "keys are hashed as 64-bit words");
    uint64_t h = 0;
    for (size_t off = 0; off < sizeof(K); off += 8) {
      uint64_t word;
      std::memcpy(&word, reinterpret_cast<const char*>(&key) + off, 8);
      h = (h ^ word) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull >> 20) & Mask;
  }

  void Grow() {
    std::vector<TSlot> old = std::move(Slots);
    Slots.assign(old.size() * 2, TSlot{});
    Mask = Slots.size() - 1;
    Count = 0;
    for (const TSlot& s : old)
      if (s.Used) FindOrAdd(s.Key, s.Value);
  }

  std::vector<TSlot> Slots;
  size_t Mask = 0;
  size_t Count = 0;
};
