#include "engine/compiler/nltree_loop.h"

#include <memory>

#include "engine/compiler/nltree_builtin_ordinal.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/compiler/nltree_builtin_flow.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_set.h"

// --- while.

void TNoltTree_While::AddBreakJump(bool jumpSafe, int32_t& offset, PDocPos pos) {
  AddFlowJump(Compiler->Emitter, BreakStatements, jumpSafe, offset, pos);
}

void TNoltTree_While::AddContinueJump(bool jumpSafe, int32_t& offset, PDocPos pos) {
  AddFlowJump(Compiler->Emitter, ContinueStatements, jumpSafe, offset, pos);
}

void TNoltTree_While::CompileLoopBack(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TResVar cond;
  CompileCondition(offset, cond);
  if (!cond.HasType()) NoltException("Invalid condition", Condition ? Condition->Pos : Pos);
  const int64_t back = static_cast<int64_t>(StartBodyOffset) - CodePosition(e, offset);
  if (ConditionInverted) e->EmitJumpZero(back, offset, &Pos, cond);
  else e->EmitJumpNonZero(back, offset, &Pos, cond);
  cond.Spill(1);
}

TResVar TNoltTree_While::CompileBody(int32_t& offset) {
  TResVar result = TNoltTree_If::CompileBody(offset);
  ContinueCount = static_cast<int32_t>(ContinueStatements.size());
  PatchFlowJumps(Compiler->Emitter, ContinueStatements, CodePosition(Compiler->Emitter, offset));
  CompileLoopBack(offset);
  return result;
}

TResVar TNoltTree_While::Compile(int32_t& offset) {
  ContinueCount = 0;
  BreakStatements.clear();
  ContinueStatements.clear();
  TResVar result = TNoltTree_If::Compile(offset);
  if (static_cast<int32_t>(ContinueStatements.size()) > ContinueCount)
    NoltException("Statement not allowed here", ContinueStatements[ContinueCount].DocPos);
  PatchFlowJumps(Compiler->Emitter, BreakStatements, CodePosition(Compiler->Emitter, offset));
  return result;
}

// --- repeat.

void TNoltTree_Repeat::AddBreakJump(bool jumpSafe, int32_t& offset, PDocPos pos) {
  AddFlowJump(Compiler->Emitter, BreakStatements, jumpSafe, offset, pos);
}

void TNoltTree_Repeat::AddContinueJump(bool jumpSafe, int32_t& offset, PDocPos pos) {
  AddFlowJump(Compiler->Emitter, ContinueStatements, jumpSafe, offset, pos);
}

TResVar TNoltTree_Repeat::CompileBody(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TResVar result = TNoltTree_If::CompileBody(offset);
  PatchFlowJumps(e, ContinueStatements, CodePosition(e, offset));
  TResVar cond;
  CompileCondition(offset, cond);
  if (!cond.HasType()) NoltException("Invalid condition", Condition ? Condition->Pos : Pos);
  const int64_t back = static_cast<int64_t>(StartBodyOffset) - CodePosition(e, offset);
  if (ConditionInverted) e->EmitJumpNonZero(back, offset, &Pos, cond);
  else e->EmitJumpZero(back, offset, &Pos, cond);
  cond.Spill(1);
  return result;
}

TResVar TNoltTree_Repeat::Compile(int32_t& offset) {
  StartBodyOffset = 0;
  BreakStatements.clear();
  ContinueStatements.clear();
  TResVar result = CompileBody(offset);
  PatchFlowJumps(Compiler->Emitter, BreakStatements, CodePosition(Compiler->Emitter, offset));
  return result;
}

// --- for.

TNoltTree_For::~TNoltTree_For() {
  FreeChild(Counter);
  FreeChild(Limit);
  FreeChild(Step);
}

void TNoltTree_For::DeleteChild(TNoltTree_Base* node) {
  if (node == Counter) Counter = nullptr;
  if (node == Limit) Limit = nullptr;
  if (node == Step) Step = nullptr;
  TNoltTree_While::DeleteChild(node);
}

