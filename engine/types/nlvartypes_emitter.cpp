#include "engine/types/nlvartypes_emitter.h"

#include <bit>

#include "engine/foundation/nlmessages.h"

namespace {

// The operand values of one instruction in field order, as raw 8-byte words;
// each is written through the writer of its field's kind so that the depth
// bookkeeping of StackInc and ParamSize fields applies.
struct TOperandWords {
  uint64_t Words[NoltMaxOperands] = {};
  uint32_t Count = 0;

  void Add(uint64_t word) { Words[Count++] = word; }
  void AddInt(int64_t value) { Add(static_cast<uint64_t>(value)); }
  void AddPointer(const void* p) { Add(reinterpret_cast<uintptr_t>(p)); }
};

[[noreturn]] void InvalidEvaluationError() { NoltException("Invalid evaluation"); }

int64_t TypeSize(const TResVar& res) { return res.VarType ? res.VarType->Size() : 0; }

// Whether a global's address lies in memory it allocated itself.
bool OwnsItsMemory(const TNoltGlobalVar* var) {
  if (var == nullptr || var->AllocPtr == nullptr) return false;
  const auto* start = static_cast<const uint8_t*>(var->AllocPtr);
  const auto* at = static_cast<const uint8_t*>(var->Ptr);
  return at >= start && at < start + var->Size() + 16;
}

// The operands a placement contributes to calls, jumps and the destination
// of an operator: nothing for the value stack. An operator's operands in
// memory the program allocated are told to the emitter (owned).
void AddPlacementOperands(TOperandWords& words, const TResVar& res, ENoltPlacement placement,
                          TNoltCodeEmitterBase* owned = nullptr) {
  switch (placement) {
    case plMem:
      words.AddPointer(res.GlobalVar ? res.GlobalVar->Ptr : nullptr);
      if (owned && OwnsItsMemory(res.GlobalVar)) owned->AddOwnedData(res.GlobalVar->Ptr);
      break;
    case plVar: words.AddInt(int64_t{res.StackVar->Offset()} + res.Offset); break;
    case plPVar:
      words.AddInt(res.StackVar->Offset());
      words.AddInt(res.Offset);
      break;
    default: break;
  }
}

}  // namespace

ENoltPlacement PlacementOf(const TResVar& res) {
  switch (res.Location) {
    case vlEvalStack: return res.ByPointer ? plPStk : plStk;
    case vlGlobalVar:
      if (res.ByPointer) NoltRaiseImpossible();
      return plMem;
    case vlStackVar: return res.ByPointer ? plPVar : plVar;
    default: return plNone;
  }
}

namespace {

// Writes the instruction whole: rewriting at an offset only when all of it
// fits inside the code written so far, appending otherwise.
int32_t WriteInstruction(TNoltCodeEmitterBase& emitter, ENoltOpcode op, const TOperandWords& words,
                         int32_t depth, int32_t& offset, PDocPos pos) {
  const TNoltOpcodeInfo& info = NoltOpcodeInfo[op];
  if (info.OperandCount != words.Count) NoltRaiseImpossible();
  if (offset >= 0 && offset + static_cast<int64_t>(info.Length()) > emitter.CodeLength()) offset = -1;
  int32_t at = emitter.EmitOp(op, offset, pos);
  for (uint32_t i = 0; i < words.Count; ++i) {
    uint64_t w = words.Words[i];
    switch (info.Operands[i]) {
      case okCodePos: emitter.PutCodePos(TCodePos{w}, offset); break;
      case okCodeOffset: emitter.PutCodeOffset(TCodeOffset{static_cast<int64_t>(w)}, offset); break;
      case okStackOffset: emitter.PutStackOffset(static_cast<int64_t>(w), offset); break;
      case okVarStackOffset: emitter.PutVarStackOffset(static_cast<int64_t>(w), offset); break;
      case okPointerOffset: emitter.PutPointerOffset(static_cast<int64_t>(w), offset); break;
      case okStackInc: emitter.PutStackInc(static_cast<int64_t>(w), offset); break;
      case okParamSize: emitter.PutParamSize(static_cast<int64_t>(w), offset); break;
      case okPointer: emitter.PutPointer(reinterpret_cast<const void*>(static_cast<uintptr_t>(w)), offset); break;
      case okEvalProc:
        emitter.PutEvalProc(reinterpret_cast<TNoltOperatorRoutine>(static_cast<uintptr_t>(w)), offset);
        break;
      case okFinallyOffset: emitter.PutInt64(static_cast<int64_t>(w), offset); break;
    }
  }
  emitter.IncStack(depth);
  return at;
}

}  // namespace

