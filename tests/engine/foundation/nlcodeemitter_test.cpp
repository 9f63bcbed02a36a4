/*
 * Checks the bytes the emitter writes and the state it keeps beside them: code length, capacity,
 * stack depth and registered code positions. Instructions are emitted through an offset that the
 * emitter reads and advances: -1 appends, an offset inside the code rewrites in place. Expected
 * layouts are built by hand and compared byte by byte. The other tests follow the stack depth over
 * a sequence of instructions, and the moving of registered positions when code is deleted.
 */
#include "engine/foundation/nlcodeemitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Only its address is used, as an operand; the code is never run.
void SomeRoutine(void*, void*, void*) {}

// The bytes of one instruction as expected: opcode, the position address
// (checked separately), then the operand fields. Skip marks bytes whose value
// is not the emitter's business.
struct TExpected {
  // Bytes and Skip are kept at the same length, one flag for each byte.
  std::vector<uint8_t> Bytes;
  std::vector<bool> Skip;
  // The header takes 12 bytes: a 4-byte opcode and the 8-byte address of the position.
  TExpected(uint32_t op) { Add(&op, 4).Unknown(8); }
  TExpected& Add(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    Bytes.insert(Bytes.end(), b, b + n);
    // resize sets the flag only for the new bytes; earlier ones keep theirs.
    Skip.resize(Bytes.size(), false);
    return *this;
  }
  TExpected& Unknown(size_t n) {
    Bytes.resize(Bytes.size() + n);
    Skip.resize(Bytes.size(), true);
    return *this;
  }
  TExpected& U64(uint64_t v) { return Add(&v, 8); }
  TExpected& I64(int64_t v) { return Add(&v, 8); }
  TExpected& Ptr(const void* v) { return Add(&v, 8); }
  // The finally value is 32 bits wide but takes an 8-byte field, whose upper half is not checked.
  TExpected& Finally(int32_t v) { return Add(&v, 4).Unknown(4); }
};

void ExpectInstruction(const TNoltCodeEmitterBase& e, int32_t at, const TExpected& want,
                       const TDocPos& pos, const char* what) {
  SCOPED_TRACE(what);
  const uint8_t* code = e.CodeAddress() + at;
  for (size_t i = 0; i < want.Bytes.size(); ++i)
    if (!want.Skip[i] && want.Bytes[i] != code[i])
      ADD_FAILURE() << "byte " << i << ": " << int(code[i]) << " != " << int(want.Bytes[i]);
  PDocPos written;
  // The address lies at offset 4 of the instruction, so it may be unaligned and is copied out
  // instead of read through a pointer.
  std::memcpy(&written, code + 4, 8);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, pos);
}