TResVar TNoltTree_For::CompileBody(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  StartBodyOffset = CodePosition(e, offset);
  if (LoopType == ltIn) CompileElementAssignment(offset);
  TResVar result;
  if (Body) Body->CompileToTemporary(offset, result, 0);
  ContinueCount = static_cast<int32_t>(ContinueStatements.size());
  PatchFlowJumps(e, ContinueStatements, CodePosition(e, offset));

  // The counter is tested before the step: at the limit the loop leaves and
  // takes its last step on the way out, so a normal end leaves the first
  // value past the limit, and a limit at the end of the counter's type ends
  // the loop too (the step out wraps to the other end of the type).
  auto last = std::make_unique<TNoltTree_Operator>(LoopType == ltDownTo ? op_cmp_GreaterThan : op_cmp_LessThan, this);
  last->setLeft(new TNoltTree_ResVar(FCounterVar, this));
  last->setRight(new TNoltTree_ResVar(FLimitVar, this));
  TResVar more = last->Compile(offset);
  int32_t leave = EmitCondJumpPlaceholder(e, false, offset, &Pos, more);
  // Spilling empties the record; the rewrite still needs the test's place.
  TResVar test = more;
  more.Spill(1);

  TResVar step;
  if (Step) step = Step->Compile(offset);
  CompileOrdinalStep(this, FCounterVar, Step ? &step : nullptr, LoopType != ltDownTo, offset);
  step.Spill(1);
  // A single step from below the limit stays within it: only a step of its
  // own needs the loop's condition again.
  int32_t done = -1;
  if (Step) {
    CompileLoopBack(offset);
    // A step past the limit ends here with the counter where the step put it.
    done = EmitJumpPlaceholder(e, offset, &Pos);
  } else {
    e->EmitJump(TCodeOffset{static_cast<int64_t>(StartBodyOffset) - CodePosition(e, offset)}, offset, &Pos);
  }

  PatchCondJump(e, false, leave, CodePosition(e, offset), &Pos, test);
  if (Step) step = Step->Compile(offset);
  {
    // The step out may pass the end of the type on purpose.
    const uint32_t options = CompilerOptions;
    CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
    CompileOrdinalStep(this, FCounterVar, Step ? &step : nullptr, LoopType != ltDownTo, offset);
    CompilerOptions = options;
  }
  step.Spill(1);
  if (done >= 0) PatchJump(e, done, CodePosition(e, offset), &Pos);
  return result;
}

TResVar TNoltTree_For::CopyToTemporary(TResVar value, int32_t& offset) {
  TResVar copy = TResVar::New(Compiler->getTempVar(value.VarType, 1));
  TNoltTree_Operator assign(op_Assign, this);
  assign.setLeft(new TNoltTree_ResVar(copy, this));
  assign.setRight(new TNoltTree_ResVar(value, this));
  assign.Compile(offset);
  value.Spill(1);
  return copy;
}

void TNoltTree_For::CompileElementAssignment(int32_t& offset) {
  TResVar counter;
  Counter->CompileToTemporary(offset, counter, 0);
  auto element = std::make_unique<TNoltTree_Operator>(op_Index, this);
  // The index runs from Low to High: the access needs no range check.
  element->CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
  element->setLeft(new TNoltTree_ResVar(Container, this));
  element->setRight(new TNoltTree_ResVar(FCounterVar, this));
  TNoltTree_Operator assign(op_Assign, this);
  assign.setLeft(new TNoltTree_ResVar(counter, this));
  assign.setRight(element.release());
  assign.Compile(offset);
  if (SetVar.Location == vlNone) return;
  // A value of the member type that is not in the set skips the body.
  TNoltTree_If skip(Limit);
  skip.Parent = this;  // so that the Continue finds this loop
  auto* member = new TNoltTree_Operator(op_IN, Limit);
  member->setLeft(new TNoltTree_ResVar(counter, this));
  member->setRight(new TNoltTree_ResVar(SetVar, this));
  skip.setCondition(member);
  skip.setElse(new TNoltTree_InternalMethod_Continue(Compiler, &Limit->Pos));
  skip.Compile(offset);
  skip.Parent = nullptr;
}

// Index := Low(Container) (or High) in a new temporary, which stays
// reserved. The built-ins know the bounds of strings and of every array.
template <class TBound>
TResVar TNoltTree_For::ContainerBound(int32_t& offset) {
  TBound bound(Compiler, &Pos);
  bound.Parent = this;
  bound.addArgument(new TNoltTree_ResVar(Container, this));
  // A bound known without running (Low of any container) is its constant.
  TResVar value = bound.isConstant() ? TResVar::New(bound.Evaluate()) : bound.Compile(offset);
  TResVar var = TResVar::New(Compiler->getTempVar(ntInt64, 1));
  TNoltTree_Operator assign(op_Assign, this);
  assign.setLeft(new TNoltTree_ResVar(var, this));
  assign.setRight(new TNoltTree_ResVar(value, this));
  assign.Compile(offset);
  value.Spill(1);
  return var;
}

