// The one weighted quicksort behind every sort of boxes, quads, points and
// groups of points: items are ordered by a parallel array of weights, each
// weight moving with its item. It is not stable, and callers rely on the exact
// order its partitioning leaves equal weights in, so it must not be replaced
// by std::sort.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace weighted_sort_detail {

template <class Item, class Weight, bool Ascending>
void SortRange(Item* items, Weight* wt, ptrdiff_t lo, ptrdiff_t hi) {
  // Recurse into the shorter part and loop over the longer one, so the depth
  // stays logarithmic.
  while (lo < hi) {
    const Weight p = wt[lo + (hi - lo) / 2];
    ptrdiff_t i = lo, j = hi;
    do {
      if constexpr (Ascending) {
        while (wt[i] < p) ++i;
        while (p < wt[j]) --j;
      } else {
        while (wt[i] > p) ++i;
        while (wt[j] < p) --j;
      }
      if (i <= j) {
        if (i != j) {
          std::swap(wt[i], wt[j]);
          std::swap(items[i], items[j]);
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo >= hi - i) {
      if (i < hi) SortRange<Item, Weight, Ascending>(items, wt, i, hi);
      hi = j;
    } else {
      if (lo < j) SortRange<Item, Weight, Ascending>(items, wt, lo, j);
      lo = i;
    }
  }
}

}  // namespace weighted_sort_detail

// Sorts Items in place by Weights (which are reordered alongside). Nothing
// happens for fewer than two items or when the lengths differ.
template <class Item, class Weight>
void WeightedSortInPlace(std::vector<Item>& Items, std::vector<Weight>& Weights, bool LowToHigh) {
  if (Items.size() < 2 || Weights.size() != Items.size()) return;
  const ptrdiff_t hi = static_cast<ptrdiff_t>(Items.size()) - 1;
  if (LowToHigh)
    weighted_sort_detail::SortRange<Item, Weight, true>(Items.data(), Weights.data(), 0, hi);
  else
    weighted_sort_detail::SortRange<Item, Weight, false>(Items.data(), Weights.data(), 0, hi);
}

// A sorted copy of Items; the weights are copied too, so neither input changes.
template <class Item, class Weight>
std::vector<Item> WeightedSort(const std::vector<Item>& Items, std::vector<Weight> Weights, bool LowToHigh) {
  std::vector<Item> result = Items;
  WeightedSortInPlace(result, Weights, LowToHigh);
  return result;
}
