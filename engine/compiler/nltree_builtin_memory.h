// New, Dispose, Default and Swap: allocating a typed pointer's target or
// resetting a variable, releasing a pointer's target or a variable's
// managed content, a type's default value or a variable reset in place, and
// exchanging two variables of one type.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// New(P) for a typed pointer, New(V) for another variable, New(TObj, ...)
// for an object type: fresh zeroed storage, then its static "Construct".
class TNoltTree_InternalMethod_New : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_New(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  TResVar CompileObject(TNoltType* objectType, int32_t& offset);
};

class TNoltTree_InternalMethod_Dispose : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Dispose(TNoltCompilerBase* compiler, const TDocPos* pos);
  // Only the type's dispose routine: no FreeMem, no reset, pointers are
  // plain values.
  bool FunctionOnly = false;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Default(T) folds to T's default value; Default(V) resets V and is V.
class TNoltTree_InternalMethod_Default : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  void ClearCache() override { ConstantState = 0; }
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_InternalMethod_Swap : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Swap(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Objectify(M): a plain method as a method of object whose self points at
// storage holding M; the code is a forwarding routine generated for M's
// signature.
class TNoltTree_InternalMethod_Objectify : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// A fully unshared copy of a constant value, made while compiling (the
// compiler keeps its globals' values this way); it never produces code and
// scripts cannot name it.
class TNoltTree_InternalMethod_DeepCopy : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  void ClearCache() override { ConstantState = 0; }
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// A new variable of source's type, owned by the caller, holding a copy of
// source's value that shares no string or array with it.
TNoltGlobalVar* NewUnsharedCopy(TNoltCompilerBase* compiler, TNoltGlobalVar* source);

// var := the default value of its type (zero, empty, nil); unlike the
// compiler's release of managed content this also clears plain values.
void CompileResetToDefault(TNoltTree_Base* source, const TResVar& var, int32_t& offset);

// Gives an object variable fresh, zero-filled storage of its own.
void CompileFreshObject(TNoltTree_Base* source, const TResVar& object, int32_t& offset);

void RegisterMemoryBuiltins(TNoltBuiltinRegistry& registry);
