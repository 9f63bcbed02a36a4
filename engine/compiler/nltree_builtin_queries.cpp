#include "engine/compiler/nltree_builtin_queries.h"

#include "engine/compiler/nltree_try.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// Pushes value as an 8-byte pointer onto the value stack.
void PushAsPointer(TNoltTree_Base* node, TResVar value, int32_t& offset) {
  TNoltType* pointer = node->Compiler->getBaseType(ntPointer);
  value.VarType = pointer;
  TResVar none;
  pointer->Eval(op_Assign, none, node->Compiler->getTempStackVar(pointer), value, 0, offset, &node->Pos);
}

// Pushes the address of a variable onto the value stack.
void PushAddressOf(TNoltTree_Base* node, const TResVar& var, int32_t& offset) {
  TNoltOperatorRoutine addr = var.VarType->OperatorRoutine(op_Addr, var.VarType->BaseType, ntUnknown);
  node->Compiler->Emitter->EmitEval(addr, offset, &node->Pos, node->Compiler->getTempStackVar(ntPointer), var,
                                    NullResVar);
}

void SetCallee(TNoltTree_Invoke* call, const std::string& name) {
  if (TNoltGlobalVar* routine = call->Compiler->getGlobalVar(name))
    call->setMethodExpr(new TNoltTree_GlobalVar(routine, call));
}

}  // namespace

bool InExceptPart(const TNoltTree_Base* node) {
  for (const TNoltTree_Base* at = node; at->Parent != nullptr; at = at->Parent)
    if (auto* tryNode = NoltCast<const TNoltTree_Try>(at->Parent); tryNode && tryNode->ExceptBody == at)
      return true;
  return false;
}

// --- Value-stack answers.

TNoltTree_InternalMethod_StackQuery::TNoltTree_InternalMethod_StackQuery(TNoltCompilerBase* compiler,
                                                                         const TDocPos* pos, ENoltBaseType resultType)
    : TNoltTree_InternalMethod(compiler, pos) {
  ResultType = compiler->getBaseType(resultType);
}

TResVar TNoltTree_InternalMethod_StackQuery::DeliverStackResult(int32_t& offset) {
  TNoltType* type = ResultType;
  bool fits = Dest.Location == vlStackVar && !Dest.ByPointer && (!Dest.HasType() || Dest.VarType->SameType(type, false));
  if (!fits) {
    Dest = NullResVar;
    return Compiler->getTempStackVar(type);
  }
  if (!Dest.HasType()) {
    TNoltStackTempVar* temp = Compiler->getTempVar(type, 1);
    temp->setConstant(true);
    Dest = TResVar::New(temp);
  }
  Compiler->Emitter->EmitPopStackToVar(type->Size(), int64_t{Dest.StackVar->Offset()} + Dest.Offset, offset, &Pos);
  return Dest;
}

TResVar TNoltTree_InternalMethod_IsScriptMethod::Compile(int32_t& offset) {
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TResVar value = Arguments[0]->Compile(offset);
  if (!value.HasType() || NoltCast<TNoltType_Method>(value.VarType) == nullptr) {
    value.Spill(1);
    NoltException("Invalid condition", Pos);
  }
  PushAsPointer(this, value, offset);
  value.Spill(1);
  Compiler->Emitter->EmitIsScriptMethod(offset, &Pos);
  return DeliverStackResult(offset);
}

TResVar TNoltTree_InternalMethod_PointerQuery::Compile(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  switch (FOpcode) {
    case ocGetExceptionLocation: e->EmitGetExceptionLocation(offset, &Pos); break;
    case ocGetCallerLocation: e->EmitGetCallerLocation(offset, &Pos); break;
    default: e->EmitGetCallerAddress(offset, &Pos); break;
  }
  return DeliverStackResult(offset);
}

TResVar TNoltTree_InternalMethod_GetScriptMethodName::Compile(int32_t& offset) {
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TResVar value = Arguments[0]->Compile(offset);
  ENoltBaseType bt = value.HasType() ? value.VarType->BaseType : ntUnknown;
  if (bt != ntPointer && bt != ntScriptMethod) {
    value.Spill(1);
    NoltException("Invalid condition", Pos);
  }
  PushAsPointer(this, value, offset);
  value.Spill(1);
  Compiler->Emitter->EmitGetScriptMethodName(offset, &Pos);
  return DeliverStackResult(offset);
}

