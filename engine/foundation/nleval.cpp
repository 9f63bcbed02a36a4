// The two operator tables, their lookups and their start-up filling.
#include "engine/foundation/nleval.h"

#include <cstring>

#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/foundation/nlmessages.h"

// The three tables live with their start-up filling below, so that every
// program using one of them links the filling too.
TOperatorRoutineTable OperatorRoutines;
TOperatorResultTypeTable OperatorResultTypes;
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
  return OperatorRoutines[Op][Left][Right];
}

ENoltBaseType (*OperatorResultTypeLookup)(EOperator, ENoltBaseType, ENoltBaseType) = &DefaultOperatorResultType;
TNoltOperatorRoutine (*OperatorRoutineLookup)(EOperator, ENoltBaseType, ENoltBaseType) = &DefaultOperatorRoutine;

void ClearOperatorResultTypes(TOperatorResultTypeTable& Table) {
  for (auto& Op : Table)
    for (auto& Row : Op)
      for (auto& Cell : Row) Cell = ntUnknown;
}

void ClearOperatorRoutines(TOperatorRoutineTable& Table) {
  for (auto& Op : Table)
    for (auto& Row : Op)
      for (auto& Cell : Row) Cell = InvalidEvaluationRoutine;
}

void LoadOperatorResultTypes(TOperatorResultTypeTable& Table) {
  for (int Op = 0; Op < NoltOperatorCount; ++Op)
    for (int L = 0; L < NoltBaseTypeCount; ++L)
      for (int R = 0; R < NoltBaseTypeCount; ++R)
        Table[Op][L][R] = nlrules::ResultType(EOperator(Op), ENoltBaseType(L), ENoltBaseType(R));
}

void LoadOperatorRoutines(TOperatorRoutineTable& Table) {
  FillNumericOperatorRoutines(Table);
  FillBooleanOperatorRoutines(Table);
  FillPointerAndSetOperatorRoutines(Table);
  FillStringOperatorRoutines(Table);
}

namespace {

// The run-time unit's start-up and shutdown: the tables are filled before
// any compiler exists and only read afterwards.
struct TEvalTablesLifetime {
  TEvalTablesLifetime() {
    ClearToStringProcs();
    LoadToStringProcs();
    ClearOperatorResultTypes(OperatorResultTypes);
    ClearOperatorRoutines(OperatorRoutines);
    LoadOperatorResultTypes(OperatorResultTypes);
    LoadOperatorRoutines(OperatorRoutines);
  }
  ~TEvalTablesLifetime() {
    ClearToStringProcs();
    ClearOperatorResultTypes(OperatorResultTypes);
    ClearOperatorRoutines(OperatorRoutines);
  }
};

// Filled before the static objects of other units, which may fold constants.
__attribute__((init_priority(101))) const TEvalTablesLifetime EvalTablesLifetime;

}  // namespace