int32_t TNoltCodeEmitter::EmitConditionalJump(bool onTrue, int64_t jump, int32_t& offset, PDocPos pos,
                                              const TResVar& cond) {
  ENoltPlacement placement = PlacementOf(cond);
  int64_t size = TypeSize(cond);
  int32_t sizeIndex = std::has_single_bit(static_cast<uint64_t>(size)) && size <= 8
                          ? std::countr_zero(static_cast<uint64_t>(size))
                          : -1;
  if (placement == plNone || sizeIndex < 0) InvalidEvaluationError();
  // The jump families count places Stack 0, Var 1, Ptr 2, PStack 3, PtrVar 4.
  static constexpr int32_t JumpPlace[] = {/*Mem*/ 2, /*Var*/ 1, /*Stk*/ 0, /*PVar*/ 4, /*PStk*/ 3};
  ENoltOpcode first = onTrue ? ocJumpIfTrue_Stack1 : ocJumpIfFalse_Stack1;
  auto op = static_cast<ENoltOpcode>(first + 4 * JumpPlace[placement] + sizeIndex);
  TOperandWords words;
  words.AddInt(jump);
  AddPlacementOperands(words, cond, placement);
  int32_t depth = placement == plStk ? -static_cast<int32_t>(size) : placement == plPStk ? -8 : 0;
  return WriteInstruction(*this, op, words, depth, offset, pos);
}

int32_t TNoltCodeEmitter::EmitJumpNonZero(int64_t jump, int32_t& offset, PDocPos pos, const TResVar& cond) {
  return EmitConditionalJump(true, jump, offset, pos, cond);
}
int32_t TNoltCodeEmitter::EmitJumpNonZero(int64_t jump, PDocPos pos, const TResVar& cond) {
  int32_t offset = -1;
  return EmitJumpNonZero(jump, offset, pos, cond);
}
int32_t TNoltCodeEmitter::EmitJumpZero(int64_t jump, int32_t& offset, PDocPos pos, const TResVar& cond) {
  return EmitConditionalJump(false, jump, offset, pos, cond);
}
int32_t TNoltCodeEmitter::EmitJumpZero(int64_t jump, PDocPos pos, const TResVar& cond) {
  int32_t offset = -1;
  return EmitJumpZero(jump, offset, pos, cond);
}

int32_t TNoltCodeEmitter::EmitEval(TNoltOperatorRoutine proc, int32_t& offset, PDocPos pos, const TResVar& dest,
                                   const TResVar& left, const TResVar& right) {
  ENoltPlacement d = PlacementOf(dest);
  ENoltPlacement l = PlacementOf(left);
  ENoltPlacement r = PlacementOf(right);
  if (d == plNone || d == plPStk || l == plNone) InvalidEvaluationError();

  // An untyped left operand takes the destination's size.
  const int64_t destSize = TypeSize(dest);
  const int64_t leftSize = left.HasType() ? TypeSize(left) : destSize;
  const int64_t rightSize = TypeSize(right);
  // A writeable value-stack operand stays where it is: the routine changes it
  // in place, so it removes nothing.
  const int64_t leftBytes = l == plStk && left.StackWriteable ? 0 : l == plPStk ? 8 : leftSize;
  const int64_t rightBytes = !right.HasType() || (r == plStk && right.StackWriteable) ? 0
                             : r == plPStk                                          ? 8
                                                                                    : rightSize;
  const int64_t rightOccupies = r == plStk ? rightSize : r == plPStk ? 8 : 0;

  TOperandWords words;
  words.AddPointer(reinterpret_cast<const void*>(proc));
  AddPlacementOperands(words, dest, d, this);
  if (l == plStk) words.AddInt(leftSize + rightOccupies);
  else if (l == plPStk && r == plStk) words.AddInt(8 + rightSize);
  else AddPlacementOperands(words, left, l, this);
  if (r == plNone) words.AddPointer(nullptr);
  else if (r == plStk) words.AddInt(rightSize);
  else AddPlacementOperands(words, right, r, this);
  if (d == plStk || l == plStk || r == plStk) {
    int64_t inc = 0;
    if (l == plStk || l == plPStk) inc -= leftBytes;
    if (r == plStk || r == plPStk) inc -= rightBytes;
    if (d == plStk) inc += destSize;
    words.AddInt(inc);
  }
  const int32_t rIndex = r == plNone ? plMem : r;
  auto op = static_cast<ENoltOpcode>(ocEval_Ptr_Ptr_Ptr + 25 * d + 5 * l + rIndex);
  return WriteInstruction(*this, op, words, 0, offset, pos);
}

