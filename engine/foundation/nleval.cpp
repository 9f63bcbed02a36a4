// The two operator tables, their lookups and their start-up filling.
#include "engine/foundation/nleval.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/foundation/nlmessages.h"

namespace {

struct TResultTypeCells {
  TOperatorResultTypeTable Cells;
};

constexpr TResultTypeCells MakeResultTypeCells() {
  TResultTypeCells Table{};
  for (int Op = 0; Op < NoltOperatorCount; ++Op)
    for (int L = 0; L < NoltBaseTypeCount; ++L)
      for (int R = 0; R < NoltBaseTypeCount; ++R)
        Table.Cells[Op][L][R] = nlrules::ResultType(EOperator(Op), ENoltBaseType(L), ENoltBaseType(R));
  return Table;
}

constexpr TResultTypeCells ResultTypeCells = MakeResultTypeCells();

}  // namespace

// The routine table lives with its start-up filling below, so that every
// program using it links the filling too.
TOperatorRoutineTable OperatorRoutines;
constinit const TOperatorResultTypeTable& OperatorResultTypes = ResultTypeCells.Cells;
TNoltImportedFunc ToStringProcs[NoltBaseTypeCount];

void InvalidEvaluation(void*, void*, void*) { NoltException("Invalid evaluation"); }


void Dereference(void* Dest, void* Left, void*) { std::memcpy(Dest, Left, sizeof(void*)); }

ENoltBaseType DefaultOperatorResultType(EOperator Op, ENoltBaseType Left, ENoltBaseType Right) {
  if (Op == op_Addr) return ntPointer;
  return OperatorResultTypes[Op][Left][Right];
}

namespace {

std::atomic<bool> OperatorFilled[NoltOperatorCount];
// Held while an operator is filled, with the scratch block of the fill.
std::mutex OperatorFilling;
TOperatorRoutineFill::TCells FillScratch;

void FillOperatorRoutines(EOperator Op) {
  if (OperatorFilled[Op].load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> Guard(OperatorFilling);
  if (OperatorFilled[Op].load(std::memory_order_relaxed)) return;
  TOperatorRoutineFill Fill(OperatorRoutines, Op, FillScratch);
  FillNumericOperatorRoutines(Fill);
  FillBooleanOperatorRoutines(Fill);
  FillPointerAndSetOperatorRoutines(Fill);
  FillStringOperatorRoutines(Fill);
  OperatorFilled[Op].store(true, std::memory_order_release);
}

}  // namespace

const TOperatorRoutineTable& FilledOperatorRoutines() {
  for (int Op = 0; Op < NoltOperatorCount; ++Op) FillOperatorRoutines(EOperator(Op));
  return OperatorRoutines;
}

TNoltOperatorRoutine DefaultOperatorRoutine(EOperator Op, ENoltBaseType Left, ENoltBaseType Right) {
  if (Op == op_Addr) return &TakeAddress;
  if (Op == op_Deref) return &Dereference;
  FillOperatorRoutines(Op);
  const TNoltOperatorRoutine Routine = OperatorRoutines[Op][Left][Right];
  return Routine ? Routine : InvalidEvaluationRoutine;
}

ENoltBaseType (*OperatorResultTypeLookup)(EOperator, ENoltBaseType, ENoltBaseType) = &DefaultOperatorResultType;
TNoltOperatorRoutine (*OperatorRoutineLookup)(EOperator, ENoltBaseType, ENoltBaseType) = &DefaultOperatorRoutine;

namespace {

// The run-time unit's start-up: the ToString table is filled before any
// compiler exists and only read afterwards. The tables are left as they are
// at exit: clearing them would only touch pages again.
struct TEvalTablesLifetime {
  TEvalTablesLifetime() { LoadToStringProcs(); }
};

// Filled before the static objects of other units, which may fold constants.
__attribute__((init_priority(101))) const TEvalTablesLifetime EvalTablesLifetime;

}  // namespace
