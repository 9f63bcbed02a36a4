// Statement workloads run by the interpreter beside the same algorithm in
// native C++: nested counting loops, and a while loop dispatching through a
// case statement.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

// Sets the work of scripts and native loops together: 300 * 300 gives 90,000 inner steps in both
// workloads.
constexpr int Size = 300;

void RunScript(benchmark::State& state, const std::string& script) {
  TNoltCompiler compiler;
  compiler.Compile(script);
  // The runner works on the compiler's emitter, so it is declared after the compiler and destroyed
  // before it. Compiling stays outside the timed loop.
  TNoltCodeRunner runner(compiler.Emitter);
  for (auto _ : state) runner.Run(0, {});
}

void BM_NestedForScript(benchmark::State& state) {
  RunScript(state, "var i, j, n: Int32;\nbegin\n  n := 0;\n  for i := 1 to " + std::to_string(Size) +
                       " do\n    for j := 1 to " + std::to_string(Size) + " do n := n + (i xor j);\nend.\n");
}
BENCHMARK(BM_NestedForScript)->Unit(benchmark::kMicrosecond);

void BM_NestedForNative(benchmark::State& state) {
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t i = 1; i <= Size; ++i)
      for (int32_t j = 1; j <= Size; ++j) {
        // i ^ j stays below 512, so 90,000 additions stay below 46,080,000 and fit an int32_t.
        n += i ^ j;
        // Forces each intermediate sum to exist; without it the compiler could vectorise or
        // shorten the loop.
        benchmark::DoNotOptimize(n);
      }
  }
}
BENCHMARK(BM_NestedForNative)->Unit(benchmark::kMicrosecond);

void BM_WhileCaseScript(benchmark::State& state) {
  RunScript(state, "var i, n: Int32;\nbegin\n  i := 0; n := 0;\n  while i < " + std::to_string(Size * Size) +
                       " do begin\n    case i mod 4 of\n      0: n := n + 1;\n      1, 2: n := n + 2;\n"
                       "    else n := n - 1;\n    end;\n    i := i + 1;\n  end;\nend.\n");
}
BENCHMARK(BM_WhileCaseScript)->Unit(benchmark::kMicrosecond);

void BM_WhileCaseNative(benchmark::State& state) {
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t i = 0; i < Size * Size; ++i) {
      // i is never negative, so default meets only remainder 3. Four turns add 1 + 2 + 2 - 1 = 4,
      // and n ends at 90,000, as in the script.
      switch (i % 4) {
        case 0: n += 1; break;
        case 1:
        case 2: n += 2; break;
        default: n -= 1;
      }
      benchmark::DoNotOptimize(n);
    }
  }
}
BENCHMARK(BM_WhileCaseNative)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
