// The operator evaluation tables: one native routine and one result base type
// per (operator, left base type, right base type). Constant folding in the
// compiler and the interpreter's operator instructions call the same routine,
// so compile-time and run-time results agree.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/foundation/nlbase.h"

// Every operator routine: Dest receives the result, Left and Right address
// the operands (Right is nil for unary operators and ignored by assignments).
// Dest may equal Left or Right, so a routine reads its operands first.
using TNoltOperatorRoutine = void (*)(void* Dest, void* Left, void* Right);

using TOperatorRoutineTable = TNoltOperatorRoutine[NoltOperatorCount][NoltBaseTypeCount][NoltBaseTypeCount];
using TOperatorResultTypeTable = ENoltBaseType[NoltOperatorCount][NoltBaseTypeCount][NoltBaseTypeCount];

// Cells without a routine hold nil; the lookup answers InvalidEvaluation for
// them. Each operator's cells are filled at its first lookup, and the result
// types are worked out by the compiler from the rules, so a process only
// touches the pages of the operators it uses.
extern TOperatorRoutineTable OperatorRoutines;
extern const TOperatorResultTypeTable& OperatorResultTypes;
// The routine table with every operator filled.
const TOperatorRoutineTable& FilledOperatorRoutines();

// The routine table as the fillers see it while one operator is filled:
// cells of the other operators go to a scratch block whose contents nobody
// uses, so there is still one filler per kind of operand.
class TOperatorRoutineFill {
public:
  using TCells = TNoltOperatorRoutine[NoltBaseTypeCount][NoltBaseTypeCount];
  TOperatorRoutineFill(TOperatorRoutineTable& Table, EOperator Only, TCells& Scratch)
      : FTable(Table), FOnly(Only), FScratch(Scratch) {}
  bool Fills(EOperator Op) const { return Op == FOnly; }
  TCells& operator[](int Op) { return Op == FOnly ? FTable[Op] : FScratch; }

private:
  TOperatorRoutineTable& FTable;
  EOperator FOnly;
  TCells& FScratch;
};

// The routine of every empty cell: raises "Invalid evaluation".
void InvalidEvaluation(void* Dest, void* Left, void* Right);
constexpr TNoltOperatorRoutine InvalidEvaluationRoutine = &InvalidEvaluation;
// The same routine under the name the run-time routines use for it.
constexpr TNoltOperatorRoutine InvalidEvalProc = &InvalidEvaluation;

// op_Addr: writes the address Left itself at Dest (inline: the code runner
// runs it in place). op_Deref: copies the pointer stored at Left to Dest.
inline void TakeAddress(void* Dest, void* Left, void*) { std::memcpy(Dest, &Left, sizeof Left); }
void Dereference(void* Dest, void* Left, void* Right);

ENoltBaseType DefaultOperatorResultType(EOperator Op, ENoltBaseType Left, ENoltBaseType Right);
TNoltOperatorRoutine DefaultOperatorRoutine(EOperator Op, ENoltBaseType Left, ENoltBaseType Right);
// +, -, *, and, or, xor: the operators whose 64-bit integer result's low
// 32 bits depend only on the low 32 bits of the operands.
constexpr bool IsWrappingIntegerOperator(EOperator Op) {
  return Op == op_Plus || Op == op_Minus || Op == op_Multiply || Op == op_AND || Op == op_OR || Op == op_XOR;
}
// For +, -, *, and, or, xor of two integers: the routine that stores only
// the low 32 bits of the default routine's result, which is what assigning
// that result to a 32-bit integer stores; nil for other operators and types.
TNoltOperatorRoutine NarrowIntegerRoutine(EOperator Op, ENoltBaseType Left, ENoltBaseType Right);

// The replaceable entry points every consumer goes through; initialised to
// the two defaults above.
extern ENoltBaseType (*OperatorResultTypeLookup)(EOperator, ENoltBaseType, ENoltBaseType);
extern TNoltOperatorRoutine (*OperatorRoutineLookup)(EOperator, ENoltBaseType, ENoltBaseType);

// The same two lookups under the names the run-time routines use.
inline ENoltBaseType GetOperatorResultType(EOperator Op, ENoltBaseType Left, ENoltBaseType Right) {
  return OperatorResultTypeLookup(Op, Left, Right);
}
inline TNoltOperatorRoutine GetOperatorRoutine(EOperator Op, ENoltBaseType Left, ENoltBaseType Right) {
  return OperatorRoutineLookup(Op, Left, Right);
}


// Routines of the same shape that are not operators (Length, High, range
// checked dynamic-array indexing, typed-pointer indexing).
void StringLengthOf(void* Dest, void* Left, void* Right);
void DynArrayLengthOf(void* Dest, void* Left, void* Right);
void DynArrayHighOf(void* Dest, void* Left, void* Right);
TNoltOperatorRoutine GetStringLengthRoutine();
TNoltOperatorRoutine GetStringHighRoutine();
TNoltOperatorRoutine GetDynArrayLengthRoutine();
TNoltOperatorRoutine GetDynArrayHighRoutine();
// Raise "It's impossible!" for an index type that is no integer, or an
// element size other than 4, 8, 16, 24 or 32.
TNoltOperatorRoutine GetIndexCheckRoutine(ENoltBaseType IndexType);
TNoltOperatorRoutine GetPointerIndexRoutine(int32_t ElementSize, ENoltBaseType IndexType);
