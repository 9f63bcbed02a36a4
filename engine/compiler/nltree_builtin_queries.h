// Questions a script asks the interpreter about the running code: whether a
// method value is compiled script code, the message and location of the
// exception being handled, the caller's address, name and location, the
// name of a script method at an address, and a text of the call stack.
// Most are one instruction that leaves its answer on the value stack.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// A built-in whose instruction leaves a value of its fixed result type on
// the value stack; the value is popped into a fitting local destination.
class TNoltTree_InternalMethod_StackQuery : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_StackQuery(TNoltCompilerBase* compiler, const TDocPos* pos, ENoltBaseType resultType);

protected:
  TResVar DeliverStackResult(int32_t& offset);
};

class TNoltTree_InternalMethod_IsScriptMethod : public TNoltTree_InternalMethod_StackQuery {
public:
  TNoltTree_InternalMethod_IsScriptMethod(TNoltCompilerBase* compiler, const TDocPos* pos)
      : TNoltTree_InternalMethod_StackQuery(compiler, pos, ntLongBool) {}
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Only inside the except part of a try statement.
class TNoltTree_InternalMethod_GetExceptionMessage : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_GetExceptionMessage(TNoltCompilerBase* compiler, const TDocPos* pos);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// GetExceptionLocation, GetCallerLocation, GetCallerAddress: a pointer
// pushed by one instruction.
class TNoltTree_InternalMethod_PointerQuery : public TNoltTree_InternalMethod_StackQuery {
public:
  TNoltTree_InternalMethod_PointerQuery(TNoltCompilerBase* compiler, const TDocPos* pos, ENoltOpcode opcode)
      : TNoltTree_InternalMethod_StackQuery(compiler, pos, ntPointer), FOpcode(opcode) {}
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  ENoltOpcode FOpcode;
};

class TNoltTree_InternalMethod_GetScriptMethodName : public TNoltTree_InternalMethod_StackQuery {
public:
  TNoltTree_InternalMethod_GetScriptMethodName(TNoltCompilerBase* compiler, const TDocPos* pos)
      : TNoltTree_InternalMethod_StackQuery(compiler, pos, ntShortString) {}
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// GetScriptMethodName(GetCallerAddress).
class TNoltTree_InternalMethod_GetCallerName : public TNoltTree_InternalMethod_GetScriptMethodName {
public:
  TNoltTree_InternalMethod_GetCallerName(TNoltCompilerBase* compiler, const TDocPos* pos);
};

// GetCallerLocationStr and GetExceptionLocationStr: "_LocationToStr" of a
// location query.
class TNoltTree_InternalMethod_LocationStr : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_LocationStr(TNoltCompilerBase* compiler, const TDocPos* pos, ENoltOpcode query);
};

class TNoltTree_InternalMethod_DumpCallStack : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_DumpCallStack(TNoltCompilerBase* compiler, const TDocPos* pos);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Whether node lies in the except part of an enclosing try statement.
bool InExceptPart(const TNoltTree_Base* node);

void RegisterQueryBuiltins(TNoltBuiltinRegistry& registry);
