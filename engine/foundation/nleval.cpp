// The two operator tables, their lookups and their start-up filling.
#include "engine/foundation/nleval.h"

#include <cstring>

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

TNoltOperatorRoutine DefaultOperatorRoutine(EOperator Op, ENoltBaseType Left, ENoltBaseType Right) {
  if (Op == op_Addr) return &TakeAddress;
  if (Op == op_Deref) return &Dereference;
  const TNoltOperatorRoutine Routine = OperatorRoutines[Op][Left][Right];
  return Routine ? Routine : InvalidEvaluationRoutine;
}

ENoltBaseType (*OperatorResultTypeLookup)(EOperator, ENoltBaseType, ENoltBaseType) = &DefaultOperatorResultType;
TNoltOperatorRoutine (*OperatorRoutineLookup)(EOperator, ENoltBaseType, ENoltBaseType) = &DefaultOperatorRoutine;

void LoadOperatorRoutines(TOperatorRoutineTable& Table) {
  FillNumericOperatorRoutines(Table);
  FillBooleanOperatorRoutines(Table);
  FillPointerAndSetOperatorRoutines(Table);
  FillStringOperatorRoutines(Table);
}

namespace {

// The run-time unit's start-up: the tables are filled before any compiler
// exists and only read afterwards. They start out zero (empty), and are left
// as they are at exit: clearing them would only touch pages again.
struct TEvalTablesLifetime {
  TEvalTablesLifetime() {
    LoadToStringProcs();
    LoadOperatorRoutines(OperatorRoutines);
  }
};

// Filled before the static objects of other units, which may fold constants.
__attribute__((init_priority(101))) const TEvalTablesLifetime EvalTablesLifetime;

}  // namespace
