// The array built-ins that call routines the compiler generates per array
// type: searching (IndexOf, IndicesOf), the statistics (ArrayMin ...
// ArrayStdev), the set operations (ArrayDifference, ArraySymDifference,
// ArrayIntersection), Unique and ArrayEquals; and those built from them or
// from the core array routines: Contains, Remove and Slice.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// How one generated-routine built-in checks and types its arguments.
struct TNoltArrayRoutineRule;

// One node class for every built-in that is an ordinary call of a
// generated "_Array..." routine once its arguments are checked.
class TNoltTree_InternalMethod_ArrayRoutine : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_ArrayRoutine(TNoltCompilerBase* compiler, const TDocPos* pos,
                                        const TNoltArrayRoutineRule& rule);
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  const TNoltArrayRoutineRule& FRule;
  // The array argument's type when it is of the array family, else nil.
  TNoltType* ArrayArgumentType();
};

// Contains(Item, A): IndexOf(Item, A) > -1.
class TNoltTree_InternalMethod_Contains : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Contains(TNoltCompilerBase* compiler, const TDocPos* pos);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Remove(Item, A): deletes the first element equal to Item and returns it;
// the default value when there is none.
class TNoltTree_InternalMethod_Remove : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Slice(A, Start, Stop, Step): from Start towards Stop (excluded) in steps;
// negative positions count from the end.
class TNoltTree_InternalMethod_Slice : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

void RegisterArrayBuiltins(TNoltBuiltinRegistry& registry);
