// Calls through the generated wrappers against the same work done without
// them, in the same run: a million script calls of TBox.Contains and
// TPoint.Offset against a loop over a script-source routine of the same
// work, and Unique of a million points through the binding against the
// direct native call.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bindings/binding.h"
#include "engine/foundation/nlcoderunner.h"
#include "geometry/pointarray_setops.h"
#include "host/script.h"
#include "host/scriptcompiler.h"

namespace {

constexpr int Calls = 1000000;

// The loop of each script: Calls checks of a point against a box and moves
// of the point, through the library or through routines written in script.
std::string Loop(const std::string& contains, const std::string& moved) {
  return "var b: TBox; p: TPoint; i, n: Integer;\n"
         "begin\n"
         "  b := Box(0, 0, 100, 100);\n"
         "  p := Point(0, 0);\n"
         "  for i := 1 to " + std::to_string(Calls) + " do\n"
         "  begin\n"
         "    if " + contains + " then Inc(n);\n"
         "    p := " + moved + ";\n"
         "    if p.X > 150 then p.X := 0;\n"
         "  end;\n"
         "end.";
}

const std::string ThroughWrappers = Loop("b.Contains(p)", "p.Offset(1, 0)");
const std::string ThroughScript =
    "function InBox(constref b: TBox; constref p: TPoint): Boolean;\n"
    "begin\n"
    "  Result := (b.X1 <= p.X) and (p.X <= b.X2) and (b.Y1 <= p.Y) and (p.Y <= b.Y2);\n"
    "end;\n"
    "function Moved(constref p: TPoint; X, Y: Integer): TPoint;\n"
    "begin\n"
    "  Result.X := p.X + X;\n"
    "  Result.Y := p.Y + Y;\n"
    "end;\n" +
    Loop("InBox(b, p)", "Moved(p, 1, 0)");

void RunScript(benchmark::State& state, const std::string& text) {
  TTavikScript script;
  script.ScriptText = text;
  script.Compile();
  for (auto _ : state) {
    TNoltCodeRunner runner(script.Compiler()->Emitter);
    runner.Run(0, {});
  }
  state.SetItemsProcessed(state.iterations() * Calls);
}

void BM_BoxContainsPointOffset_Wrappers(benchmark::State& state) { RunScript(state, ThroughWrappers); }
void BM_BoxContainsPointOffset_ScriptSource(benchmark::State& state) { RunScript(state, ThroughScript); }

TPointArray RandomPoints() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(0, 999);
  TPointArray points(Calls);
  for (TPoint& p : points) p = {coordinate(random), coordinate(random)};
  return points;
}

void BM_Unique_ThroughBinding(benchmark::State& state) {
  // A script array of the points, handed to the wrapper the base unit's
  // _ArrayUnique overload is generated as.
  void* points = TScriptValue<TPointArray>::Build(RandomPoints());
  const TScriptNative unique = &WrapNative<"_ArrayUnique", [](const TPointArray& a) { return Unique(a); }>;
  void* result = nullptr;
  for (auto _ : state) {
    void* params[] = {&points};
    unique(params, &result);
    benchmark::DoNotOptimize(result);
  }
  TScriptValue<TPointArray>::Finalize(&result);
  TScriptValue<TPointArray>::Finalize(&points);
}

void BM_Unique_Native(benchmark::State& state) {
  const TPointArray points = RandomPoints();
  for (auto _ : state) benchmark::DoNotOptimize(Unique(points));
}

}  // namespace

BENCHMARK(BM_BoxContainsPointOffset_Wrappers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxContainsPointOffset_ScriptSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unique_ThroughBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unique_Native)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