TResVar TNoltTree_For::CompileIn(int32_t& offset) {
  TResVar result;
  Container = TResVar{};
  SetVar = TResVar{};
  auto invalid = [&] { NoltException("Invalid evaluation", Limit ? Limit->Pos : Pos); };
  if (Limit == nullptr || !Limit->CompileToTemporary(offset, Container, 0) || !Container.HasType()) invalid();
  // An ordinal type or a set runs over the constant array of all values of
  // its type, in ascending order.
  if (ForInKind == fikOrdinalType) {
    TNoltType* named = Container.VarType;
    if (auto* typeType = NoltCast<TNoltType_Type>(named)) named = typeType->TType;
    auto* range = NoltCast<TNoltType_SubRange>(named);
    if (range == nullptr) invalid();
    Container = TResVar::New(range->ValueArray());
  } else if (ForInKind == fikSet) {
    auto* set = NoltCast<TNoltType_Set>(Container.VarType);
    if (set == nullptr || set->Range == nullptr) invalid();
    SetVar = Container;
    Container = TResVar::New(set->Range->ValueArray());
  }
  const ENoltBaseType containerKind = Container.VarType->BaseType;
  if (!NoltCast<TNoltType_DynArray>(Container.VarType) && containerKind != ntAnsiString &&
      containerKind != ntWideString && containerKind != ntUnicodeString && containerKind != ntShortString)
    invalid();
  FCounterVar = TResVar{};
  FLimitVar = TResVar{};
  try {
    FCounterVar = ContainerBound<TNoltTree_InternalMethod_Low>(offset);
    FLimitVar = ContainerBound<TNoltTree_InternalMethod_High>(offset);
    auto cond = new TNoltTree_Operator(op_cmp_LessThanOrEqual, this);
    cond->setLeft(new TNoltTree_ResVar(FCounterVar, this));
    cond->setRight(new TNoltTree_ResVar(FLimitVar, this));
    setCondition(cond);
    result = TNoltTree_While::Compile(offset);
  } catch (...) {
    setCondition(nullptr);
    FCounterVar.Spill(1);
    FLimitVar.Spill(1);
    Container.Spill(1);
    SetVar.Spill(1);
    throw;
  }
  setCondition(nullptr);
  FCounterVar.Spill(1);
  FLimitVar.Spill(1);
  Container.Spill(1);
  SetVar.Spill(1);
  return result;
}

TResVar TNoltTree_For::Compile(int32_t& offset) {
  if (LoopType == ltIn) return CompileIn(offset);
  TResVar result;
  if (Counter == nullptr) NoltException("Variable cannot be used for iteration", Pos);
  FCounterVar = Counter->Compile(offset).IncLock(1);
  FLimitVar = TResVar{};
  try {
    if (Limit == nullptr || !Limit->CompileToTemporary(offset, FLimitVar, 0) || !FLimitVar.HasType() ||
        !FLimitVar.VarType->IsOrdinal(true))
      NoltException("Invalid evaluation", Limit ? Limit->Pos : Pos);
    // The limit is read once: a variable the body may change is copied.
    if (FLimitVar.Var() != nullptr && !FLimitVar.isConstant()) FLimitVar = CopyToTemporary(FLimitVar, offset);
    // A plain value counts in a hidden variable of its own.
    if (FCounterVar.HasType() && !FCounterVar.Writeable()) FCounterVar = CopyToTemporary(FCounterVar, offset);
    if (!FCounterVar.HasType() || !FCounterVar.Writeable() || !FCounterVar.VarType->IsOrdinal(true))
      NoltException("Variable cannot be used for iteration", Counter->Pos);
    auto cond = new TNoltTree_Operator(LoopType == ltDownTo ? op_cmp_GreaterThanOrEqual : op_cmp_LessThanOrEqual, this);
    cond->setLeft(new TNoltTree_ResVar(FCounterVar, this));
    cond->setRight(new TNoltTree_ResVar(FLimitVar, this));
    setCondition(cond);
    result = TNoltTree_While::Compile(offset);
  } catch (...) {
    setCondition(nullptr);
    FCounterVar.Spill(1);
    FLimitVar.Spill(1);
    throw;
  }
  setCondition(nullptr);
  FCounterVar.Spill(1);
  FLimitVar.Spill(1);
  return result;
}
