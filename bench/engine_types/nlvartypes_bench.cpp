// Compile-time paths of the type system that every expression takes:
// folding a constant through the operator table (beside the same sum done
// natively), choosing an overload among many, and emitting an operator
// instruction from result-variable placements.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_method.h"

namespace {

void BM_FoldInt32Plus(benchmark::State& state) {
  TNoltCompilerBase c;
  TNoltType* int32 = c.getBaseType(ntInt32);
  std::unique_ptr<TNoltGlobalVar> a(int32->NewGlobalVarFromString("2")), b(int32->NewGlobalVarFromString("3"));
  for (auto _ : state) {
    std::unique_ptr<TNoltGlobalVar> sum(int32->EvalConst(op_Plus, a.get(), b.get(), 0));
    benchmark::DoNotOptimize(sum->Ptr);
  }
}
BENCHMARK(BM_FoldInt32Plus);

// The reference: the same addition with no type system in between.
void BM_NativeInt32Plus(benchmark::State& state) {
  int32_t a = 2, b = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    int32_t sum = a + b;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NativeInt32Plus);

void BM_OverloadResolution(benchmark::State& state) {
  TNoltCompilerBase c;
  auto* set = c.addManaged(new TNoltType_OverloadedMethod(&c, "f"));
  const ENoltBaseType kinds[] = {ntUInt8, ntInt8, ntUInt16, ntInt16, ntUInt32, ntInt32, ntUInt64, ntInt64,
                                 ntSingle, ntDouble, ntAnsiString, ntUnicodeString};
  for (ENoltBaseType a : kinds)
    for (ENoltBaseType b : {ntInt32, ntDouble}) {
      auto* m = c.addManaged(new TNoltType_Method(&c));
      m->addParam({ppNormal, c.getBaseType(a), nullptr});
      m->addParam({ppNormal, c.getBaseType(b), nullptr});
      set->addMethod(m->NewRoutineVar(nullptr));
    }
  const TNoltTypeArray args{c.getBaseType(ntInt16), c.getBaseType(ntSingle)};
  for (auto _ : state) benchmark::DoNotOptimize(set->getMethodIndex(args));
}
BENCHMARK(BM_OverloadResolution);

void BM_EmitOperator(benchmark::State& state) {
  TNoltCompilerBase c;
  TNoltType* int32 = c.getBaseType(ntInt32);
  TNoltStackInfo scope(false);
  TResVar x = TResVar::New(scope.addVar(int32, "x"));
  TResVar y = TResVar::New(scope.addVar(int32, "y"));
  TNoltOperatorRoutine plus = OperatorRoutineLookup(op_Plus, ntInt32, ntInt32);
  for (auto _ : state) {
    if (c.Emitter->CodeLength() > (1 << 20)) c.Emitter->Reset();
    benchmark::DoNotOptimize(c.Emitter->EmitEval(plus, nullptr, x, x, y));
  }
}
BENCHMARK(BM_EmitOperator);

}  // namespace
BENCHMARK_MAIN();
