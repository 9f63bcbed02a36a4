// Native bodies of the array built-ins (Min, Max, Sum, Sort, Unique, IndexOf,
// IndicesOf, Intersection, Difference, SymDifference) for integer, 64-bit
// integer, single and double arrays. Results are new arrays; only the sort
// works in place.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/base.h"

// The in-place quicksort every array sort of the library shares: middle
// pivot, Hoare partition, recursion only into the smaller part so the stack
// depth stays logarithmic. Not stable.
template <class T, class Less>
void TavikQuickSort(std::vector<T>& a, Less less) {
  if (a.size() < 2) return;
  auto sortRange = [&](auto&& self, int64_t L, int64_t R) -> void {
    while (L < R) {
      const T pivot = a[L + (R - L) / 2];
      int64_t I = L, J = R;
      do {
        while (less(a[I], pivot)) ++I;
        while (less(pivot, a[J])) --J;
        if (I <= J) {
          if (I != J) std::swap(a[I], a[J]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (J - L >= R - I) {
        if (I < R) self(self, I, R);
        R = J;
      } else {
        if (L < J) self(self, L, J);
        L = I;
      }
    }
  };
  sortRange(sortRange, 0, static_cast<int64_t>(a.size()) - 1);
}

int32_t ArrayMin(const TIntegerArray& a);
int64_t ArrayMin(const TInt64Array& a);
int32_t ArrayMax(const TIntegerArray& a);
int64_t ArrayMax(const TInt64Array& a);
int64_t ArraySum(const TIntegerArray& a);
int64_t ArraySum(const TInt64Array& a);

void ArraySort(TIntegerArray& a);
void ArraySort(TInt64Array& a);
void ArraySort(TSingleArray& a);
void ArraySort(TDoubleArray& a);

TIntegerArray ArrayUnique(const TIntegerArray& a);
TInt64Array ArrayUnique(const TInt64Array& a);
// Floats are the same when abs(a-b) <= max(min(abs(a),abs(b)) * r, r),
// r = 0.0001 for singles and 1e-12 for doubles.
TSingleArray ArrayUnique(const TSingleArray& a);
TDoubleArray ArrayUnique(const TDoubleArray& a);

int32_t ArrayIndexOf(int32_t value, const TIntegerArray& a);
TIntegerArray ArrayIndicesOf(int32_t value, const TIntegerArray& a);

// Elements of the longer array (of the second when equally long) that the
// shorter one holds, in the longer array's order; never longer than the
// shorter array.
TIntegerArray ArrayIntersection(const TIntegerArray& a, const TIntegerArray& b);
TInt64Array ArrayIntersection(const TInt64Array& a, const TInt64Array& b);
// Each value of A that B lacks, once, in A's order.
TIntegerArray ArrayDifference(const TIntegerArray& a, const TIntegerArray& b);
TInt64Array ArrayDifference(const TInt64Array& a, const TInt64Array& b);
// Values in exactly one of the arrays, once each: A's in A's order, then B's.
TIntegerArray ArraySymDifference(const TIntegerArray& a, const TIntegerArray& b);
TInt64Array ArraySymDifference(const TInt64Array& a, const TInt64Array& b);
