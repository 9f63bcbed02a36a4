#include "engine/compiler/nltree_builtin_flow.h"

#include "engine/compiler/nltree_flow.h"
#include "engine/compiler/nltree_jumps.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/compiler/nltree_try.h"

namespace {

// The levels-th enclosing node with capability T, and whether a try
// statement lies on the way (the jump must then run finally blocks). A jump
// out of a finally block is refused: the exception that block may be
// finishing would stay pending and be raised statements later.
template <class T>
T* NthTarget(TNoltTree_Base* from, int32_t levels, bool& throughTry) {
  throughTry = false;
  int32_t found = 0;
  for (TNoltTree_Base *at = from->Parent, *child = from; at != nullptr; child = at, at = at->Parent) {
    if (auto* target = NoltCast<T>(at); target && ++found == levels) return target;
    if (auto* tryNode = TreeAs<TNoltTree_Try>(at)) {
      if (child == tryNode->FinallyBody) NoltException("Cannot break out of this statement", from->Pos);
      throughTry = true;
    }
  }
  return nullptr;
}

// The end of the program as a safe-jump target: every try frame is left,
// its finally block run, and the program ends.
constexpr TCodePos EndJump{~uint64_t{0}};

}  // namespace

TResVar TNoltTree_InternalMethod_Break::Compile(int32_t& offset) {
  int32_t count = Arguments.Count();
  if (count > 1) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  int32_t levels = 1;
  TNoltTree_ExprBase* arg = count == 1 ? Arguments[0] : nullptr;
  if (arg && !isEmpty(arg)) {
    TNoltGlobalVar* value = arg->Evaluate();
    if (value == nullptr || !value->isConstant()) NoltException("Constant expression expected", arg->Pos);
    int64_t n = value->VarType->ValueToInt(value->Ptr);
    if (n < 1 || n > INT32_MAX) NoltException("Out of type range", arg->Pos);
    levels = static_cast<int32_t>(n);
  }
  if (!JumpOut(levels, offset)) {
    if (arg && !isEmpty(arg)) NoltException("Out of type range", arg->Pos);
    NoltException(NoTargetMessage(), Pos);
  }
  return TResVar{};
}

bool TNoltTree_InternalMethod_Break::JumpOut(int32_t levels, int32_t& offset) {
  bool safe;
  IBreakTarget* target = NthTarget<IBreakTarget>(this, levels, safe);
  if (target) target->AddBreakJump(safe, offset, &Pos);
  return target != nullptr;
}

bool TNoltTree_InternalMethod_Continue::JumpOut(int32_t levels, int32_t& offset) {
  bool safe;
  IContinueTarget* target = NthTarget<IContinueTarget>(this, levels, safe);
  if (target) target->AddContinueJump(safe, offset, &Pos);
  return target != nullptr;
}

TResVar TNoltTree_InternalMethod_FallThrough::Compile(int32_t& offset) {
  bool safe;
  TNoltTree_CaseBranch* branch = NthTarget<TNoltTree_CaseBranch>(this, 1, safe);
  if (branch == nullptr) NoltException("Cannot use fallthrough in this context", Pos);
  TNoltCodeEmitter* e = Compiler->Emitter;
  bool tracking = e->StackTracking;
  e->StackTracking = false;
  int32_t at = safe ? e->EmitJumpSafeRelative(TCodeOffset{0}, offset, &Pos) : e->EmitJump(TCodeOffset{0}, offset, &Pos);
  e->StackTracking = tracking;
  branch->addFallThroughStatement(safe, at, &Pos);
  return TResVar{};
}

TResVar TNoltTree_InternalMethod_Exit::Compile(int32_t& offset) {
  int32_t count = Arguments.Count();
  if (count == 1 && isEmpty(Arguments[0])) NoltExceptionFmt("No default value for parameter %d found", {1}, Pos);
  if (count > 1) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  if (count == 1) {
    TNoltTree_ExprBase* value = Arguments[0];
    auto* result = NoltCast<TNoltParameterVar>(Compiler->getDeclaration("Result"));
    if (result == nullptr) NoltExceptionFmt("Wrong number of parameters found, expected %d", {0}, value->Pos);
    result->Used = 1;
    TNoltTree_Operator assign(op_Assign, value);
    assign.setLeft(new TNoltTree_ResVar(TResVar::New(result), value));
    assign.setRight(TreeAs<TNoltTree_ExprBase>(value->setExpectedType(result->VarType)));
    assign.Compile(offset);
  }
  bool throughTry;
  if (IExitTarget* target = NthTarget<IExitTarget>(this, 1, throughTry)) target->AddExitJump(true, offset, &Pos);
  else Compiler->Emitter->EmitJumpSafe(EndJump, offset, &Pos);
  return TResVar{};
}

TResVar TNoltTree_InternalMethod_Halt::Compile(int32_t& offset) {
  if (Arguments.Count() > 0) NoltException("Too many parameters found", Pos);
  Compiler->Emitter->EmitJumpSafe(EndJump, offset, &Pos);
  return TResVar{};
}

void RegisterFlowBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_Exit>("Exit");
  registry.Add<TNoltTree_InternalMethod_Halt>("Halt");
  registry.Add<TNoltTree_InternalMethod_FallThrough>("FallThrough");
  registry.Add<TNoltTree_InternalMethod_Break>("Break");
  registry.Add<TNoltTree_InternalMethod_Continue>("Continue");
}
