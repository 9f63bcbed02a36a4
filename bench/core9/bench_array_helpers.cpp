// Array sorts and set operations against the standard library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/vartype_ordarray.h"
#include "core/vartype_string.h"

namespace {

// Times the array helpers on generated input: two sorts beside std::sort, then the removal of
// duplicates and the intersection on their own. The generators use a fixed seed, so runs get the
// same data. Range must be positive, and values fall from 0 to range - 1.
TIntegerArray RandomInts(size_t n, int32_t range) {
  std::mt19937 rng(7);
  TIntegerArray a(n);
  for (int32_t& v : a) v = static_cast<int32_t>(rng() % range);
  return a;
}

TStringArray FileNames(size_t n) {
  std::mt19937 rng(7);
  TStringArray a(n);
  // The numbers are not padded, so the two orders differ: bytes put "item 10.png" before "item
  // 9.png", while a natural order puts 9 first.
  for (std::string& s : a) s = "item " + std::to_string(rng() % 100000) + ".png";
  return a;
}

void BM_ArraySort(benchmark::State& state) {
  const TIntegerArray input = RandomInts(state.range(0), 1 << 30);
  for (auto _ : state) {
    // The sort works in place, so each iteration needs a fresh unsorted copy. BM_StdSort pays for
    // the same copy, which keeps the two comparable.
    TIntegerArray a = input;
    ArraySort(a);
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_StdSort(benchmark::State& state) {
  const TIntegerArray input = RandomInts(state.range(0), 1 << 30);
  for (auto _ : state) {
    TIntegerArray a = input;
    std::sort(a.begin(), a.end());
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_ArraySort)->Arg(1 << 16);
BENCHMARK(BM_StdSort)->Arg(1 << 16);

void BM_NaturalSort(benchmark::State& state) {
  const TStringArray input = FileNames(state.range(0));
  for (auto _ : state) {
    TStringArray a = input;
    StringArraySort(a);
    benchmark::DoNotOptimize(a.data());
  }
}

// Reference: plain byte order, which the natural order has to beat in meaning, not speed.
void BM_ByteOrderSort(benchmark::State& state) {
  const TStringArray input = FileNames(state.range(0));
  for (auto _ : state) {
    TStringArray a = input;
    std::sort(a.begin(), a.end());
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_NaturalSort)->Arg(1 << 14);
BENCHMARK(BM_ByteOrderSort)->Arg(1 << 14);

void BM_Unique(benchmark::State& state) {
  // 65536 values drawn from 1000 give about 65 copies of each, so nearly all elements are
  // duplicates.
  const TIntegerArray input = RandomInts(state.range(0), 1000);
  for (auto _ : state) benchmark::DoNotOptimize(ArrayUnique(input));
}
BENCHMARK(BM_Unique)->Arg(1 << 16);

void BM_Intersection(benchmark::State& state) {
  // Both arrays come from the same seed and range, so b equals the first half of a and each value
  // of b is also found in a.
  const TIntegerArray a = RandomInts(state.range(0), 1 << 20), b = RandomInts(state.range(0) / 2, 1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ArrayIntersection(a, b));
}
BENCHMARK(BM_Intersection)->Arg(1 << 16);

}  // namespace

BENCHMARK_MAIN();
