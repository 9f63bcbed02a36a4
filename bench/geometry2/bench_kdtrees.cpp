// The kd-trees against brute-force scans answering the same queries: the
// 2-D point tree's build and k-nearest over up to a million points, and the
// n-dimensional tree's k-nearest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "geometry/kdpointtree.h"
#include "geometry/kdtree.h"

namespace {

// Seeded random data is indexed by a tree or scanned in full, and both approaches answer the same
// batch of 64 queries for the 10 nearest. Points and items use seed 1 and queries seed 2, so a
// tree and its reference see equal data. Query throughput is reported per query, while the time
// shown for an iteration covers the whole batch.
constexpr int QUERIES = 64;
constexpr int K = 10;

TPointArray RandomPoints(int64_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  // The grid has 4096 x 4096 cells, so at a million points some positions occur more than once.
  std::uniform_int_distribution<int> coord(0, 4095);
  TPointArray points(count);
  for (TPoint& p : points) p = {coord(gen), coord(gen)};
  return points;
}

void BM_KDPointTreeBuild(benchmark::State& state) {
  const TPointArray points = RandomPoints(state.range(0), 1);
  for (auto _ : state) {
    // Create gets a fresh copy each round, so every build starts from the same unsorted order. The
    // copying is included in the time.
    TPointArray copy = points;
    TKDPointTree tree = TKDPointTree::Create(copy);
    benchmark::DoNotOptimize(tree.Data.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KDPointTreeKNearest(benchmark::State& state) {
  TPointArray points = RandomPoints(state.range(0), 1);
  const TPointArray queries = RandomPoints(QUERIES, 2);
  TKDPointTree tree = TKDPointTree::Create(points);
  for (auto _ : state)
    for (TPoint q : queries) benchmark::DoNotOptimize(tree.KNearest(q, K));
  state.SetItemsProcessed(state.iterations() * QUERIES);
}

// Reference: every query scans all points and keeps the K nearest.
void BM_BruteForceKNearest(benchmark::State& state) {
  const TPointArray points = RandomPoints(state.range(0), 1);
  const TPointArray queries = RandomPoints(QUERIES, 2);
  // Allocated once and overwritten in full for each query, which keeps allocation out of the loop.
  std::vector<std::pair<int64_t, TPoint>> dist(points.size());
  for (auto _ : state)
    for (TPoint q : queries) {
      for (size_t i = 0; i < points.size(); ++i) {
        const int64_t dx = points[i].X - q.X, dy = points[i].Y - q.Y;
        // Squared distances rank the points as true ones would, without a square root: an offset
        // of (3, 4) gives 25. The largest possible here is 2 * 4095 * 4095 = 33538050.
        dist[i] = {dx * dx + dy * dy, points[i]};
      }
      // Puts the K smallest in order at the front and leaves the rest unordered. It needs at least
      // K points, and ties on distance may fall either way.
      std::partial_sort(dist.begin(), dist.begin() + K, dist.end(),
                        [](const auto& a, const auto& b) { return a.first < b.first; });
      benchmark::DoNotOptimize(dist.data());
    }
  state.SetItemsProcessed(state.iterations() * QUERIES);
}

TKDItems RandomItems(int64_t count, int dims, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> coord(0, 1000);
  TKDItems items(count);
  for (int64_t i = 0; i < count; ++i) {
    // Ref cycles through 0 to 6, so item 7 has Ref 0 again and a Ref does not identify a single
    // item.
    items[i].Ref = static_cast<int32_t>(i % 7);
    for (int d = 0; d < dims; ++d) items[i].Vector.push_back(coord(gen));
  }
  return items;
}

void BM_KDTreeKNearest(benchmark::State& state) {
  TKDTree tree = TKDTree::Create(RandomItems(state.range(0), 3, 1));
  const TKDItems queries = RandomItems(QUERIES, 3, 2);
  for (auto _ : state)
    for (const TKDItem& q : queries) benchmark::DoNotOptimize(tree.KNearestIndex(q.Vector, K));
  state.SetItemsProcessed(state.iterations() * QUERIES);
}

void BM_BruteForceKNearest3D(benchmark::State& state) {
  const TKDItems items = RandomItems(state.range(0), 3, 1);
  const TKDItems queries = RandomItems(QUERIES, 3, 2);
  std::vector<std::pair<float, int32_t>> dist(items.size());
  for (auto _ : state)
    for (const TKDItem& q : queries) {
      for (size_t i = 0; i < items.size(); ++i) {
        float s = 0;
        // The fixed 3 must equal the dimension count passed to RandomItems above, since that
        // decides how many coordinates Vector holds.
        for (int d = 0; d < 3; ++d) s += (items[i].Vector[d] - q.Vector[d]) * (items[i].Vector[d] - q.Vector[d]);
        dist[i] = {s, static_cast<int32_t>(i)};
      }
      // Pairs compare by distance first and then by index, so equal distances are settled in
      // favour of the lower index.
      std::partial_sort(dist.begin(), dist.begin() + K, dist.end());
      benchmark::DoNotOptimize(dist.data());
    }
  state.SetItemsProcessed(state.iterations() * QUERIES);
}

}  // namespace

BENCHMARK(BM_KDPointTreeBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KDPointTreeKNearest)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceKNearest)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KDTreeKNearest)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Keep the size equal to that of BM_KDTreeKNearest, or the two timings no longer describe the same
// search.
BENCHMARK(BM_BruteForceKNearest3D)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