TNoltTree_InternalMethod_GetCallerName::TNoltTree_InternalMethod_GetCallerName(TNoltCompilerBase* compiler,
                                                                               const TDocPos* pos)
    : TNoltTree_InternalMethod_GetScriptMethodName(compiler, pos) {
  addArgument(new TNoltTree_InternalMethod_PointerQuery(compiler, pos, ocGetCallerAddress));
}

TNoltTree_InternalMethod_LocationStr::TNoltTree_InternalMethod_LocationStr(TNoltCompilerBase* compiler,
                                                                           const TDocPos* pos, ENoltOpcode query)
    : TNoltTree_InternalMethod(compiler, pos) {
  SetCallee(this, "_LocationToStr");
  addArgument(new TNoltTree_InternalMethod_PointerQuery(compiler, pos, query));
}

// --- The exception being handled.

TNoltTree_InternalMethod_GetExceptionMessage::TNoltTree_InternalMethod_GetExceptionMessage(
    TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  ResultType = compiler->getBaseType(ntAnsiString);
}

TResVar TNoltTree_InternalMethod_GetExceptionMessage::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (!InExceptPart(this)) NoltException("Can only be used in an except block", Pos);
  TResVar result = TResVar::New(Compiler->getTempVar(ResultType, 1));
  Compiler->InitializeVar(result, offset, &Pos);
  PushAddressOf(this, result, offset);
  Compiler->Emitter->EmitGetExceptionMessage(offset, &Pos);
  result.setConstant(true);
  return result;
}

// --- The call stack as text.

TNoltTree_InternalMethod_DumpCallStack::TNoltTree_InternalMethod_DumpCallStack(TNoltCompilerBase* compiler,
                                                                               const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  ResultType = compiler->getBaseType(ntAnsiString);
}

TResVar TNoltTree_InternalMethod_DumpCallStack::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (Arguments.Count() > 1) NoltException("Too many parameters found", Pos);
  TNoltType* int32Type = Compiler->getBaseType(ntInt32);
  TResVar start = TResVar::New(Compiler->getConstant(0, ntInt32));
  if (Arguments.Count() == 1 && !isEmpty(Arguments[0])) {
    TResVar value;
    bool ok = Arguments[0]->CompileToTemporary(offset, value, 0);
    ENoltBaseType bt = ok && value.HasType() ? value.VarType->BaseType : ntUnknown;
    if (bt < ntUInt8 || bt > ntInt64) {
      value.Spill(1);
      NoltExceptionFmt("%s expected", {"Integer"}, Pos);
    }
    start = TResVar::New(Compiler->getTempVar(int32Type, 1));
    TResVar none;
    int32Type->Eval(op_Assign, none, start, value, 0, offset, &Pos);
    value.Spill(1);
  }
  TResVar none;
  int32Type->Eval(op_Assign, none, Compiler->getTempStackVar(int32Type), start, 0, offset, &Pos);
  start.Spill(1);
  TResVar result = TResVar::New(Compiler->getTempVar(ResultType, 1));
  Compiler->InitializeVar(result, offset, &Pos);
  PushAddressOf(this, result, offset);
  Compiler->Emitter->EmitDumpCallStack(offset, &Pos);
  result.setConstant(true);
  return result;
}

namespace {
template <class T>
TNoltInternalMethodFactory MakeWith(ENoltOpcode opcode) {
  return [opcode](TNoltCompilerBase* c, const TDocPos* p) { return new T(c, p, opcode); };
}
}  // namespace

void RegisterQueryBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_IsScriptMethod>("IsScriptMethod");
  registry.Add<TNoltTree_InternalMethod_GetExceptionMessage>("GetExceptionMessage");
  registry.Add("GetExceptionLocation", MakeWith<TNoltTree_InternalMethod_PointerQuery>(ocGetExceptionLocation));
  registry.Add("GetExceptionLocationStr", MakeWith<TNoltTree_InternalMethod_LocationStr>(ocGetExceptionLocation));
  registry.Add("GetCallerAddress", MakeWith<TNoltTree_InternalMethod_PointerQuery>(ocGetCallerAddress));
  registry.Add<TNoltTree_InternalMethod_GetCallerName>("GetCallerName");
  registry.Add("GetCallerLocation", MakeWith<TNoltTree_InternalMethod_PointerQuery>(ocGetCallerLocation));
  registry.Add("GetCallerLocationStr", MakeWith<TNoltTree_InternalMethod_LocationStr>(ocGetCallerLocation));
  registry.Add<TNoltTree_InternalMethod_GetScriptMethodName>("GetScriptMethodName");
  registry.Add<TNoltTree_InternalMethod_DumpCallStack>("DumpCallStack");
}
