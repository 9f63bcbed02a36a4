// The finders on a full-HD buffer, flat and noisy, against the memory
// bandwidth of the same run: a memcpy and a plain sum of the buffer, on one
// thread and over the finder pool. Every benchmark reports the bytes of
// buffer it covers per second, so each finder reads as a fraction of a plain
// pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/image.h"
#include "target/finders/finder_color.h"
#include "target/finders/finder_dtm.h"
#include "target/finders/finder_image.h"
#include "target/finders/multiprocessing.h"
#include "target/target.h"

namespace {

constexpr int32_t W = 1920, H = 1080;
constexpr int64_t Bytes = int64_t(W) * H * 4;
constexpr TColor Sought = 0x336699;

enum EPicture { FLAT, NOISE, PALETTE };
const char* PictureName(int64_t kind) { return kind == FLAT ? " flat, " : kind == NOISE ? " noise, " : " palette, "; }

// An IMAGE target per picture: flat is one colour that is not the one
// sought, noise a new colour at every pixel, palette every pixel one of 256
// colours at random, as on a screen of a few colours that rarely form runs.
TTavikTarget& Picture(EPicture kind) {
  static std::unique_ptr<TTavikTarget> targets[3];
  if (!targets[kind]) {
    auto* image = new TTavikImage(W, H);
    if (kind == FLAT) {
      image->Fill(0x202020);
    } else {
      std::mt19937 random(1);
      uint32_t palette[256];
      for (uint32_t& c : palette) c = random();
      for (int64_t i = 0; i < int64_t(W) * H; ++i) {
        const uint32_t c = kind == NOISE ? random() : palette[random() & 0xFF];
        image->Data()[i] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255};
      }
    }
    targets[kind] = std::make_unique<TTavikTarget>();
    targets[kind]->SetImage(image);
  }
  return *targets[kind];
}
const TColorBGRA* Pixels(EPicture kind) { return Picture(kind).Image()->Data(); }

// Strategies for one benchmark: 0 on the calling thread, 1 the default, 2
// as many bands as the pool gives (ThreadCount - 1).
void SetStrategy(int64_t mode) {
  static const TMultiprocessingFamily families[] = {{false, 250, 250}, {true, 250, 250}, {true, 1, 1}};
  const TMultiprocessingFamily f = families[mode];
  MultiprocessingStrategy = {f, f, f};
}
const char* StrategyName(int64_t mode) { return mode == 0 ? "one thread" : mode == 1 ? "default bands" : "all bands"; }

void Label(benchmark::State& state, const std::string& text) {
  state.SetLabel(text);
  state.SetBytesProcessed(state.iterations() * Bytes);
}

// ---- The reference: plain passes over the buffer ----

void BM_Reference_Memcpy(benchmark::State& state) {
  std::vector<TColorBGRA> copy(int64_t(W) * H);
  const TColorBGRA* src = Pixels(NOISE);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      std::memcpy(copy.data(), src, Bytes);
    } else {
      const int32_t bands = TavikMultiprocessing().ThreadCount() - 1;
      TavikMultiprocessing().Run(bands, 0, H - 1, [&](int32_t, int32_t lo, int32_t hi) {
        std::memcpy(copy.data() + int64_t(lo) * W, src + int64_t(lo) * W, int64_t(hi - lo + 1) * W * 4);
      });
    }
    benchmark::ClobberMemory();
  }
  Label(state, state.range(0) ? "all bands" : "one thread");
}
BENCHMARK(BM_Reference_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

uint64_t SumRows(const TColorBGRA* p, int32_t lo, int32_t hi) {
  const uint32_t* w = reinterpret_cast<const uint32_t*>(p) + int64_t(lo) * W;
  uint64_t sum = 0;
  for (int64_t i = 0, n = int64_t(hi - lo + 1) * W; i < n; ++i) sum += w[i];
  return sum;
}

void BM_Reference_Sum(benchmark::State& state) {
  const TColorBGRA* src = Pixels(NOISE);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(SumRows(src, 0, H - 1));
    } else {
      std::vector<uint64_t> sums(64);
      TavikMultiprocessing().Run(TavikMultiprocessing().ThreadCount() - 1, 0, H - 1,
                                 [&](int32_t i, int32_t lo, int32_t hi) { sums[i] = SumRows(src, lo, hi); });
      benchmark::DoNotOptimize(sums.data());
    }
  }
  Label(state, state.range(0) ? "all bands" : "one thread");
}
BENCHMARK(BM_Reference_Sum)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Colour finding ----

const char* SpaceName(int64_t s) {
  static const char* names[] = {"RGB", "HSV", "HSL", "XYZ", "LAB", "LCH", "DELTAE"};
  return names[s];
}