TEST(NlCodeEmitter, ExactLayoutsForEveryOperandKind) {
  TNoltCodeEmitterBase e;
  TDocPos pos{3, 7, "a.tavik"};
  int a = 0, b = 0;
  struct TRow {
    const char* What;
    int32_t At;
    uint32_t Length;
    TExpected Want;
  };
  std::vector<TRow> rows;
  // Records the row only; the instruction was already emitted while the arguments were evaluated,
  // so the calls below stand in code order.
  auto emit = [&](const char* what, ENoltOpcode op, int32_t at, TExpected want) {
    rows.push_back({what, at, NoltOpcodeLength(op), std::move(want)});
  };
  // -1 appends the first instruction. Each call then leaves the offset at the end of the code,
  // where the next one goes.
  int32_t offset = -1;
  emit("PopStackToVar", ocPopStackToVar, e.EmitPopStackToVar(8, 16, offset, &pos),
       TExpected(15).I64(8).I64(16));
  emit("JumpSafe", ocJumpSafe, e.EmitJumpSafe(TCodePos{0x1234}, offset, &pos),
       TExpected(19).U64(0x1234));
  emit("Jump", ocJump, e.EmitJump(TCodeOffset{-40}, offset, &pos), TExpected(50).I64(-40));
  emit("PushTry", ocPushTry, e.EmitPushTry(TCodeOffset{96}, -2, offset, &pos),
       TExpected(21).I64(96).Finally(-2));
  emit("InvokeScriptPtrVar", ocInvokeScriptPtrVar, e.EmitInvokeScriptPtrVar(24, 8, 16, offset, &pos),
       TExpected(29).I64(24).I64(8).I64(16));
  emit("InvokeFuncPtr_Stack", ocInvokeFuncPtr_Stack,
       e.EmitInvokeFuncPtr_Stack(&a, 16, 8, offset, &pos), TExpected(44).Ptr(&a).I64(16).I64(8));
  emit("JumpIfFalse_PtrVar8", ocJumpIfFalse_PtrVar8,
       e.EmitJumpIfFalse_PtrVar8(TCodeOffset{64}, 32, 4, offset, &pos),
       TExpected(90).I64(64).I64(32).I64(4));
  emit("Eval_Var_Ptr_Stack", ocEval_Var_Ptr_Stack,
       e.EmitEval_Var_Ptr_Stack(SomeRoutine, 40, &b, 8, -8, offset, &pos),
       TExpected(118).Ptr(reinterpret_cast<const void*>(&SomeRoutine)).I64(40).Ptr(&b).I64(8).I64(-8));
  emit("Eval_Ptr_PStack_Stack", ocEval_Ptr_PStack_Stack,
       e.EmitEval_Ptr_PStack_Stack(SomeRoutine, &a, 16, 4, -16, offset, &pos),
       TExpected(113).Ptr(reinterpret_cast<const void*>(&SomeRoutine)).Ptr(&a).I64(16).I64(4).I64(-16));
  emit("PopTry", ocPopTry, e.EmitPopTry(offset, &pos), TExpected(22));

  // Each instruction has to start where the one before ended: PopStackToVar takes 12 + 2 * 8 = 28
  // bytes, so JumpSafe starts at 28 and, with one operand, Jump at 48.
  int32_t expectAt = 0;
  for (const TRow& r : rows) {
    EXPECT_EQ(r.At, expectAt) << r.What;
    EXPECT_EQ(r.Want.Bytes.size(), r.Length) << r.What;
    ExpectInstruction(e, r.At, r.Want, pos, r.What);
    expectAt += r.Length;
  }
  EXPECT_EQ(e.CodeLength(), expectAt);
  EXPECT_EQ(offset, expectAt);
}

// The position field is never null, even without a position: it holds the address of a copy equal
// to EmptyDocPos, so a reader can follow it without a check.
TEST(NlCodeEmitter, InstructionWithoutPositionPointsToEmptyCopy) {
  TNoltCodeEmitterBase e;
  int32_t at = e.EmitOp(ocHalt, nullptr);
  EXPECT_EQ(e.CodeLength(), 12);
  PDocPos written;
  std::memcpy(&written, e.CodeAddress() + at + 4, 8);
  ASSERT_NE(written, nullptr);
  EXPECT_NE(written, &EmptyDocPos);
  EXPECT_EQ(*written, EmptyDocPos);
}

TEST(NlCodeEmitter, GrowthDoublesWhenLengthReachesCapacity) {
  TNoltCodeEmitterBase e;
  EXPECT_EQ(e.CodeLength(), 0);
  EXPECT_EQ(e.Capacity(), 32768);
  // The buffer grows as soon as it is full, not when a byte no longer fits: 32767 bytes leave the
  // capacity alone, and byte 32768 doubles it.
  for (int i = 0; i < 32767; ++i) e.Reserve(1);
  EXPECT_EQ(e.Capacity(), 32768);
  e.Reserve(1);
  EXPECT_EQ(e.Capacity(), 65536);
  e.Reset();
  EXPECT_EQ(e.CodeLength(), 0);
  // Reset empties the code but keeps the larger buffer.
  EXPECT_EQ(e.Capacity(), 65536);
}

