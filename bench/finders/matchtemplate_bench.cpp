// Template matching of a 50 x 50 template in a 1920 x 1080 image, each form
// against OpenCV's matchTemplate in the same run (pool on and off against
// OpenCV with its own threads and with one), the masked match with its cache
// cold and warm, and the FFT alone against OpenCV's dft.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

#include "target/finders/fft.h"
#include "target/finders/matchtemplate.h"
#include "target/finders/matchtemplate_cache.h"
#include "target/finders/multiprocessing.h"
#include "tests/target/finders/matchtemplate_fixture.h"

namespace {

// The timing loops run matching and transform calls on fixed pseudo-random data, and the OpenCV
// counterparts get the same input. Image and Template build their matrices on first use and hand
// out the same ones afterwards, which keeps the matching results comparable. The pool switch and
// OpenCV's thread count outlive a single benchmark, so a function that changes one sets it again
// before it returns.
const TIntegerMatrix& Image() {
  static const TIntegerMatrix M = Noise(1920, 1080, 1);
  return M;
}
const TIntegerMatrix& Template() {
  static const TIntegerMatrix M = [] {
    TIntegerMatrix T;
    SetSize(T, 50, 50);
    // Taken from the image, a quarter of it masked out (red 0) for the
    // masked forms.
    for (int32_t Y = 0; Y < 50; ++Y)
      for (int32_t X = 0; X < 50; ++X) {
        const int32_t V = Image()[400 + Y][700 + X];
        // Clearing the low byte masks a pixel out; setting the lowest bit keeps the others from
        // being masked by chance, as 0x123400 becomes 0x123401. The pattern hits 625 of the 2500
        // pixels.
        T[Y][X] = (X + Y) % 4 == 0 ? V & 0xFFFF00 : V | 1;
      }
    return T;
  }();
  return M;
}

// Arg 0: formula (TM_CCOEFF_NORMED 3 or TM_SQDIFF 4); arg 1: pool on (1) or off.
void BM_MatchTemplate(benchmark::State& State) {
  const ETMFormula Formula = ETMFormula(State.range(0));
  MultiprocessingStrategy.TemplateFinder.Enabled = State.range(1) != 0;
  for (auto _ : State) benchmark::DoNotOptimize(MatchTemplate(Image(), Template(), Formula));
  // Benchmarks run later in the same process would otherwise inherit the off state.
  MultiprocessingStrategy.TemplateFinder.Enabled = true;
}
// The product gives four runs: formulas 3 and 4, each with the pool on and off. Wall-clock time is
// reported because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_MatchTemplate)->ArgsProduct({{3, 4}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 1: OpenCV's own threads (1) or one thread (0).
void BM_OpenCV_MatchTemplate(benchmark::State& State) {
  const int Method = State.range(0) == 3 ? cv::TM_CCOEFF_NORMED : cv::TM_SQDIFF;
  // Converted ahead of the loop, so the timing covers matchTemplate alone.
  const cv::Mat I = ToMat(Image()), T = ToMat(Template());
  const int Threads = cv::getNumThreads();
  if (State.range(1) == 0) cv::setNumThreads(1);
  // Kept outside the loop so that OpenCV can reuse the allocation: the result size stays 1871 x
  // 1031, from 1920 - 50 + 1 and 1080 - 50 + 1.
  cv::Mat Result;
  for (auto _ : State) {
    cv::matchTemplate(I, T, Result, Method);
    benchmark::DoNotOptimize(Result.data);
  }
  cv::setNumThreads(Threads);
}
BENCHMARK(BM_OpenCV_MatchTemplate)->ArgsProduct({{3, 4}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatchTemplateMask(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(MatchTemplateMask(Image(), Template(), ETMFormula::TM_CCOEFF_NORMED));
}
BENCHMARK(BM_MatchTemplateMask)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cold: the cache made and used once; warm: a match on a cache whose slices
// are built.
void BM_MatchTemplateMaskCacheCold(benchmark::State& State) {
  for (auto _ : State) {
    // Made inside the loop, so each iteration pays for creating the cache, the first match on it
    // and its destruction.
    auto Cache = TMatchTemplateCacheBase::Create(Image(), Template(), ETMFormula::TM_CCOEFF_NORMED);
    benchmark::DoNotOptimize(MatchTemplateMask(Cache.get(), Template(), ETMFormula::TM_CCOEFF_NORMED));
  }
}
BENCHMARK(BM_MatchTemplateMaskCacheCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatchTemplateMaskCacheWarm(benchmark::State& State) {
  auto Cache = TMatchTemplateCacheBase::Create(Image(), Template(), ETMFormula::TM_CCOEFF_NORMED);
  // This untimed match builds the slices, which leaves the loop to measure only matches that find
  // them ready.
  MatchTemplateMask(Cache.get(), Template(), ETMFormula::TM_CCOEFF_NORMED);
  for (auto _ : State)
    benchmark::DoNotOptimize(MatchTemplateMask(Cache.get(), Template(), ETMFormula::TM_CCOEFF_NORMED));
}
BENCHMARK(BM_MatchTemplateMaskCacheWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV's masked match, for scale.
void BM_OpenCV_MatchTemplateMask(benchmark::State& State) {
  const cv::Mat I = ToMat(Image()), T = ToMat(Template());
  cv::Mat Mask(50, 50, CV_8UC3);
  for (int32_t Y = 0; Y < 50; ++Y)
    for (int32_t X = 0; X < 50; ++X) {
      // The mask follows the template's own convention: a zero low byte means masked out. OpenCV
      // reads an 8-bit mask as zero or non-zero, so 1 is enough.
      const uint8_t On = (Template()[Y][X] & 0xFF) != 0 ? 1 : 0;
      Mask.at<cv::Vec3b>(Y, X) = cv::Vec3b(On, On, On);
    }
  cv::Mat Result;
  for (auto _ : State) {
    cv::matchTemplate(I, T, Result, cv::TM_CCOEFF_NORMED, Mask);
    benchmark::DoNotOptimize(Result.data);
  }
}
BENCHMARK(BM_OpenCV_MatchTemplateMask)->Unit(benchmark::kMillisecond)->UseRealTime();

TComplexArray RandomRow(int32_t N) {
  // Seeding with the length gives both libraries identical values for the same N.
  std::mt19937 Rng{uint32_t(N)};
  std::uniform_real_distribution<float> D(-1, 1);
  TComplexArray Row(static_cast<size_t>(N));
  for (TComplex& C : Row) C = {D(Rng), D(Rng)};
  return Row;
}

void BM_FFTRow(benchmark::State& State) {
  const int32_t N = int32_t(State.range(0));
  TComplexArray Buffer, Row = RandomRow(N);
  // The work buffer is prepared once for length N, so its set-up stays out of the timing.
  FFTWorkBuffer(Buffer, N);
  for (auto _ : State) {
    FFTRow(Row, Buffer);
    benchmark::DoNotOptimize(Row.data());
  }
}
BENCHMARK(BM_FFTRow)->Arg(1920)->Arg(1080)->Arg(324);

void BM_OpenCV_DFTRow(benchmark::State& State) {
  const int32_t N = int32_t(State.range(0));
  const TComplexArray Data = RandomRow(N);
  // The Mat wraps Data's memory without copying, so Data must outlive it and TComplex must be two
  // adjacent floats. The const_cast only satisfies the constructor, as dft writes to Out.
  cv::Mat Row(1, N, CV_32FC2, const_cast<TComplex*>(Data.data())), Out;
  for (auto _ : State) {
    cv::dft(Row, Out);
    benchmark::DoNotOptimize(Out.data);
  }
}
BENCHMARK(BM_OpenCV_DFTRow)->Arg(1920)->Arg(1080)->Arg(324);

void BM_FFT2RoundTrip(benchmark::State& State) {
  TComplexMatrix M(1080, RandomRow(1920));
  for (auto _ : State) {
    benchmark::DoNotOptimize(IFFT2(FFT2(M)));
  }
}
BENCHMARK(BM_FFT2RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCV_DFT2RoundTrip(benchmark::State& State) {
  const TComplexArray Row = RandomRow(1920);
  cv::Mat M(1080, 1920, CV_32FC2);
  // Copying by row respects the Mat's row stride, and repeats one row 1080 times just as
  // BM_FFT2RoundTrip does.
  for (int Y = 0; Y < 1080; ++Y) std::memcpy(M.ptr(Y), Row.data(), 1920 * sizeof(TComplex));
  const int Threads = cv::getNumThreads();
  cv::setNumThreads(1);
  cv::Mat Spectrum, Back;
  for (auto _ : State) {
    cv::dft(M, Spectrum);
    // DFT_SCALE divides by the element count, 1920 * 1080 = 2073600; without it the round trip
    // would return values that many times too large.
    cv::idft(Spectrum, Back, cv::DFT_SCALE);
    benchmark::DoNotOptimize(Back.data);
  }
  cv::setNumThreads(Threads);
}
BENCHMARK(BM_OpenCV_DFT2RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
