// Script workloads run by the interpreter beside the same algorithms written
// in native C++: recursive calls, nested integer loops, string building and
// a quick sort over an array. Each workload runs as a Script and a Native
// benchmark; at the end a table gives how many times slower the script is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

constexpr int32_t FibArgument = 27;
constexpr int32_t LoopSize = 300;
constexpr int32_t StringPieces = 10000;
constexpr int32_t SortCount = 10000;

// The pseudo-random fill both sort versions use.
constexpr uint32_t NextSeed(uint32_t seed) { return seed * 1103515245u + 12345u; }

const std::string FibScript = R"(
function Fib(n: Int32): Int32;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;
var r: Int32;
begin
  r := Fib()" + std::to_string(FibArgument) + R"();
end.
)";

const std::string LoopScript = R"(
var i, j, n: Int32;
begin
  n := 0;
  for i := 1 to )" + std::to_string(LoopSize) + R"( do
    for j := 1 to )" + std::to_string(LoopSize) + R"( do n := n + (i xor j);
end.
)";

const std::string StringScript = R"(
var
  s: string;
  k: Int32;
begin
  s := '';
  for k := 1 to )" + std::to_string(StringPieces) + R"( do s := s + 'ab';
end.
)";

const std::string SortScript = R"(
const Count = )" + std::to_string(SortCount) + R"(;
var
  data: array[0..Count - 1] of Int32;
  seed: UInt32;
  k: Int32;

procedure QuickSort(lo, hi: Int32);
var
  i, j, pivot, t: Int32;
begin
  i := lo; j := hi;
  pivot := data[(lo + hi) div 2];
  while i <= j do
  begin
    while data[i] < pivot do i := i + 1;
    while data[j] > pivot do j := j - 1;
    if i <= j then
    begin
      t := data[i]; data[i] := data[j]; data[j] := t;
      i := i + 1; j := j - 1;
    end;
  end;
  if lo < j then QuickSort(lo, j);
  if i < hi then QuickSort(i, hi);
end;

begin
  seed := 12345;
  for k := 0 to Count - 1 do
  begin
    seed := seed * 1103515245 + 12345;
    data[k] := Int32(seed shr 8);
  end;
  QuickSort(0, Count - 1);
end.
)";

int32_t NativeFib(int32_t n) { return n < 2 ? n : NativeFib(n - 1) + NativeFib(n - 2); }

int32_t NativeLoops() {
  int32_t n = 0;
  for (int32_t i = 1; i <= LoopSize; ++i)
    for (int32_t j = 1; j <= LoopSize; ++j) {
      n += i ^ j;
      benchmark::DoNotOptimize(n);
    }
  return n;
}

size_t NativeString() {
  std::string s;
  for (int32_t k = 0; k < StringPieces; ++k) {
    s += "ab";
    benchmark::DoNotOptimize(s.data());
  }
  return s.size();
}

void NativeQuickSort(std::vector<int32_t>& data, int32_t lo, int32_t hi) {
  int32_t i = lo, j = hi;
  const int32_t pivot = data[(lo + hi) / 2];
  while (i <= j) {
    while (data[i] < pivot) ++i;
    while (data[j] > pivot) --j;
    if (i <= j) std::swap(data[i++], data[j--]);
  }
  if (lo < j) NativeQuickSort(data, lo, j);
  if (i < hi) NativeQuickSort(data, i, hi);
}

int32_t NativeSort() {
  std::vector<int32_t> data(SortCount);
  uint32_t seed = 12345;
  for (int32_t& v : data) {
    seed = NextSeed(seed);
    v = static_cast<int32_t>(seed >> 8);
  }
  NativeQuickSort(data, 0, SortCount - 1);
  return data.front();
}

void RunScript(benchmark::State& state, const std::string& script) {
  TNoltCompiler compiler;
  compiler.Compile(script);
  TNoltCodeRunner runner(compiler.Emitter);
  for (auto _ : state) runner.Run(0, {});
}

template <class F>
void RunNative(benchmark::State& state, F work) {
  for (auto _ : state) benchmark::DoNotOptimize(work());
}

struct TWorkload {
  const char* Name;
  const std::string* Script;
  void (*Native)(benchmark::State&);
};

const TWorkload Workloads[] = {
    {"Fib27", &FibScript, [](benchmark::State& s) { RunNative(s, [] { return NativeFib(FibArgument); }); }},
    {"NestedLoops", &LoopScript, [](benchmark::State& s) { RunNative(s, NativeLoops); }},
    {"StringBuild", &StringScript, [](benchmark::State& s) { RunNative(s, NativeString); }},
    {"QuickSort10k", &SortScript, [](benchmark::State& s) { RunNative(s, NativeSort); }},
};

// Prints the usual console output, then the script/native ratio per workload.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      const size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      const double perIteration = run.GetAdjustedRealTime();
      (name.compare(slash + 1, std::string::npos, "Script") == 0 ? Script : Native)[name.substr(0, slash)] =
          perIteration;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-14s %14s %14s %10s\n", "workload", "script (us)", "native (us)", "ratio");
    for (const auto& [name, script] : Script) {
      auto native = Native.find(name);
      if (native == Native.end() || native->second <= 0) continue;
      std::printf("%-14s %14.1f %14.1f %9.1fx\n", name.c_str(), script, native->second, script / native->second);
    }
  }

private:
  std::map<std::string, double> Script, Native;
};

}  // namespace

int main(int argc, char** argv) {
  for (const TWorkload& w : Workloads) {
    const std::string* script = w.Script;
    benchmark::RegisterBenchmark((std::string(w.Name) + "/Script").c_str(),
                                 [script](benchmark::State& s) { RunScript(s, *script); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(w.Name) + "/Native").c_str(), w.Native)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
