// Native interop against plain C in the same run: a loop calling a C
// routine through an external declaration (and through the engine's own
// native form) against the C loop, and qsort with a script comparator
// against qsort with a C comparator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nlffi.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nleval_numeric.h"

namespace {

// Times calls from script into C and from C back into script, each against plain C. A TCompiled
// compiles its script once, before the timed loop, and each iteration only runs the finished code.
// The two labs scripts share one loop and differ in how labs is made known: by an external
// declaration in the text or by registration on the compiler.
constexpr int64_t Calls = 100000;
constexpr int32_t Elements = 10000;

struct TCompiled {
  TNoltCompiler Compiler;
  // Declared after Compiler and so destroyed before it, which matters because the runner is built
  // on the compiler's emitter.
  std::unique_ptr<TNoltCodeRunner> Runner;
  explicit TCompiled(const std::string& script, void (*prepare)(TNoltCompiler&) = nullptr) {
    InitializeFFI(&Compiler, ffiAll);
    // Names registered here must exist before Compile, since the script text refers to them.
    if (prepare) prepare(Compiler);
    Compiler.Compile(script);
    Runner = std::make_unique<TNoltCodeRunner>(Compiler.Emitter);
  }
  void Run() { Runner->Run(0, {}); }
};

const std::string CallLoop = R"(
var i, s: Int64;
begin
  for i := 1 to )" + std::to_string(Calls) + R"( do
    s := s + labs(-i);
end.)";

void ExternalCall(benchmark::State& state) {
  TCompiled script("function labs(x: Int64): Int64; external 'labs@libc.so.6';" + CallLoop);
  for (auto _ : state) script.Run();
  state.SetItemsProcessed(state.iterations() * Calls);
}

void EngineNativeCall(benchmark::State& state) {
  TCompiled script(CallLoop, [](TNoltCompiler& c) {
    // The engine passes an array of pointers to the arguments and a pointer to the result. The
    // unary plus turns the lambda into a plain function pointer, which the cast needs.
    c.addGlobalFunc("function labs(x: Int64): Int64;", reinterpret_cast<void*>(+[](void** params, void* result) {
                      StoreAs<int64_t>(result, std::labs(LoadAs<int64_t>(params[0])));
                    }));
  });
  for (auto _ : state) script.Run();
  state.SetItemsProcessed(state.iterations() * Calls);
}

void DirectCCall(benchmark::State& state) {
  for (auto _ : state) {
    int64_t s = 0;
    for (int64_t i = 1; i <= Calls; ++i) {
      int64_t x = -i;
      // Hides the value of x from the compiler, which could otherwise see that it is negative and
      // drop the labs call.
      benchmark::DoNotOptimize(x);
      s += std::labs(x);
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * Calls);
}

std::vector<int32_t> Shuffled() {
  std::vector<int32_t> values(Elements);
  std::mt19937 random(7);
  for (int32_t& v : values) v = static_cast<int32_t>(random() % 1000000);
  return values;
}

// The script sorts a fresh copy of the shuffled numbers on every run.
std::vector<int32_t> Numbers = Shuffled();

void ScriptComparator(benchmark::State& state) {
  // Natify turns the script function into a native pointer that qsort can call, so each comparison
  // goes from C back into the interpreter. The subtraction can't overflow, as the numbers lie
  // between 0 and 999999.
  TCompiled script(R"(
type
  PInt32 = ^Int32;
  TCompare = native(type function(a, b: ConstPointer): Int32);
procedure qsort(base: Pointer; num, size: SizeUInt; cmp: TCompare); external 'qsort@libc.so.6';
function Ascending(a, b: ConstPointer): Int32;
begin
  Result := PInt32(a)^ - PInt32(b)^;
end;
var
  values: array of Int32;
begin
  values := Copy(Numbers);
  qsort(@values[0], Length(values), SizeOf(Int32), Natify(@Ascending));
end.)",
                   [](TNoltCompiler& c) { c.addGlobalVar("array of Int32", &Numbers, "Numbers"); });
  for (auto _ : state) script.Run();
  state.SetItemsProcessed(state.iterations() * Elements);
}

int CAscending(const void* a, const void* b) { return *static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b); }

void CComparator(benchmark::State& state) {
  for (auto _ : state) {
    // Matches the Copy in the script. Sorting Numbers itself would give the later iterations input
    // that is already in order.
    std::vector<int32_t> values = Numbers;
    std::qsort(values.data(), values.size(), sizeof(int32_t), CAscending);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}

BENCHMARK(ExternalCall);
BENCHMARK(EngineNativeCall);
BENCHMARK(DirectCCall);
BENCHMARK(ScriptComparator);
BENCHMARK(CComparator);

}  // namespace

BENCHMARK_MAIN();
