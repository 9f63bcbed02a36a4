/*
 * Checks the order in which TTavikHeapArray gives back its values. The direction is passed to each
 * Push and Pop, so a test must use the same flag for a heap's whole life.
 */
#include "geometry/heap.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>

namespace {
// Empties the heap. Peek must come before Pop, which discards the top.
std::vector<float> Drain(TTavikHeapArray& heap, bool hiLo) {
  std::vector<float> out;
  while (heap.Count() > 0) {
    out.push_back(heap.Peek().Value);
    heap.Pop(hiLo);
  }
  return out;
}
}  // namespace

TEST(Heap, OrdersEitherWay) {
  for (bool hiLo : {true, false}) {
    TTavikHeapArray heap;
    int32_t index = 0;
    for (float v : {5.f, 3.f, 8.f, 1.f}) heap.Push(v, index++, hiLo);
    // With true the smallest value is on top: 1 was pushed fourth, index 3. With false it is 8,
    // index 2.
    EXPECT_EQ(heap.Peek().Index, hiLo ? 3 : 2);
    EXPECT_EQ(Drain(heap, hiLo), hiLo ? (std::vector<float>{1, 3, 5, 8}) : (std::vector<float>{8, 5, 3, 1}));
  }
}

TEST(Heap, EqualNewcomerStaysBelow) {
  TTavikHeapArray heap;
  heap.Push(2, 10, true);
  heap.Push(2, 11, true);
  // Only a strictly better value rises past its parent, so the earlier of two equals stays on top.
  EXPECT_EQ(heap.Peek().Index, 10);
}

TEST(Heap, ManyRandomValuesComeOutSorted) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> value(-100, 100);
  TTavikHeapArray heap;
  for (int i = 0; i < 500; ++i) heap.Push(value(gen), i, true);
  const std::vector<float> out = Drain(heap, true);
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

TEST(Heap, PeekOnEmptyRaises) {
  TTavikHeapArray heap;
  heap.Push(1, 0, true);
  heap.Pop(true);
  EXPECT_EQ(heap.Count(), 0u);
  try {
    heap.Peek();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TTavikHeapArray.Peek: Empty!");
  }
  heap.Pop(true);  // a caller error, but harmless
  EXPECT_EQ(heap.Count(), 0u);
}

TEST(Heap, NaNStopsWhereItStands) {
  for (bool hiLo : {true, false}) {
    TTavikHeapArray heap;
    heap.Push(1, 0, hiLo);
    heap.Push(std::numeric_limits<float>::quiet_NaN(), 1, hiLo);
    // Comparisons with NaN are false in both directions, so it never rises above the 1.
    EXPECT_EQ(heap.Peek().Index, 0);
  }
}
