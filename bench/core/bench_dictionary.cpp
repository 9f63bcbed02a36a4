// TDictionary against std::unordered_map for the set operations' pattern:
// insert a batch of integer keys, then look up as many, half of them absent.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "core/containers.h"

namespace {

// Times filling a map and probing it, once for TDictionary and once for std::unordered_map. Both
// get the same keys, multiples of a stride, and build a new map in each iteration, so growth and
// destruction are part of the time.
std::vector<int32_t> Keys(int64_t count, int32_t stride) {
  std::vector<int32_t> keys(count);
  for (int64_t i = 0; i < count; ++i) keys[i] = static_cast<int32_t>(i * stride);
  return keys;
}

void BM_TDictionaryInsertLookup(benchmark::State& state) {
  // With 1000 keys the map holds 0, 7, up to 6993. Probe i is 14 * i, which equals key 2 * i, so
  // probes 0 to 499 hit and the rest miss.
  const auto keys = Keys(state.range(0), 7), probes = Keys(state.range(0), 14);
  for (auto _ : state) {
    TDictionary<int32_t, int32_t> map;
    for (int32_t k : keys) map.AddOrSet(k, k);
    int64_t found = 0;
    for (int32_t k : probes) found += map.Contains(k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void BM_UnorderedMapInsertLookup(benchmark::State& state) {
  const auto keys = Keys(state.range(0), 7), probes = Keys(state.range(0), 14);
  for (auto _ : state) {
    std::unordered_map<int32_t, int32_t> map;
    for (int32_t k : keys) map[k] = k;
    int64_t found = 0;
    for (int32_t k : probes) found += map.count(k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

}  // namespace

BENCHMARK(BM_TDictionaryInsertLookup)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMapInsertLookup)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
