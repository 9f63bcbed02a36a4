// Target.FindColor through the script against the direct native call in the
// same run: a 1920x1080 image target with a scattered colour, searched
// Finds times per iteration either way (the target and image set-up is part
// of both).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/nlcoderunner.h"
#include "host/script.h"
#include "host/scriptcompiler.h"
#include "image/image.h"
#include "target/target.h"

namespace {

constexpr int Finds = 20;
constexpr int Width = 1920, Height = 1080;

const std::string FindScript =
    "var Img: TImage; P: TPointArray; i, n: Integer;\n"
    "begin\n"
    "  Img := new TImage(" + std::to_string(Width) + ", " + std::to_string(Height) + ");\n"
    "  Img.DrawColor := $0000FF;\n"
    "  Img.DrawCircleArray([[100, 100], [900, 500], [1800, 1000]], 40, True);\n"
    "  Target.SetImage(Img);\n"
    "  for i := 1 to " + std::to_string(Finds) + " do\n"
    "  begin\n"
    "    P := Target.FindColor($0000FF, 10);\n"
    "    n := n + Length(P);\n"
    "  end;\n"
    // Freed by the script: the global outlives each run of the same code,
    // and the runs must not pile up targets and images.
    "  Target.Destroy();\n"
    "end.";

void BM_FindColor_Script(benchmark::State& state) {
  TTavikScript script;
  script.ScriptText = FindScript;
  script.Compile();
  for (auto _ : state) {
    TNoltCodeRunner runner(script.Compiler()->Emitter);
    runner.Run(0, {});
  }
  state.SetItemsProcessed(state.iterations() * Finds);
}

void BM_FindColor_Native(benchmark::State& state) {
  for (auto _ : state) {
    TTavikTarget target;
    auto* image = new TTavikImage(Width, Height);
    image->DrawColor = 0x0000FF;
    image->DrawCircleArray({{100, 100}, {900, 500}, {1800, 1000}}, 40, true);
    target.SetImage(image);
    size_t n = 0;
    for (int i = 0; i < Finds; ++i) n += target.FindColor(0x0000FF, 10).size();
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * Finds);
}

}  // namespace

BENCHMARK(BM_FindColor_Script)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindColor_Native)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
