#include "geometry/heap.h"

#include <stdexcept>

namespace {

// An equal item stays below its parent; a NaN comparison stops the sift.
bool RisesAbove(float item, float parent, bool hiLo) { return hiLo ? item < parent : item > parent; }

void SiftUp(std::vector<THeapArrayItem>& data, size_t p, bool hiLo) {
  const THeapArrayItem item = data[p];
  while (p > 0) {
    const size_t q = (p - 1) / 2;
    if (!RisesAbove(item.Value, data[q].Value, hiLo)) break;
    data[p] = data[q];
    p = q;
  }
  data[p] = item;
}

}  // namespace

void TTavikHeapArray::Push(float Value, int32_t Index, bool HiLo) {
  Data.push_back({Value, Index});
  SiftUp(Data, Data.size() - 1, HiLo);
}

void TTavikHeapArray::Pop(bool HiLo) {
  if (Data.empty()) return;
  const THeapArrayItem last = Data.back();
  Data.pop_back();
  const size_t n = Data.size();
  if (n == 0) return;
  // Move the hole down to a leaf comparing only the children, then lift the
  // item from there: an item taken from the bottom usually belongs there.
  size_t hole = 0, c = 1;
  while (c < n) {
    if (c + 1 < n && (HiLo ? Data[c].Value >= Data[c + 1].Value : Data[c].Value <= Data[c + 1].Value)) ++c;
    Data[hole] = Data[c];
    hole = c;
    c = 2 * c + 1;
  }
  Data[hole] = last;
  SiftUp(Data, hole, HiLo);
}

const THeapArrayItem& TTavikHeapArray::Peek() const {
  if (Data.empty()) throw std::runtime_error("TTavikHeapArray.Peek: Empty!");
  return Data[0];
}