int32_t TNoltCodeEmitter::EmitEval(TNoltOperatorRoutine proc, PDocPos pos, const TResVar& dest,
                                   const TResVar& left, const TResVar& right) {
  int32_t offset = -1;
  return EmitEval(proc, offset, pos, dest, left, right);
}

namespace {

// The call families by the routine's placement: Var, PVar (PtrVar), Mem (Ptr).
ENoltOpcode CallOpcode(ENoltPlacement routine, ENoltOpcode var, ENoltOpcode pvar, ENoltOpcode mem) {
  switch (routine) {
    case plVar: return var;
    case plPVar: return pvar;
    case plMem: return mem;
    default: InvalidEvaluationError();
  }
}

}  // namespace

int32_t TNoltCodeEmitter::EmitCallScriptMethod(uint16_t paramSize, int32_t& offset, PDocPos pos,
                                               const TResVar& routine) {
  ENoltPlacement p = PlacementOf(routine);
  ENoltOpcode op = CallOpcode(p, ocInvokeScriptVar, ocInvokeScriptPtrVar, ocInvokeScriptPtr);
  TOperandWords words;
  AddPlacementOperands(words, routine, p);
  words.AddInt(paramSize);
  return WriteInstruction(*this, op, words, 0, offset, pos);
}

int32_t TNoltCodeEmitter::EmitCallNativeProc(uint16_t paramSize, int32_t& offset, PDocPos pos,
                                             const TResVar& routine) {
  ENoltPlacement p = PlacementOf(routine);
  ENoltOpcode op = CallOpcode(p, ocInvokeProcVar, ocInvokeProcPtrVar, ocInvokeProcPtr);
  TOperandWords words;
  AddPlacementOperands(words, routine, p);
  words.AddInt(paramSize);
  return WriteInstruction(*this, op, words, 0, offset, pos);
}

int32_t TNoltCodeEmitter::EmitCallNativeFunc(uint16_t paramSize, int32_t& offset, PDocPos pos,
                                             const TResVar& routine, const TResVar& result) {
  ENoltPlacement p = PlacementOf(routine);
  ENoltPlacement res = PlacementOf(result);
  // Result members in family order: Stack, (PStack, never produced), Var, PtrVar, Ptr.
  int32_t member;
  switch (res) {
    case plStk: member = 0; break;
    case plVar: member = 2; break;
    case plPVar: member = 3; break;
    case plMem: member = 4; break;
    default: InvalidEvaluationError();
  }
  ENoltOpcode first = CallOpcode(p, ocInvokeFuncVar_Stack, ocInvokeFuncPtrVar_Stack, ocInvokeFuncPtr_Stack);
  auto op = static_cast<ENoltOpcode>(first + member);
  TOperandWords words;
  AddPlacementOperands(words, routine, p);
  AddPlacementOperands(words, result, res);
  words.AddInt(paramSize);
  if (res == plStk) words.AddInt(TypeSize(result));
  return WriteInstruction(*this, op, words, 0, offset, pos);
}
