// Point-set algorithms at the sizes scripts meet: grid clustering against the
// list-based split it replaces from 700 points on, the convex hull of a
// million points, and the distance transform of a full-HD shape.
#include <benchmark/benchmark.h>

#include <random>

#include "geometry/pointarray.h"
#include "geometry/pointarray_cluster.h"
#include "geometry/pointarray_hull.h"
#include "geometry/pointarray_shape.h"

namespace {

// Blobs of colour-search hits: dense clumps scattered over a screen.
TPointArray Clumps(int64_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> centreX(0, 1919), centreY(0, 1079);
  std::normal_distribution<double> spread(0, 6);
  TPointArray points;
  points.reserve(count);
  while (static_cast<int64_t>(points.size()) < count) {
    const TPoint c{centreX(gen), centreY(gen)};
    for (int i = 0; i < 50 && static_cast<int64_t>(points.size()) < count; ++i)
      points.push_back({c.X + static_cast<int>(spread(gen)), c.Y + static_cast<int>(spread(gen))});
  }
  return points;
}

void BM_Cluster(benchmark::State& state) {
  const TPointArray points = Clumps(state.range(0), 1);
  for (auto _ : state) benchmark::DoNotOptimize(Cluster(points, 3));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reference: the quadratic list walk, which yields the same groups.
void BM_SplitReference(benchmark::State& state) {
  const TPointArray points = Clumps(state.range(0), 1);
  for (auto _ : state) benchmark::DoNotOptimize(Split(points, 3));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ConvexHull(benchmark::State& state) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> coord(0, 100000);
  TPointArray points(state.range(0));
  for (TPoint& p : points) p = {coord(gen), coord(gen)};
  for (auto _ : state) benchmark::DoNotOptimize(ConvexHull(points));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DistanceTransformFullHD(benchmark::State& state) {
  // An ellipse filling most of a 1920 x 1080 frame.
  TPointArray shape = CreateFromEllipse({960, 540}, 950, 530, true);
  for (auto _ : state) benchmark::DoNotOptimize(DistanceTransform(shape));
  state.SetItemsProcessed(state.iterations() * 1922 * 1082);
}

}  // namespace

BENCHMARK(BM_Cluster)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitReference)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexHull)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistanceTransformFullHD)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
