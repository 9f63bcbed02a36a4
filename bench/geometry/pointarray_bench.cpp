// Point-array set operations and sorting on 1M points, each against a
// straightforward standard-library version of the same result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_set>

#include "geometry/pointarray_setops.h"
#include "geometry/pointarray_sort.h"

namespace {

// Four fixed point arrays, two dense and two sparse, feed pairs of benchmarks that time a library
// routine and a plain standard-library one. The benchmark argument is the coordinate range, which
// Points turns into one of the shared arrays, so both sides of a pair work on the same data.
// StdUnique and StdFilter supply the hash-set references, and std::sort supplies the sorting ones.
constexpr size_t N = 1000000;

// Dense: 1M points in a 1500 x 1500 area (the bitmap path, like colour-finder
// results). Sparse: spread over 2^20 x 2^20 (the hash-map path).
TPointArray MakePoints(int32_t range, uint32_t seed) {
  // A fixed seed makes the points repeatable between runs. In the dense case a million draws fall
  // on 2.25 million cells, so roughly 190000 of them repeat an earlier point; in the sparse case
  // repeats are rare.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> coord(0, range - 1);
  TPointArray pts(N);
  for (TPoint& p : pts) p = {coord(gen), coord(gen)};
  return pts;
}

const TPointArray& Points(int64_t range, uint32_t seed) {
  // The first call builds all four arrays, whichever one it asks for. Callers get references to
  // them and must not expect a private copy.
  static TPointArray dense1 = MakePoints(1500, 1), dense2 = MakePoints(1500, 2);
  static TPointArray sparse1 = MakePoints(1 << 20, 1), sparse2 = MakePoints(1 << 20, 2);
  // Only 1500 selects the dense pair, and any other range falls through to the sparse one;
  // likewise any seed but 1 means the second array.
  if (range == 1500) return seed == 1 ? dense1 : dense2;
  return seed == 1 ? sparse1 : sparse2;
}

struct TPointStdHash {
  // Packs X into the high and Y into the low 32 bits, so (1, 2) becomes 0x100000002. Going through
  // uint32_t stops a negative Y from sign-extending over X's bits.
  size_t operator()(TPoint p) const { return std::hash<uint64_t>()((uint64_t(uint32_t(p.X)) << 32) | uint32_t(p.Y)); }
};
using TStdPointSet = std::unordered_set<TPoint, TPointStdHash>;

TPointArray StdUnique(const TPointArray& pts) {
  TStdPointSet seen;
  // Room for the worst case, no duplicates, avoids rehashing while the set grows.
  seen.reserve(pts.size());
  TPointArray out;
  for (TPoint p : pts)
    if (seen.insert(p).second) out.push_back(p);
  return out;
}

TPointArray StdFilter(const TPointArray& pts, const TPointArray& other, bool keep) {
  // Only the lookup side loses its duplicates. With pts {p, p, q} and other {p}, keep = true
  // yields p, p and keep = false yields q, in the order of pts.
  const TStdPointSet set(other.begin(), other.end());
  TPointArray out;
  for (TPoint p : pts)
    if ((set.count(p) != 0) == keep) out.push_back(p);
  return out;
}

void BM_Unique(benchmark::State& state) {
  const TPointArray& a = Points(state.range(0), 1);
  for (auto _ : state) benchmark::DoNotOptimize(Unique(a));
}
void BM_StdUnique(benchmark::State& state) {
  const TPointArray& a = Points(state.range(0), 1);
  for (auto _ : state) benchmark::DoNotOptimize(StdUnique(a));
}
void BM_Intersection(benchmark::State& state) {
  const TPointArray &a = Points(state.range(0), 1), &b = Points(state.range(0), 2);
  for (auto _ : state) benchmark::DoNotOptimize(Intersection(a, b));
}
void BM_StdIntersection(benchmark::State& state) {
  const TPointArray &a = Points(state.range(0), 1), &b = Points(state.range(0), 2);
  // The arguments are swapped on purpose: b is walked and looked up in a, so the result has b's
  // order and b's repeats.
  for (auto _ : state) benchmark::DoNotOptimize(StdFilter(b, a, true));
}
void BM_Difference(benchmark::State& state) {
  const TPointArray &a = Points(state.range(0), 1), &b = Points(state.range(0), 2);
  for (auto _ : state) benchmark::DoNotOptimize(Difference(a, b));
}
void BM_StdDifference(benchmark::State& state) {
  const TPointArray &a = Points(state.range(0), 1), &b = Points(state.range(0), 2);
  for (auto _ : state) benchmark::DoNotOptimize(StdFilter(a, b, false));
}
void BM_SymDifference(benchmark::State& state) {
  const TPointArray &a = Points(state.range(0), 1), &b = Points(state.range(0), 2);
  for (auto _ : state) benchmark::DoNotOptimize(SymDifference(a, b));
}

void BM_SortByX(benchmark::State& state) {
  const TPointArray& a = Points(state.range(0), 1);
  for (auto _ : state) benchmark::DoNotOptimize(SortByX(a));
}
void BM_StdSortByX(benchmark::State& state) {
  const TPointArray& a = Points(state.range(0), 1);
  for (auto _ : state) {
    // std::sort works in place, so a fresh copy is needed for each round; otherwise later rounds
    // would sort sorted data. The copy is part of the measured time.
    TPointArray copy = a;
    // Only X is compared, so points with equal X may come out in any order.
    std::sort(copy.begin(), copy.end(), [](TPoint l, TPoint r) { return l.X < r.X; });
    benchmark::DoNotOptimize(copy);
  }
}
void BM_SortByRow(benchmark::State& state) {
  const TPointArray& a = Points(state.range(0), 1);
  for (auto _ : state) benchmark::DoNotOptimize(SortByRow(a, true));
}
void BM_StdSortByRow(benchmark::State& state) {
  const TPointArray& a = Points(state.range(0), 1);
  for (auto _ : state) {
    TPointArray copy = a;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy);
  }
}

}  // namespace

// The arguments must match what Points expects: 1500 for dense, anything else for sparse.
#define TAVIK_BENCH_DENSE_AND_SPARSE(fn) BENCHMARK(fn)->Arg(1500)->Arg(1 << 20)->Unit(benchmark::kMillisecond)
TAVIK_BENCH_DENSE_AND_SPARSE(BM_Unique);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_StdUnique);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_Intersection);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_StdIntersection);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_Difference);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_StdDifference);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_SymDifference);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_SortByX);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_StdSortByX);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_SortByRow);
TAVIK_BENCH_DENSE_AND_SPARSE(BM_StdSortByRow);

BENCHMARK_MAIN();
