// Round trips (compress, then decompress) of 1 MiB of script-like data:
// SynLZ and run-length encoding against a plain copy and zlib at level 1,
// the fastest setting of the published format.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "core/rle.h"
#include "core/synlz.h"

namespace {

// Text with repeats plus runs of one byte, like DTM strings and images.
const TByteArray& Sample() {
  static const TByteArray data = [] {
    std::mt19937 rng(42);
    const char* words[] = {"begin ", "end; ", "WriteLn(", "Result := ", "for i := 0 to High(a) do ", "\n  "};
    TByteArray b;
    while (b.size() < (1 << 20)) {
      // About one round in four adds a run of 1 to 64 equal bytes with a value from 0 to 3; the
      // others add a word.
      if (rng() % 4 == 0) {
        b.insert(b.end(), rng() % 64 + 1, static_cast<uint8_t>(rng() % 4));
      } else {
        const char* w = words[rng() % 6];
        b.insert(b.end(), w, w + std::strlen(w));
      }
    }
    // The last piece can overshoot by up to 63 bytes, so the data is cut to exactly 1 MiB.
    b.resize(1 << 20);
    return b;
  }();
  return data;
}

// Throughput counts the uncompressed bytes once per round trip, so the methods compare directly.
// The ratio is packed size over original size: lower is better, and the plain copy reports 1.
void Finish(benchmark::State& state, int64_t packed) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Sample().size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(Sample().size());
}

void BM_Memcpy(benchmark::State& state) {
  const TByteArray& in = Sample();
  TByteArray mid(in.size()), out(in.size());
  for (auto _ : state) {
    // Two copies stand for the two halves of a round trip, through a middle buffer as in the other
    // benchmarks.
    std::memcpy(mid.data(), in.data(), in.size());
    std::memcpy(out.data(), mid.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, static_cast<int64_t>(in.size()));
}

void BM_SynLZ(benchmark::State& state) {
  const TByteArray& in = Sample();
  // Compressed output can be larger than its input, so the middle buffer takes its size from the
  // bound. Both buffers are allocated before the loop and stay out of the time.
  TByteArray mid(SynLZCompressBound(in.size())), out(in.size());
  int32_t packed = 0;
  for (auto _ : state) {
    packed = SynLZCompress(in.data(), static_cast<int32_t>(in.size()), mid.data());
    benchmark::DoNotOptimize(SynLZDecompress(mid.data(), packed, out.data()));
  }
  Finish(state, packed);
}

void BM_RLE(benchmark::State& state) {
  const TByteArray& in = Sample();
  const int32_t n = static_cast<int32_t>(in.size());
  TByteArray mid(in.size()), out(in.size());
  int32_t packed = 0;
  for (auto _ : state) {
    packed = RLEEncode(in.data(), mid.data(), n, n);
    benchmark::DoNotOptimize(RLEDecode(mid.data(), out.data(), packed, n));
  }
  Finish(state, packed);
}

void BM_ZlibLevel1(benchmark::State& state) {
  const TByteArray& in = Sample();
  TByteArray mid(compressBound(in.size())), out(in.size());
  uLongf packed = 0;
  for (auto _ : state) {
    // compress2 reads the buffer's capacity from packed and overwrites it with the compressed
    // length, so it must be set again in each iteration. outLen works the same way for uncompress.
    packed = mid.size();
    compress2(mid.data(), &packed, in.data(), in.size(), 1);
    uLongf outLen = out.size();
    uncompress(out.data(), &outLen, mid.data(), packed);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, static_cast<int64_t>(packed));
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_SynLZ);
BENCHMARK(BM_RLE);
BENCHMARK(BM_ZlibLevel1);
BENCHMARK_MAIN();
