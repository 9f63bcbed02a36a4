// A script's compile and run through the program's script object, against
// the bare engine compiler and code runner on the same text: the program's
// share is its set-up and the output routing of Write and WriteLn.
#include <benchmark/benchmark.h>

#include "core/base.h"
#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "host/script.h"

namespace {

std::string GeneratedScript(int64_t lines) {
  std::string text = "var a, b: Int64;\nbegin\n  a := 1;\n";
  for (int64_t i = 0; i < lines; ++i) text += "  b := a * 3 + " + std::to_string(i) + ";\n  WriteLn(b);\n";
  return text + "end.\n";
}

// Output goes nowhere, so that the terminal's speed is not measured.
struct TQuietOutput {
  TQuietOutput() { OutputLineHook = [](const std::string&) {}; }
  ~TQuietOutput() { OutputLineHook = nullptr; }
};

void BM_ScriptObjectCompileAndRun(benchmark::State& state) {
  const std::string text = GeneratedScript(state.range(0));
  TQuietOutput quiet;
  for (auto _ : state) {
    TTavikScript script;
    script.ScriptText = text;
    script.Compile();
    script.Run();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: the engine alone, its output written to a closed stream.
void BM_EngineCompileAndRun(benchmark::State& state) {
  const std::string text = GeneratedScript(state.range(0));
  std::FILE* saved = stdout;
  stdout = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    TNoltCompiler compiler;
    compiler.Compile(text, "");
    TNoltCodeRunner runner(compiler.Emitter);
    runner.Run(0, {});
  }
  std::fclose(stdout);
  stdout = saved;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ScriptObjectCompileAndRun)->Arg(100)->Arg(2000);
BENCHMARK(BM_EngineCompileAndRun)->Arg(100)->Arg(2000);
BENCHMARK_MAIN();
