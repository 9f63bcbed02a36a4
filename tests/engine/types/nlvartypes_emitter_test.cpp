/*
 * Emits single instructions and reads their opcode and operand fields back from the code buffer;
 * nothing is run. The place of an operand (global, frame variable, stack value or pointer) and its
 * width decide the opcode, and the emitter tracks the stack depth as operands are consumed and
 * results pushed. Combinations without an opcode must raise.
 */
#include "engine/types/nlvartypes_emitter.h"

#include <gtest/gtest.h>

#include "engine/types/nlvartypes_compiler.h"

namespace {

// Gives access to the emitted bytes and makes operands for the tests. C is declared before E
// because E is bound to the emitter that C owns.
class EmitterTest : public ::testing::Test {
protected:
  TNoltCompilerBase C;
  TNoltCodeEmitter& E = *C.Emitter;
  TNoltStackVarList Frame{nullptr, dpIgnore, false};

  TNoltType* T(ENoltBaseType bt) { return C.getBaseType(bt); }
  // An instruction begins with its opcode as a 32-bit number.
  ENoltOpcode OpAt(int32_t at) { return static_cast<ENoltOpcode>(*reinterpret_cast<uint32_t*>(E.CodeAddress() + at)); }
  template <class V>
  V Operand(int32_t at, uint32_t index) {
    return NoltReadOperand<V>(E.CodeAddress() + at, index);
  }
  // Describes a value taken to be on the stack already; tests that check depths call SetStack
  // first to match.
  TResVar Stack(ENoltBaseType bt, bool byPointer = false, bool writeable = false) {
    TResVar r = C.getTempStackVar(bt);
    r.ByPointer = byPointer;
    r.StackWriteable = writeable;
    return r;
  }
};

// Just its address is needed, as an operand of the eval instructions.
void TestTrivial(void*, void*, void*) {}

TEST_F(EmitterTest, ConditionalJumpsByPlaceAndWidth) {
  // Three 8-byte variables push cond to frame offset 24; with r.Offset 2 the operand reads 26.
  TNoltStackVar pad(T(ntUInt64), &Frame, "p1"), pad2(T(ntUInt64), &Frame, "p2"), pad3(T(ntUInt64), &Frame, "p3");
  TNoltStackVar cond(T(ntInt16), &Frame, "c");
  TResVar r = TResVar::New(&cond);
  r.Offset = 2;
  int32_t at = E.EmitJumpNonZero(40, nullptr, r);
  EXPECT_EQ(OpAt(at), ocJumpIfTrue_Var2);
  EXPECT_EQ(Operand<int64_t>(at, 0), 40);
  EXPECT_EQ(Operand<int64_t>(at, 1), 26);

  TNoltGlobalVar g(T(ntInt64), true, true, "g");
  at = E.EmitJumpZero(-8, nullptr, TResVar::New(&g));
  EXPECT_EQ(OpAt(at), ocJumpIfFalse_Ptr8);
  EXPECT_EQ(Operand<const void*>(at, 1), g.Ptr);

  E.SetStack(8, 8);
  // The jump consumes its 4-byte condition, so the depth goes from 8 to 4.
  at = E.EmitJumpZero(0, nullptr, Stack(ntInt32));
  EXPECT_EQ(OpAt(at), ocJumpIfFalse_Stack4);
  EXPECT_EQ(E.StackDepth(), 4);

  // A width of 3 has no conditional jump, since these exist for 1, 2, 4 and 8 bytes.
  struct TThree : TNoltType {
    using TNoltType::TNoltType;
    int64_t Size() override { return 3; }
  } three(ntRecord, &C);
  TResVar bad = TResVar::New(&g);
  bad.VarType = &three;
  EXPECT_THROW(E.EmitJumpZero(0, nullptr, bad), nlException);
  EXPECT_THROW(E.EmitJumpZero(0, nullptr, NullResVar), nlException);
}

TEST_F(EmitterTest, EvalPlacementsAndStackDistances) {
  TNoltStackVar dest(T(ntInt64), &Frame, "d");
  // Dest a frame variable, both operands 8-byte values on the stack.
  E.SetStack(16, 16);
  int32_t at = E.EmitEval(&TestTrivial, nullptr, TResVar::New(&dest), Stack(ntInt64), Stack(ntInt64));
  EXPECT_EQ(OpAt(at), ocEval_Var_Stack_Stack);
  // Distances are measured from the top: left was pushed first and lies 16 deep, right 8. Both are
  // then popped, hence -16.
  EXPECT_EQ(Operand<int64_t>(at, 2), 16);  // left
  EXPECT_EQ(Operand<int64_t>(at, 3), 8);   // right
  EXPECT_EQ(Operand<int64_t>(at, 4), -16);
  EXPECT_EQ(E.StackDepth(), 0);

  // Dest on the stack (4 bytes), left a global, right a 2-byte stack value.
  TNoltGlobalVar g(T(ntInt32), true, true, "g");
  E.SetStack(2, 2);
  at = E.EmitEval(&TestTrivial, nullptr, Stack(ntInt32), TResVar::New(&g), Stack(ntInt16));
  EXPECT_EQ(OpAt(at), ocEval_Stack_Ptr_Stack);
  EXPECT_EQ(Operand<int64_t>(at, 2), 2);
  // Two bytes are popped and four pushed: 4 - 2 = 2, taking the depth from 2 to 4.
  EXPECT_EQ(Operand<int64_t>(at, 3), 2);
  EXPECT_EQ(E.StackDepth(), 4);

  // No right operand: written as a nil pointer.
  at = E.EmitEval(&TestTrivial, nullptr, TResVar::New(&dest), TResVar::New(&g), NullResVar);
  EXPECT_EQ(OpAt(at), ocEval_Var_Ptr_Ptr);
  EXPECT_EQ(Operand<const void*>(at, 3), nullptr);

  // Left on the stack beside a pointer on the stack.
  for (bool writeable : {false, true}) {
    at = E.EmitEval(&TestTrivial, nullptr, TResVar::New(&dest), Stack(ntInt32, false, writeable),
                    Stack(ntInt64, true));
    EXPECT_EQ(OpAt(at), ocEval_Var_Stack_PStack);
    // The 8-byte pointer lies above the 4-byte left value. A pointer on the stack has no distance
    // field of its own here, so field 3 is already the stack adjustment.
    EXPECT_EQ(Operand<int64_t>(at, 2), 4 + 8);
    // A writeable left value stays on the stack and just the pointer is popped (-8); otherwise
    // both go (-12).
    EXPECT_EQ(Operand<int64_t>(at, 3), writeable ? -8 : -12);
  }

  EXPECT_THROW(E.EmitEval(&TestTrivial, nullptr, Stack(ntInt32, true), TResVar::New(&g), NullResVar), nlException);
  // Unlike the right operand, the left one may not be missing.
  EXPECT_THROW(E.EmitEval(&TestTrivial, nullptr, TResVar::New(&dest), NullResVar, NullResVar), nlException);
  TResVar byPointerGlobal = TResVar::New(&g);
  byPointerGlobal.ByPointer = true;
  EXPECT_THROW(E.EmitEval(&TestTrivial, nullptr, TResVar::New(&dest), byPointerGlobal, NullResVar), nlException);
}

TEST_F(EmitterTest, CallsPickTheMemberOfRoutineAndResult) {
  TNoltGlobalVar routine(T(ntPointer), true, true, "r");
  int32_t offset = -1;
  int32_t at = E.EmitCallNativeFunc(16, offset, nullptr, TResVar::New(&routine), Stack(ntInt64));
  EXPECT_EQ(OpAt(at), ocInvokeFuncPtr_Stack);
  EXPECT_EQ(Operand<int64_t>(at, 1), 16);
  EXPECT_EQ(Operand<int64_t>(at, 2), 8);

  TNoltStackVar local(T(ntPointer), &Frame, "m");
  // An offset of -1 appends. It is set again before the next call because the emitter may move it,
  // as the last test shows for jumps.
  offset = -1;
  at = E.EmitCallScriptMethod(8, offset, nullptr, TResVar::New(&local));
  EXPECT_EQ(OpAt(at), ocInvokeScriptVar);
  TNoltParameterVar byRef(ppVar, T(ntPointer), &Frame, "p");
  offset = -1;
  at = E.EmitCallNativeProc(0, offset, nullptr, TResVar::New(&byRef));
  // A ppVar parameter holds the address of the routine variable, so the form with an extra
  // indirection is chosen; p follows the 8-byte m in the frame, hence offset 8.
  EXPECT_EQ(OpAt(at), ocInvokeProcPtrVar);
  EXPECT_EQ(Operand<int64_t>(at, 0), 8);
  offset = -1;
  // There is no call form for a routine pointer on the stack, nor for a result written through
  // one.
  EXPECT_THROW(E.EmitCallScriptMethod(0, offset, nullptr, Stack(ntPointer)), nlException);
  EXPECT_THROW(E.EmitCallNativeFunc(0, offset, nullptr, TResVar::New(&routine), Stack(ntPointer, true)),
               nlException);
}

TEST_F(EmitterTest, OffsetRewritesAPlaceholderOfTheSameLength) {
  TNoltGlobalVar g(T(ntInt32), true, true, "g");
  int32_t first = E.EmitJumpZero(0, nullptr, TResVar::New(&g));
  int32_t length = E.CodeLength();
  int32_t offset = first;
  // Fills in a jump whose target wasn't known at first. Opcode and length must stay the same, or
  // the rewrite would run into the code behind it; offset ends just past the instruction.
  E.EmitJumpZero(99, offset, nullptr, TResVar::New(&g));
  EXPECT_EQ(E.CodeLength(), length);
  EXPECT_EQ(offset, length);
  EXPECT_EQ(Operand<int64_t>(first, 0), 99);
}

}  // namespace