TEST(NlCodeEmitter, RewriteInPlaceAndAppendPastTheEnd) {
  TNoltCodeEmitterBase e;
  int32_t offset = -1;
  int32_t first = e.EmitJump(TCodeOffset{0}, offset, nullptr);
  e.EmitPopTry(offset, nullptr);
  int32_t length = e.CodeLength();

  // An offset inside the code rewrites the jump in place: it advances by 12 + 8 = 20 while the
  // code length stays the same.
  int32_t again = first;
  EXPECT_EQ(e.EmitJump(TCodeOffset{32}, again, nullptr), first);
  EXPECT_EQ(again, first + 20);
  EXPECT_EQ(e.CodeLength(), length);
  EXPECT_EQ(NoltReadOperand<int64_t>(e.CodeAddress() + first, 0), 32);

  // A 4-byte opcode at length - 2 would cross the end: it is appended whole.
  int32_t nearEnd = e.CodeLength() - 2;
  // The code is 32 bytes long, so the opcode at 30 would end at 34. It goes to 32 instead, and the
  // offset follows to 36.
  EXPECT_EQ(e.PutOpcode(ocHalt, nearEnd), length);
  EXPECT_EQ(nearEnd, length + 4);
  EXPECT_EQ(e.CodeLength(), length + 4);
}

TEST(NlCodeEmitter, DepthTracking) {
  TNoltCodeEmitterBase e;
  int32_t offset = -1;
  e.IncStack(4);
  // The depth never falls below zero: 4 - 10 gives 0, while the maximum stays 4.
  e.IncStack(-10);
  EXPECT_EQ(e.StackDepth(), 0);
  EXPECT_EQ(e.MaxStackDepth(), 4);

  struct TStep {
    const char* What;
    // The lambdas run one by one in the loop below, not when the array is built. Each depth
    // therefore builds on the step before, and the steps can't be reordered without changing the
    // numbers.
    std::function<void()> Emit;
    int32_t Depth;
  } steps[] = {
      {"GrowStack +32", [&] { e.EmitGrowStack(32, offset, nullptr); }, 32},
      {"GetScriptMethodName +248", [&] { e.EmitGetScriptMethodName(offset, nullptr); }, 280},
      {"PopStackToVar -8", [&] { e.EmitPopStackToVar(8, 0, offset, nullptr); }, 272},
      {"JumpIfTrue_Stack4 -4", [&] { e.EmitJumpIfTrue_Stack4(TCodeOffset{0}, offset, nullptr); }, 268},
      {"JumpIfTrue_PStack1 -8", [&] { e.EmitJumpIfTrue_PStack1(TCodeOffset{0}, offset, nullptr); }, 260},
      {"JumpIfTrue_Var8 none", [&] { e.EmitJumpIfTrue_Var8(TCodeOffset{0}, 0, offset, nullptr); }, 260},
      {"InvokeFuncPtr_Stack -16+8", [&] { e.EmitInvokeFuncPtr_Stack(nullptr, 16, 8, offset, nullptr); }, 252},
      {"Eval_Stack_Stack_Stack +Inc", [&] { e.EmitEval_Stack_Stack_Stack(SomeRoutine, 8, 4, -8, offset, nullptr); }, 244},
      {"Eval_Var_PStack_PStack none", [&] { e.EmitEval_Var_PStack_PStack(SomeRoutine, 0, offset, nullptr); }, 244},
      {"InvokeProcPtr -300 floors at 0", [&] { e.EmitInvokeProcPtr(nullptr, 300, offset, nullptr); }, 0},
      {"EnsureStack 64", [&] { e.EmitEnsureStack(64, offset, nullptr); }, 64},
  };
  for (TStep& s : steps) {
    s.Emit();
    EXPECT_EQ(e.StackDepth(), s.Depth) << s.What;
  }
  // The peak was reached in the second step, 32 + 248; later pops don't lower it.
  EXPECT_EQ(e.MaxStackDepth(), 280);

  // Rewriting a field that counts depth counts it again.
  int32_t grow = -1;
  e.SetStack(0, 0);
  int32_t at = e.EmitInvokeFuncPtr_Stack(nullptr, 0, 8, grow, nullptr);
  // The second call rewrites the same instruction, yet its 8 result bytes are added again, giving
  // 16. Code that rewrites such an instruction has to allow for this.
  e.EmitInvokeFuncPtr_Stack(nullptr, 0, 8, at, nullptr);
  EXPECT_EQ(e.StackDepth(), 16);

  EXPECT_EQ(e.SetStack(100, 120), 16);
  // EnsureStack sets the depth to its operand even when that is lower, here from 100 to 64; the
  // maximum of 120 stays.
  e.EmitEnsureStack(64, offset, nullptr);
  EXPECT_EQ(e.StackDepth(), 64);
  EXPECT_EQ(e.MaxStackDepth(), 120);

  // With tracking off, instructions are still emitted but leave both depths alone.
  e.StackTracking = false;
  e.EmitGrowStack(1000, offset, nullptr);
  EXPECT_EQ(e.StackDepth(), 64);
  EXPECT_EQ(e.MaxStackDepth(), 120);
}

