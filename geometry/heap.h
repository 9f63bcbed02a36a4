// A small binary heap of (Value, Index) pairs in one array. The order is not
// stored: HiLo = True keeps the smallest value on top, False the largest, and
// every call that moves items takes it; one heap must always get the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct THeapArrayItem {
  float Value;
  int32_t Index;
};

struct TTavikHeapArray {
  std::vector<THeapArrayItem> Data;

  static TTavikHeapArray Create() { return {}; }

  void Push(float Value, int32_t Index, bool HiLo);
  // Removes the top item (read it with Peek first); does nothing when empty.
  void Pop(bool HiLo);
  // The top item; raises std::runtime_error "TTavikHeapArray.Peek: Empty!"
  // when there is none.
  const THeapArrayItem& Peek() const;
  size_t Count() const { return Data.size(); }
};
