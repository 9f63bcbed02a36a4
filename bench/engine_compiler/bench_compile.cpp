// Compiling a generated script of arithmetic assignments and calls, against
// only tokenising the same text (the floor any compile stands on), and
// running the compiled code; a generated whole program of 1,100 routines
// (about 10,000 lines); and the compiler's own start-up (base definitions,
// core routines, generated helpers) apart from any script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "program_generator.h"

namespace {

std::string GeneratedScript(int statements) {
  std::string text = "var a, b, c: Int64; s: string;\nbegin\n  a := 1; b := 2;\n";
  for (int i = 0; i < statements; ++i) {
    switch (i % 4) {
      case 0: text += "  c := (a + b * " + std::to_string(i) + ") div 3 - -a;\n"; break;
      case 1: text += "  a := c mod 7 + (b shl 2) xor " + std::to_string(i) + ";\n"; break;
      case 2: text += "  s := IntToStr(c) + 'x';\n"; break;
      default: text += "  if (a > b) and (c <> 0) then b := b + 1 else b := b - 1;\n"; break;
    }
  }
  return text + "end.\n";
}

void BM_TokenizeOnly(benchmark::State& state) {
  std::string script = GeneratedScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TNoltTokenizerString tokenizer(script);
    int64_t count = 0;
    while (tokenizer.NextNoTrivia() != tk_NULL) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_TokenizeOnly)->Arg(1000)->Arg(10000);

void BM_Compile(benchmark::State& state) {
  std::string script = GeneratedScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TNoltCompiler compiler;
    compiler.Compile(script);
    benchmark::DoNotOptimize(compiler.Emitter->CodeLength());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_Compile)->Arg(1000)->Arg(10000);

void BM_RunCompiled(benchmark::State& state) {
  TNoltCompiler compiler;
  compiler.Compile(GeneratedScript(static_cast<int>(state.range(0))));
  TNoltCodeRunner runner(compiler.Emitter);
  for (auto _ : state) runner.Run(0, {});
}
BENCHMARK(BM_RunCompiled)->Arg(1000);

// Making a compiler: what every compile pays before the script's first token.
void BM_CompilerStartup(benchmark::State& state) {
  for (auto _ : state) {
    TNoltCompiler compiler;
    benchmark::DoNotOptimize(&compiler);
  }
}
BENCHMARK(BM_CompilerStartup)->Unit(benchmark::kMillisecond);

// The program alone: the compiler is made outside the timing.
void BM_CompileProgram(benchmark::State& state) {
  const std::string program = GenerateProgram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto compiler = std::make_unique<TNoltCompiler>();
    state.ResumeTiming();
    compiler->Compile(program);
    benchmark::DoNotOptimize(compiler->Emitter->CodeLength());
    state.PauseTiming();
    compiler.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(std::count(program.begin(), program.end(), '\n'));
}
BENCHMARK(BM_CompileProgram)->Arg(1100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
