#include "engine/foundation/nlcoderunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/foundation/nleval.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"

namespace {

// Hand assembly: every instruction is appended through the emitter's header
// writer and 8-byte operand fields; lines give instructions a position.
struct TAsm {
  TNoltCodeEmitterBase E;

  int32_t Op(ENoltOpcode Code, std::initializer_list<int64_t> Fields = {}, uint32_t Line = 0) {
    TDocPos Pos;
    if (Line) Pos = TDocPos{Line, 1, "t.tavik"};
    int32_t Offset = -1;
    const int32_t At = E.EmitOp(Code, Offset, &Pos);
    for (int64_t F : Fields) E.PutInt64(F, Offset);
    return At;
  }
  // ocPushTry with its 32-bit finally field.
  int32_t Try(int64_t Jump, int32_t FinallyRel) { return Op(ocPushTry, {Jump, static_cast<uint32_t>(FinallyRel)}); }
  int32_t Here() const { return E.CodeLength(); }
  void Patch(int32_t At, uint32_t Field, int64_t V) {
    std::memcpy(E.CodeAddress() + At + NoltOperandOffset(Field), &V, 8);
  }
  // Relative jump distance from the instruction at From to To.
  static int64_t Rel(int32_t From, int32_t To) { return To - From; }
};

int64_t Ptr(const void* P) { return reinterpret_cast<int64_t>(P); }
TNoltOperatorRoutine Routine(EOperator Op, ENoltBaseType L, ENoltBaseType R) { return OperatorRoutineLookup(Op, L, R); }
int64_t RoutineField(EOperator Op, ENoltBaseType L, ENoltBaseType R) {
  return reinterpret_cast<int64_t>(Routine(Op, L, R));
}


// ---- Basics ------------------------------------------------------------------

TEST(CodeRunner, HaltEndsAtOnceInStoppedState) {
  TAsm A;
  A.Op(ocHalt);
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StateStopped);
}

TEST(CodeRunner, CountingLoop) {
  // for i := 0 to 999 do sum += i, on globals
  static int64_t I, Sum, Limit, One;
  I = 0, Sum = 0, Limit = 1000, One = 1;
  int32_t Flag = 0;
  TAsm A;
  const int32_t Loop = A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Plus, ntInt64, ntInt64), Ptr(&Sum), Ptr(&Sum), Ptr(&I)});
  A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Plus, ntInt64, ntInt64), Ptr(&I), Ptr(&I), Ptr(&One)});
  A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_cmp_LessThan, ntInt64, ntInt64), Ptr(&Flag), Ptr(&I), Ptr(&Limit)});
  const int32_t Jump = A.Op(ocJumpIfTrue_Ptr4, {0, Ptr(&Flag)});
  A.Patch(Jump, 0, TAsm::Rel(Jump, Loop));
  A.Op(ocHalt);
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(Sum, 499500);
  EXPECT_EQ(I, 1000);
}

// ---- Operator instructions in every placement ---------------------------------

// Dest := Left - Right on Int64 (not commutative, so swapped operands show)
// with each operand in its place. The frame comes from the initial variable
// data; stack operands are pushed from frame variables above a sentinel that
// must survive the instruction's stack adjustment.
TEST(CodeRunner, EveryOperatorPlacement) {
  enum { Ptr_ = 0, Var_ = 1, Stack_ = 2, PtrVar_ = 3, PStack_ = 4 };
  for (int D = 0; D < 4; ++D)
    for (int L = 0; L < 5; ++L)
      for (int R = 0; R < 5; ++R) {
        SCOPED_TRACE(NoltOpcodeInfo[91 + 25 * D + 5 * L + R].Name);
        static int64_t GLeft, GRight, GDest;
        GLeft = 50, GRight = 8, GDest = 0;
        // Frame: 0 left value, 8 right value, 16 dest, 24 pointer to GLeft base,
        // 32 pointer to GRight base, 40 pointer to GDest base, 48 sentinel,
        // 56 sentinel out, 64 left copy for the stack, 72 right copy, 80 result out,
        // 88 left pointer for PStack, 96 right pointer for PStack.
        TByteArray Frame(104, 0);
        auto Put = [&](int Off, int64_t V) { std::memcpy(Frame.data() + Off, &V, 8); };
        Put(0, 50), Put(8, 8), Put(24, Ptr(&GLeft) - 4), Put(32, Ptr(&GRight) - 4), Put(40, Ptr(&GDest) - 4);
        Put(48, 0x1234), Put(64, 50), Put(72, 8), Put(88, Ptr(&GLeft)), Put(96, Ptr(&GRight));

        TAsm A;
        std::vector<int64_t> F{RoutineField(op_Minus, ntInt64, ntInt64)};
        A.Op(ocEnsureStack, {64});
        A.Op(ocPushVarToStack, {8, 48});  // sentinel
        int Pushed = 0;
        auto PushOperand = [&](int Place, int ValueVar, int PointerVar) {
          if (Place == Stack_) A.Op(ocPushVarToStack, {8, ValueVar}), Pushed += 8;
          if (Place == PStack_) A.Op(ocPushVarToStack, {8, PointerVar}), Pushed += 8;
        };
        PushOperand(L, 64, 88);
        const int LeftStackAt = Pushed;
        PushOperand(R, 72, 96);
        auto Fields = [&](int Place, int64_t Global, int Var, int PtrVar, int StackOff) {
          switch (Place) {
            case Ptr_: F.push_back(Global); break;
            case Var_: F.push_back(Var); break;
            case Stack_: F.push_back(StackOff); break;
            case PtrVar_: F.push_back(PtrVar), F.push_back(4); break;
            default: break;
          }
        };
        if (D != Stack_) Fields(D, Ptr(&GDest), 16, 40, 0);
        Fields(L, Ptr(&GLeft), 0, 24, Pushed - LeftStackAt + 8);
        if (L == PStack_ && R == Stack_) F.push_back(Pushed - LeftStackAt + 8);
        Fields(R, Ptr(&GRight), 8, 32, 8);
        const bool HasInc = D == Stack_ || L == Stack_ || R == Stack_;
        if (HasInc) F.push_back((D == Stack_ ? 8 : 0) - Pushed);
        int32_t Offset = -1;
        TDocPos NoPos;
        A.E.EmitOp(ENoltOpcode(91 + 25 * D + 5 * L + R), Offset, &NoPos);
        for (int64_t V : F) A.E.PutInt64(V, Offset);
        if (D == Stack_) A.Op(ocPopStackToVar, {8, 16});
        A.Op(ocPopStackToVar, {8, 56});
        // Frame results out to globals through the assignment routine.
        static int64_t OutDest, OutSentinel;
        OutDest = OutSentinel = 0;
        const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
        A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&OutDest), 16, 0});
        A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&OutSentinel), 56, 0});
        A.Op(ocHalt);

        TNoltCodeRunner Runner(&A.E);
        Runner.Run(0, Frame);
        EXPECT_EQ(D == Ptr_ || D == PtrVar_ ? GDest : OutDest, 42);
        EXPECT_EQ(OutSentinel, 0x1234);
      }
}

}  // namespace
