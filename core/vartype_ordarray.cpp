/*
 * Turns the array built-ins for number arrays into thin overloads over a few templates, so one
 * body serves several element types. Minimum, maximum and sum are single passes, while the exact
 * set operations go through a TDictionary to avoid comparing pairs. Single and double arrays take
 * a tolerant route for uniqueness, because near-equal values cannot be found by an exact key
 * lookup. Sorting changes the caller's array through the shared quicksort; the other functions
 * only read their input and hold no state between calls.
 */
#include "core/vartype_ordarray.h"

#include <algorithm>
#include <cmath>

#include "core/containers.h"

namespace {

// An empty array gives 0, which a caller cannot tell from a real minimum of 0 without checking the
// size first.
template <class T>
T MinOf(const std::vector<T>& a) {
  if (a.empty()) return 0;
  T m = a[0];
  for (const T& v : a)
    if (v < m) m = v;
  return m;
}

template <class T>
T MaxOf(const std::vector<T>& a) {
  if (a.empty()) return 0;
  T m = a[0];
  for (const T& v : a)
    if (v > m) m = v;
  return m;
}

template <class T>
int64_t SumOf(const std::vector<T>& a) {
  uint64_t sum = 0;  // unsigned so that overflow beyond 64 bits wraps without UB
  // Widening to signed 64 bits first keeps the sign of a 32-bit element: -1 becomes 2^64 - 1, and
  // adding that to 5 wraps to 4.
  for (const T& v : a) sum += static_cast<uint64_t>(static_cast<int64_t>(v));
  return static_cast<int64_t>(sum);
}

template <class T>
std::vector<T> UniqueExact(const std::vector<T>& a) {
  std::vector<T> result;
  result.reserve(a.size());
  TDictionary<T, bool> seen;
  for (const T& v : a)
    if (!seen.Contains(v)) {
      seen.AddOrSet(v, true);
      result.push_back(v);
    }
  return result;
}

// Compares each value only with those already kept, so order matters. With r = 0.0001, the values
// 1.0, 1.00008, 1.00016 give 1.0 and 1.00016: the second is dropped against 1.0, and the third is
// never compared with it. The time grows with input size times result size.
template <class T>
std::vector<T> UniqueTolerant(const std::vector<T>& a, T r) {
  std::vector<T> result;
  for (const T& v : a) {
    const bool same = std::any_of(result.begin(), result.end(), [&](const T& kept) {
      return std::abs(v - kept) <= std::max(std::min(std::abs(v), std::abs(kept)) * r, r);
    });
    if (!same) result.push_back(v);
  }
  return result;
}

// Walks the longer array and takes each element the shorter one still holds;
// the counts make a repeated value appear at most as often as in both arrays,
// so the result can never outgrow the shorter array.
template <class T>
std::vector<T> IntersectionOf(const std::vector<T>& a, const std::vector<T>& b) {
  // Equal sizes make a the shorter array, so the result then follows b's order. For a = [1, 1, 2]
  // and b = [1, 2, 2, 3] the counts start as 1:2 and 2:1, and walking b gives [1, 2].
  const std::vector<T>& shorter = b.size() < a.size() ? b : a;
  const std::vector<T>& longer = b.size() < a.size() ? a : b;
  TDictionary<T, int32_t> remaining;
  for (const T& v : shorter) remaining.AddOrSet(v, remaining.GetDef(v, 0) + 1);
  std::vector<T> result;
  result.reserve(shorter.size());
  for (const T& v : longer) {
    int32_t* left = remaining.Find(v);
    if (left != nullptr && *left > 0) {
      --*left;
      result.push_back(v);
    }
  }
  return result;
}

template <class T>
std::vector<T> DifferenceOf(const std::vector<T>& a, const std::vector<T>& b) {
  TDictionary<T, bool> wanted;
  for (const T& v : a) wanted.AddOrSet(v, true);
  // Runs after a's values are entered, so that a value present in both arrays ends up false.
  for (const T& v : b) wanted.AddOrSet(v, false);
  std::vector<T> result;
  for (const T& v : a) {
    // Every value of a was entered above, so Find has an entry to return and the pointer needs no
    // null test.
    bool* w = wanted.Find(v);
    if (*w) {
      result.push_back(v);
      *w = false;
    }
  }
  return result;
}

template <class T>
std::vector<T> SymDifferenceOf(const std::vector<T>& a, const std::vector<T>& b) {
  // A marker different from 1, so that a value already output is not output again when it repeats.
  constexpr int32_t TAKEN = 0xFFFFFF;
  TDictionary<T, int32_t> count;
  for (const T& v : a) count.AddOrSet(v, 1);
  // Without this set a repeat inside b would count twice: b = [3, 3] would raise 3 to 2 and make
  // it look shared. For a = [1, 2, 2] and b = [2, 3, 3] the counts are 1:1, 2:2, 3:1, giving [1,
  // 3].
  TDictionary<T, bool> countedInB;
  for (const T& v : b)
    if (!countedInB.Contains(v)) {
      countedInB.AddOrSet(v, true);
      count.AddOrSet(v, count.GetDef(v, 0) + 1);
    }
  std::vector<T> result;
  result.reserve(a.size() + b.size());
  for (const std::vector<T>* side : {&a, &b}) {
    for (const T& v : *side) {
      int32_t* c = count.Find(v);
      if (*c == 1) {
        result.push_back(v);
        *c = TAKEN;
      }
    }
  }
  result.shrink_to_fit();
  return result;
}

template <class T>
void SortNumbers(std::vector<T>& a) {
  TavikQuickSort(a, [](T x, T y) { return x < y; });
}

}  // namespace

