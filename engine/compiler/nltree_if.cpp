/*
 * Compiles a condition, a jump over the body and an optional else part. The jumps are first
 * emitted with distance 0 and overwritten in place once the code they skip has been placed.
 * CompileCondition turns the condition into a value a jump can test and sets or clears
 * ConditionInverted, which Compile reads right afterwards to choose the direction of the jump.
 */
#include "engine/compiler/nltree_if.h"

#include <memory>

#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"

namespace {

// Where the next instruction goes.
int32_t Here(TNoltCodeEmitter* e, int32_t offset) { return offset < 0 ? e->CodeLength() : offset; }

// A conditional-jump placeholder takes its condition off the value stack;
// that is counted once, when the jump is rewritten.
int32_t EmitConditional(TNoltCodeEmitter* e, bool onTrue, int64_t jump, int32_t& offset, PDocPos pos,
                        const TResVar& cond, bool tracking) {
  bool saved = e->StackTracking;
  e->StackTracking = tracking;
  int32_t at = onTrue ? e->EmitJumpNonZero(jump, offset, pos, cond) : e->EmitJumpZero(jump, offset, pos, cond);
  e->StackTracking = saved;
  return at;
}

// The distance counts from the start of the jump: a jump at 40 with target 75 gets 35. The local
// offset makes the emitter write at that place and leaves the caller's position alone.
void Rewrite(TNoltCodeEmitter* e, bool onTrue, int32_t at, int32_t target, PDocPos pos, const TResVar& cond) {
  int32_t offset = at;
  EmitConditional(e, onTrue, target - at, offset, pos, cond, true);
}

}  // namespace

TNoltTree_If::~TNoltTree_If() {
  FreeChild(Condition);
  FreeChild(Body);
  FreeChild(ElseBody);
}

void TNoltTree_If::DeleteChild(TNoltTree_Base* node) {
  if (node == Condition) Condition = nullptr;
  if (node == Body) Body = nullptr;
  if (node == ElseBody) ElseBody = nullptr;
}

namespace {

bool IsBoolean(TNoltTree_ExprBase* node) {
  TNoltType* type = node != nullptr ? node->GetResultType() : nullptr;
  return type != nullptr && IsBooleanBaseType(type->BaseType);
}

// The operand of a logical not (of a boolean, which cannot be overloaded),
// else nil.
TNoltTree_ExprBase* NegatedBoolean(TNoltTree_ExprBase* node) {
  auto* op = NoltCast<TNoltTree_Operator>(node);
  if (op == nullptr || op->Op != op_NOT || op->Right != nullptr || !IsBoolean(op)) return nullptr;
  TNoltTree_ExprBase* operand = op->getLeft();
  return IsBoolean(operand) ? operand : nullptr;
}

}  // namespace

void TNoltTree_If::CompileCondition(int32_t& offset, TResVar& cond) {
  // Testing X the other way round costs nothing; computing `not X` first
  // costs an instruction.
  ConditionInverted = false;
  TNoltTree_ExprBase* tested = Condition;
  // Each not flips the flag: `not X` leaves X with the flag set, `not not X` leaves X with it
  // clear.
  while (TNoltTree_ExprBase* operand = NegatedBoolean(tested)) {
    tested = operand;
    ConditionInverted = !ConditionInverted;
  }
  if (tested != Condition) {
    cond = tested->Compile(offset);
    return;
  }
  cond = Condition ? Condition->Compile(offset) : TResVar{};
  if (!cond.HasType()) return;
  ENoltBaseType bt = cond.VarType->BaseType;
  if (IsBooleanBaseType(bt)) return;
  bool testable = (bt >= ntUInt8 && bt <= ntLargeEnum && bt != ntSmallSet) || bt == ntPointer || bt == ntRecord ||
                  bt == ntDynArray || bt == ntScriptMethod || bt == ntImportedMethod;
  // An empty cond reports a type that cannot be tested; Compile raises the error for it.
  if (!testable || bt == ntSmallSet || bt == ntLargeSet) {
    cond = TResVar{};
    return;
  }
  // Anything else is true when it differs from its zero value.
  TNoltGlobalVar* zero;
  if ((bt >= ntUInt8 && bt <= ntInt64) || bt == ntPointer) zero = Compiler->getConstant(0);
  else if (bt == ntVariant) zero = Compiler->getConstant("0", ntLongBool);
  else zero = cond.VarType->NewGlobalVar();
  std::unique_ptr<TNoltTree_Operator> test(new TNoltTree_Operator(op_cmp_NotEqual, this));
  // Wraps the value already compiled, so the condition's code is not emitted a second time.
  test->setLeft(new TNoltTree_ResVar(cond, this));
  test->setRight(new TNoltTree_GlobalVar(zero, this));
  cond = test->Compile(offset);
}

TResVar TNoltTree_If::CompileBody(int32_t& offset) {
  // Zero stands for not yet recorded; Compile resets it on every run.
  if (StartBodyOffset < 1) StartBodyOffset = Here(Compiler->Emitter, offset);
  TResVar result;
  if (Body != nullptr) Body->CompileToTemporary(offset, result, 0);
  return result;
}

TResVar TNoltTree_If::Compile(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TResVar result;
  StartBodyOffset = 0;
  TResVar cond;
  CompileCondition(offset, cond);
  if (!cond.HasType()) NoltException("Invalid condition", Condition ? Condition->Pos : Pos);
  TDocPos pos = Pos;
  // The jump over the body goes when the condition is false.
  const bool overOnTrue = ConditionInverted;
  int32_t p = EmitConditional(e, overOnTrue, 0, offset, &pos, cond, false);
  int32_t elseJump = -1;
  if (Body != nullptr || ElseBody == nullptr) {
    result = CompileBody(offset);
    // Emitted before the rewrite below, so that a false condition lands behind this jump, at the
    // else part, and not on it.
    if (ElseBody != nullptr) elseJump = e->EmitJump(TCodeOffset{0}, offset, &pos);
    Rewrite(e, overOnTrue, p, Here(e, offset), &pos, cond);
  }
  if (ElseBody != nullptr) {
    result.DecLock();
    ElseBody->CompileToTemporary(offset, result, 0);
    if (Body == nullptr) {
      // With an else part alone the test turns round: the placeholder becomes a jump over the else
      // part when the condition holds. This relies on both conditional jumps taking the same room.
      Rewrite(e, !overOnTrue, p, Here(e, offset), &pos, cond);
    } else {
      // A copy, since the emitter takes its position by reference while the distance still counts
      // from elseJump.
      int32_t at = elseJump;
      e->EmitJump(TCodeOffset{Here(e, offset) - elseJump}, at, &pos);
    }
  }
  cond.DecLock();
  return result;
}
