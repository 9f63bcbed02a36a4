#include "engine/compiler/nltree_builtin_labels.h"

#include "engine/compiler/nltree_builtin_queries.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

void RequireOneArgument(TNoltTree_Invoke* node) {
  if (node->Arguments.Count() != 1 || TNoltTree_Base::isEmpty(node->Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, node->Pos);
}

}  // namespace

bool IsLabelVariable(TNoltDeclaration* decl) {
  auto* var = NoltCast<TNoltVar>(decl);
  return var != nullptr && NoltCast<TNoltType_Label>(var->VarType) != nullptr;
}

TNoltTree_InternalMethod_Label::TNoltTree_InternalMethod_Label(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
}

TResVar TNoltTree_InternalMethod_Label::Compile(int32_t& offset) {
  RequireOneArgument(this);
  TNoltTree_ExprBase* arg = Arguments[0];
  TResVar var = arg->Compile(offset);
  TNoltCodeEmitter* e = Compiler->Emitter;
  if (offset < 0) offset = e->CodeLength();
  if (!var.HasType() || var.VarType->BaseType != ntPointer || NoltCast<TNoltType_Pointer>(var.VarType) == nullptr) {
    var.Spill(1);
    NoltException("Invalid label", arg->Pos);
  }
  if (NoltCast<TNoltType_Label>(var.VarType) != nullptr) {
    // Placed once: the variable's storage becomes a code position that
    // moves with the code.
    TNoltGlobalVar* label = var.Location == vlGlobalVar ? var.GlobalVar : nullptr;
    if (label == nullptr || label->isConstant() || !label->IsZero()) NoltException("Invalid label", arg->Pos);
    auto* position = static_cast<TCodePos*>(label->Ptr);
    position->Value = static_cast<uint64_t>(offset);
    e->AddCodePointer(position, "");
    label->setConstant(true);
    return TResVar{};
  }
  TNoltGlobalVar* here = Compiler->getLabel(offset);
  TNoltTree_Operator assign(op_Assign, this);
  assign.setLeft(new TNoltTree_ResVar(var, arg));
  TResVar position = TResVar::New(here);
  position.VarType = var.VarType;
  assign.setRight(new TNoltTree_ResVar(position, this));
  assign.Compile(offset);
  // The variable receives the position just after its own assignment.
  static_cast<TCodePos*>(here->Ptr)->Value = static_cast<uint64_t>(offset < 0 ? e->CodeLength() : offset);
  return TResVar{};
}

TNoltTree_InternalMethod_Goto::TNoltTree_InternalMethod_Goto(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
}

TResVar TNoltTree_InternalMethod_Goto::Compile(int32_t& offset) {
  RequireOneArgument(this);
  TNoltTree_ExprBase* arg = Arguments[0];
  TResVar target = arg->Compile(offset);
  // A native routine's address is no offset into the script's code.
  ENoltBaseType bt = target.HasType() ? target.VarType->BaseType : ntUnknown;
  if (bt != ntPointer && bt != ntScriptMethod) {
    target.Spill(1);
    NoltException("Invalid label", arg->Pos);
  }
  TNoltType* constPointer = Compiler->getGlobalType("ConstPointer");
  if (constPointer == nullptr) constPointer = Compiler->getBaseType(ntPointer);
  TResVar source = target;
  source.VarType = constPointer;
  TResVar none;
  constPointer->Eval(op_Assign, none, Compiler->getTempStackVar(constPointer), source, 0, offset, &Pos);
  target.Spill(1);
  Compiler->Emitter->EmitJumpFromStack(offset, &Pos);
  return TResVar{};
}

TNoltTree_InternalMethod_Raise::TNoltTree_InternalMethod_Raise(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
}

TResVar TNoltTree_InternalMethod_Raise::Compile(int32_t& offset) {
  int32_t count = Arguments.Count();
  if (count == 0) {
    if (!InExceptPart(this)) NoltException("Can only be used in an except block", Pos);
    Compiler->Emitter->EmitReraise(offset, &Pos);
    return TResVar{};
  }
  if (count > 2) NoltException("Too many parameters found", Pos);
  TNoltTree_Invoke call("RaiseException", Compiler, &Pos);
  TNoltStackChild hung(call, this);
  // raise at L: the message of the exception being handled, raised again
  // at L.
  if (count == 1 && !isEmpty(Arguments[0]) && Arguments[0]->GetResultType() != nullptr &&
      Arguments[0]->GetResultType()->BaseType == ntPointer)
    call.addArgument(new TNoltTree_InternalMethod_GetExceptionMessage(Compiler, &Pos));
  std::vector<TNoltTree_ExprBase*> moved = Arguments.ExportToArray();
  Arguments.Clear();
  for (TNoltTree_ExprBase* arg : moved) call.addArgument(arg);
  return call.Compile(offset);
}

void RegisterLabelBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_Label>("label");
  registry.Add<TNoltTree_InternalMethod_Goto>("goto");
  registry.Add<TNoltTree_InternalMethod_Raise>("raise");
}