TEST(NlCodeEmitter, DeleteMovesRegisteredPositionsOnly) {
  TNoltCodeEmitterBase e;
  for (int i = 0; i < 40; ++i) {
    int32_t o = -1;
    // Each byte holds its own offset, so after a deletion its value tells where it came from.
    e.PutUInt8(static_cast<uint8_t>(i), o);
  }
  TCodePos p20{20}, p10{10}, p5{5}, p12{12};
  EXPECT_EQ(e.AddCodePointer(&p20, "twenty"), 0);
  e.AddCodePointer(&p10, "ten");
  e.AddCodePointer(&p5, "five");
  e.AddCodePointer(&p12, "twelve");
  EXPECT_EQ(e.AddCodePointer(nullptr, "none"), -1);

  // An empty range, a negative start and a range past the end (38 + 4 is more than 40) are ignored
  // and move nothing.
  for (auto [start, len] : {std::pair{10, 0}, {-1, 4}, {38, 4}}) {
    e.Delete(start, len);
    EXPECT_EQ(e.CodeLength(), 40) << start << "," << len;
  }
  EXPECT_EQ(p20.Value, 20u);

  int32_t kept = 30, before = 3;
  // Bytes 10 to 13 go. Positions after 10 drop by 4, as 20 to 16 and the caller's own offset from
  // 30 to 26; those at or before 10 stay.
  e.Delete(10, 4, kept);
  e.Delete(0, 0, before);
  EXPECT_EQ(e.CodeLength(), 36);
  EXPECT_EQ(e.CodeAddress()[10], 14);
  EXPECT_EQ(p20.Value, 16u);
  EXPECT_EQ(p10.Value, 10u);
  EXPECT_EQ(p5.Value, 5u);
  EXPECT_EQ(p12.Value, 8u);
  EXPECT_EQ(kept, 26);
  EXPECT_EQ(before, 3);
  // Names are looked up by the registered variable's current value, so "twenty" is now found at
  // 16.
  EXPECT_EQ(e.GetCodePointerName(TCodePos{16}), "twenty");
}

TEST(NlCodeEmitter, CodePointerNamesAndReset) {
  TNoltCodeEmitterBase e;
  TCodePos first{64}, second{64};
  e.AddCodePointer(&first, "First");
  e.AddCodePointer(&second, "Second");
  // When two names share a position, the one registered first is given.
  EXPECT_EQ(e.GetCodePointerName(TCodePos{64}), "First");
  EXPECT_EQ(e.GetCodePointerName(TCodePos{65}), "");

  int32_t offset = -1;
  e.EmitGrowStack(16, offset, nullptr);
  // Reset also forgets the registered names and both stack depths.
  e.Reset();
  EXPECT_EQ(e.CodeLength(), 0);
  EXPECT_EQ(e.StackDepth(), 0);
  EXPECT_EQ(e.MaxStackDepth(), 0);
  EXPECT_EQ(e.GetCodePointerName(TCodePos{64}), "");
  // Negative offsets become 0; an offset past the end, 7 in empty code, is left as it is.
  EXPECT_EQ(e.ClampOffset(-5), 0);
  EXPECT_EQ(e.ClampOffset(7), 7);
}

}  // namespace