int32_t ArrayMin(const TIntegerArray& a) { return MinOf(a); }
int64_t ArrayMin(const TInt64Array& a) { return MinOf(a); }
int32_t ArrayMax(const TIntegerArray& a) { return MaxOf(a); }
int64_t ArrayMax(const TInt64Array& a) { return MaxOf(a); }
int64_t ArraySum(const TIntegerArray& a) { return SumOf(a); }
int64_t ArraySum(const TInt64Array& a) { return SumOf(a); }

void ArraySort(TIntegerArray& a) { SortNumbers(a); }
void ArraySort(TInt64Array& a) { SortNumbers(a); }
void ArraySort(TSingleArray& a) { SortNumbers(a); }
void ArraySort(TDoubleArray& a) { SortNumbers(a); }

TIntegerArray ArrayUnique(const TIntegerArray& a) { return UniqueExact(a); }
TInt64Array ArrayUnique(const TInt64Array& a) { return UniqueExact(a); }
TSingleArray ArrayUnique(const TSingleArray& a) { return UniqueTolerant(a, 0.0001f); }
TDoubleArray ArrayUnique(const TDoubleArray& a) { return UniqueTolerant(a, 1e-12); }

int32_t ArrayIndexOf(int32_t value, const TIntegerArray& a) {
  auto it = std::find(a.begin(), a.end(), value);
  return it == a.end() ? -1 : static_cast<int32_t>(it - a.begin());
}

TIntegerArray ArrayIndicesOf(int32_t value, const TIntegerArray& a) {
  TIntegerArray result;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] == value) result.push_back(static_cast<int32_t>(i));
  return result;
}

TIntegerArray ArrayIntersection(const TIntegerArray& a, const TIntegerArray& b) { return IntersectionOf(a, b); }
TInt64Array ArrayIntersection(const TInt64Array& a, const TInt64Array& b) { return IntersectionOf(a, b); }
TIntegerArray ArrayDifference(const TIntegerArray& a, const TIntegerArray& b) { return DifferenceOf(a, b); }
TInt64Array ArrayDifference(const TInt64Array& a, const TInt64Array& b) { return DifferenceOf(a, b); }
TIntegerArray ArraySymDifference(const TIntegerArray& a, const TIntegerArray& b) { return SymDifferenceOf(a, b); }
TInt64Array ArraySymDifference(const TInt64Array& a, const TInt64Array& b) { return SymDifferenceOf(a, b); }