// Args: colour space, picture, strategy.
void BM_FindColors(benchmark::State& state) {
  const EColorSpace space = EColorSpace(state.range(0));
  const EPicture picture = EPicture(state.range(1));
  SetStrategy(state.range(2));
  size_t found = 0;
  for (auto _ : state) {
    const TPointArray points =
        FindColorsOnTarget(Picture(picture), {-1, -1, -1, -1}, space, Sought, 10, DefaultMultipliers);
    found = points.size();
    benchmark::DoNotOptimize(points.data());
  }
  Label(state, std::string(SpaceName(state.range(0))) + PictureName(picture) + StrategyName(state.range(2)) + ", " +
                   std::to_string(found) + " found");
}
BENCHMARK(BM_FindColors)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {FLAT, NOISE, PALETTE}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The buffer form with non-unit weights in RGB: the general per-pixel path.
void BM_FindColors_RGBWeighted(benchmark::State& state) {
  for (auto _ : state) {
    const TPointArray points =
        FindColorsOnBuffer(EColorSpace::RGB, Sought, {1, 2, 0.5f}, Pixels(NOISE), W, 10, W, H, 0, 0);
    benchmark::DoNotOptimize(points.data());
  }
  Label(state, "RGB weighted noise, one thread");
}
BENCHMARK(BM_FindColors_RGBWeighted)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: limit, strategy. A flat picture of the colour sought: with a limit
// each band stops after its first row.
void BM_CountColors(benchmark::State& state) {
  SetStrategy(state.range(1));
  static TTavikTarget* sought = [] {
    auto* target = new TTavikTarget();
    auto* image = new TTavikImage(W, H);
    image->Fill(Sought);
    target->SetImage(image);
    return target;
  }();
  int32_t count = 0;
  for (auto _ : state) {
    count = CountColorsOnTarget(*sought, {-1, -1, -1, -1}, EColorSpace::RGB, Sought, DefaultMultipliers, 0,
                                int32_t(state.range(0)));
    benchmark::DoNotOptimize(count);
  }
  Label(state, std::string(state.range(0) > 0 ? "limit 1, " : "no limit, ") + StrategyName(state.range(1)) + ", " +
                   std::to_string(count) + " counted");
}
BENCHMARK(BM_CountColors)->ArgsProduct({{1, -1}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: colour space, strategy.
void BM_MatchColors(benchmark::State& state) {
  SetStrategy(state.range(1));
  for (auto _ : state) {
    const TSingleMatrix m =
        MatchColorsOnTarget(Picture(NOISE), {-1, -1, -1, -1}, EColorSpace(state.range(0)), Sought, DefaultMultipliers);
    benchmark::DoNotOptimize(m.data());
  }
  Label(state, std::string(SpaceName(state.range(0))) + " noise, " + StrategyName(state.range(1)));
}
BENCHMARK(BM_MatchColors)->ArgsProduct({{0, 4}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Image finding: the worst case ----

// A flat picture and a flat template of its colour whose last pixel differs:
// every candidate compares the whole template before it fails.
void BM_FindImageWorstCase(benchmark::State& state) {
  const int32_t size = int32_t(state.range(0));
  SetStrategy(state.range(1));
  TTavikImage templ(size, size);
  templ.Fill(0x202020);
  templ.FillWithAlpha(255);
  templ.SetPixel(size - 1, size - 1, Sought);
  for (auto _ : state) {
    const TPointArray points =
        FindImageOnTarget(Picture(FLAT), templ, {-1, -1, -1, -1}, EColorSpace::RGB, 0, DefaultMultipliers, -1);
    benchmark::DoNotOptimize(points.data());
  }
  Label(state, std::to_string(size) + "x" + std::to_string(size) + ", " + StrategyName(state.range(1)));
}
BENCHMARK(BM_FindImageWorstCase)
    ->ArgsProduct({{20, 50}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// ---- DTM finding ----

// Args: point count, largest area size. The points are taken from the noise
// picture around (900, 500), so the DTM is found there.
TDTM NoiseDTM(int32_t points, int32_t area) {
  const TTavikImage& image = *Picture(NOISE).Image();
  TDTM dtm;
  for (int32_t i = 0; i < points; ++i) {
    const int32_t x = 900 + (i * 7) % 23 - 11, y = 500 + (i * 5) % 17 - 8;
    dtm.AddPoint({x, y, image.GetPixel(x, y), 30, i % (area + 1)});
  }
  return dtm;
}

void BM_FindDTM(benchmark::State& state) {
  TDTM dtm = NoiseDTM(int32_t(state.range(0)), int32_t(state.range(1)));
  size_t found = 0;
  for (auto _ : state) {
    found = FindDTMOnTarget(Picture(NOISE), dtm, {-1, -1, -1, -1}, -1).size();
    benchmark::DoNotOptimize(found);
  }
  Label(state, std::to_string(state.range(0)) + " points, areas 0.." + std::to_string(state.range(1)) + ", " +
                   std::to_string(found) + " found");
}
BENCHMARK(BM_FindDTM)->ArgsProduct({{5, 10}, {0, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindDTMRotated(benchmark::State& state) {
  TDTM dtm = NoiseDTM(int32_t(state.range(0)), 3);
  TDoubleArray degrees;
  for (auto _ : state) {
    const TPointArray points = FindDTMRotatedOnTarget(Picture(NOISE), dtm, {-1, -1, -1, -1}, 0, 360, 5, -1, degrees);
    benchmark::DoNotOptimize(points.data());
  }
  Label(state, std::to_string(state.range(0)) + " points, areas 0..3, 0..360 step 5");
}
BENCHMARK(BM_FindDTMRotated)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The DTM search's cache, zeroed for each search: 2 bytes a pixel for up to
// 8 points with an area (4 MB on full HD), 16 bytes for 33 to 64 (33 MB).
void BM_DTMCacheAllocation(benchmark::State& state) {
  const size_t bytes = size_t(W) * H * size_t(state.range(0));
  for (auto _ : state) {
    std::vector<uint8_t> cache(bytes);
    benchmark::DoNotOptimize(cache.data());
  }
  state.SetLabel(std::to_string(state.range(0)) + " bytes a pixel");
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_DTMCacheAllocation)->Arg(2)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
