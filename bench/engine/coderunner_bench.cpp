// The interpreter's speed on a counting loop and on a call-heavy loop, each
// against the same loop in native C++ measured in the same run. Reports
// instructions per second and the time ratio to native code.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "engine/foundation/nlcodeemitter.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nleval.h"

namespace {

// Assembles two small bytecode loops by hand, runs them in the interpreter and times the same
// loops in C++ beside them. EmitLoop writes the main code, with a call in it if a method is given,
// and EmitCallee appends the routine called. Operands hold raw addresses of One, Limit, Sum and
// the method position, so these must outlive each run.
constexpr int64_t Iterations = 1000000;

struct TAsm {
  TNoltCodeEmitterBase E;
  TDocPos NoPos;
  // Returns where the instruction starts, which EmitLoop needs for its jump distance. The fields
  // are written one after another as 64-bit operands.
  int32_t Op(ENoltOpcode Code, std::initializer_list<int64_t> Fields = {}) {
    int32_t Offset = -1;
    const int32_t At = E.EmitOp(Code, Offset, &NoPos);
    for (int64_t F : Fields) E.PutInt64(F, Offset);
    return At;
  }
};

int64_t Routine(EOperator Op) { return reinterpret_cast<int64_t>(OperatorRoutineLookup(Op, ntInt64, ntInt64)); }
int64_t Ptr(const void* P) { return reinterpret_cast<int64_t>(P); }

int64_t One = 1, Limit = Iterations;

// Frame: 0 counter, 8 flag, 16 sum. Per iteration the loop runs three
// instructions (counter += 1; flag := counter < limit; jump if flag) and the
// call loop three more (call; sum += counter in the callee; return).
void EmitLoop(TAsm& A, const TCodePos* Method) {
  A.Op(ocEnsureStack, {64});
  A.Op(ocPushVarFrameZeroed, {24});
  const int32_t Loop = A.Op(ocEval_Var_Var_Ptr, {Routine(op_Plus), 0, 0, Ptr(&One)});
  // The address of the position is stored, not its value, so the callee may be emitted later.
  if (Method) A.Op(ocInvokeScriptPtr, {Ptr(Method), 0});
  A.Op(ocEval_Var_Var_Ptr, {Routine(op_cmp_LessThan), 8, 0, Ptr(&Limit)});
  // The jump is emitted with distance 0 and patched below. The distance counts from the start of
  // the jump back to the loop start, so it is negative. The test comes after the increment, and
  // the loop ends when the counter reaches 1000000, after exactly that many passes.
  const int32_t Jump = A.Op(ocJumpIfTrue_Var4, {0, 8});
  const int64_t Back = Loop - Jump;
  std::memcpy(A.E.CodeAddress() + Jump + NoltOperandOffset(0), &Back, 8);
  A.Op(ocPopVarFrame);
  A.Op(ocHalt);
}

int64_t Sum;

void EmitCallee(TAsm& A, TCodePos& Method) {
  Method = TCodePos{static_cast<uint64_t>(A.E.CodeLength())};
  A.Op(ocEval_Ptr_Ptr_Ptr, {Routine(op_Plus), Ptr(&Sum), Ptr(&Sum), Ptr(&One)});
  A.Op(ocReturnUnwind);
}

// Without noinline the compiler could merge the call into the loop, and there would be no call
// cost to compare with.
__attribute__((noinline)) void NativeCallee(int64_t& S) {
  S += 1;
  benchmark::DoNotOptimize(S);
}

double NativeSeconds(bool Calls) {
  const auto Start = std::chrono::steady_clock::now();
  int64_t Counter = 0, S = 0;
  bool Flag;
  do {
    Counter += 1;
    if (Calls) NativeCallee(S);
    Flag = Counter < Limit;
    // Makes the counter observable in each pass, so the loop can't be folded into its final value.
    benchmark::DoNotOptimize(Counter);
  } while (Flag);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void Report(benchmark::State& State, int64_t InstructionsPerIteration, double BytecodeSeconds, double Native) {
  // Three instructions over 1000000 passes in 10 iterations count as 30 million. The few
  // instructions outside the loop are left out.
  const double Instructions = static_cast<double>(InstructionsPerIteration) * Iterations * State.iterations();
  State.counters["instructions/s"] = benchmark::Counter(Instructions, benchmark::Counter::kIsRate);
  State.counters["x_native"] = BytecodeSeconds / Native;
}

void BM_CountingLoop(benchmark::State& State) {
  TAsm A;
  EmitLoop(A, nullptr);
  TNoltCodeRunner Runner(&A.E);
  double Bytecode = 0, Native = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Runner.Run(0, {});
    // Bytecode time is also summed by hand because the ratio needs it as a number. The native loop
    // runs with the benchmark's timer paused, so it doesn't count towards the instruction rate.
    Bytecode += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    State.PauseTiming();
    Native += NativeSeconds(false);
    State.ResumeTiming();
  }
  Report(State, 3, Bytecode, Native);
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

void BM_CallLoop(benchmark::State& State) {
  TAsm A;
  static TCodePos Method;
  // The loop has to come first, since Run starts at offset 0. The callee lies behind the halt and
  // is reached only through the call.
  EmitLoop(A, &Method);
  EmitCallee(A, Method);
  TNoltCodeRunner Runner(&A.E);
  double Bytecode = 0, Native = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Runner.Run(0, {});
    Bytecode += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    State.PauseTiming();
    Native += NativeSeconds(true);
    State.ResumeTiming();
  }
  Report(State, 6, Bytecode, Native);
}
BENCHMARK(BM_CallLoop)->Unit(benchmark::kMillisecond);

void BM_NativeCountingLoop(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(NativeSeconds(false));
}
BENCHMARK(BM_NativeCountingLoop)->Unit(benchmark::kMillisecond);

void BM_NativeCallLoop(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(NativeSeconds(true));
}
BENCHMARK(BM_NativeCallLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
