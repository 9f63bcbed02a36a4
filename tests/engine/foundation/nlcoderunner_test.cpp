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

  int32_t Op(ENoltOpcode Code, const std::vector<int64_t>& Fields = {}, uint32_t Line = 0) {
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

// ---- Conditional jumps ---------------------------------------------------------

// Each jump tests a value whose bytes beyond its width are set, so a read of
// the wrong width shows; Stack and PStack forms pop exactly their bytes.
TEST(CodeRunner, EveryConditionalJump) {
  enum { Stack_ = 0, Var_ = 1, Ptr_ = 2, PStack_ = 3, PtrVar_ = 4 };
  for (int S = 0; S < 2; ++S)
    for (int P = 0; P < 5; ++P)
      for (int W = 0; W < 4; ++W)
        for (bool NonZero : {false, true}) {
          const uint32_t Op = 51 + 20 * S + 4 * P + W;
          SCOPED_TRACE(std::string(NoltOpcodeInfo[Op].Name) + (NonZero ? " nonzero" : " zero"));
          const int Width = 1 << W;
          // The highest bit of the width for a nonzero value, else only the
          // bytes above the width.
          const uint64_t Value = NonZero ? 1ull << (8 * Width - 1) : (Width == 8 ? 0 : ~0ull << (8 * Width));
          static uint64_t GValue;
          static int64_t Taken, Sentinel;
          GValue = Value, Taken = 0, Sentinel = 0;
          TByteArray Frame(48, 0);
          auto Put = [&](int Off, int64_t V) { std::memcpy(Frame.data() + Off, &V, 8); };
          Put(0, static_cast<int64_t>(Value)), Put(8, Ptr(&GValue) - 4), Put(16, static_cast<int64_t>(Value));
          Put(24, Ptr(&GValue)), Put(32, 0x77);

          TAsm A;
          A.Op(ocEnsureStack, {64});
          A.Op(ocPushVarToStack, {8, 32});
          if (P == Stack_) A.Op(ocPushVarToStack, {Width, 16});
          if (P == PStack_) A.Op(ocPushVarToStack, {8, 24});
          const std::vector<int64_t> Fields[] = {{0}, {0, 0}, {0, Ptr(&GValue)}, {0}, {0, 8, 4}};
          const int32_t Jump = A.Op(ENoltOpcode(Op), Fields[P]);
          static int64_t One = 1, Two = 2;
          const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
          A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&Taken), Ptr(&Two), 0});
          const int32_t Skip = A.Op(ocJump, {0});
          const int32_t Target = A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&Taken), Ptr(&One), 0});
          const int32_t End = A.Op(ocPopStackToVar, {8, 40});
          A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&Sentinel), 40, 0});
          A.Op(ocHalt);
          A.Patch(Jump, 0, TAsm::Rel(Jump, Target));
          A.Patch(Skip, 0, TAsm::Rel(Skip, End));

          TNoltCodeRunner Runner(&A.E);
          Runner.Run(0, Frame);
          EXPECT_EQ(Taken, NonZero != (S == 1) ? 1 : 2);
          EXPECT_EQ(Sentinel, 0x77);
        }
}

// ---- Native calls -----------------------------------------------------------------

// The parameter block is 16 bytes: a result pointer (used by the PStack
// forms) and the argument. Functions write twice the argument.
void NativeDouble(void* Params, void* Result) {
  int64_t V;
  std::memcpy(&V, static_cast<uint8_t*>(Params) + 8, 8);
  V *= 2;
  std::memcpy(Result, &V, 8);
}
int64_t ProcSeen;
void NativeStore(void* Params) { std::memcpy(&ProcSeen, static_cast<uint8_t*>(Params) + 8, 8); }

TEST(CodeRunner, EveryNativeCall) {
  static void* GRoutine;
  static int64_t GOut, FrameOut, Sentinel;
  // Frame: 0 routine, 8 pointer to GRoutine - 4, 16 result var, 24 pointer to
  // GOut - 4, 32 the parameter block (pointer to GOut, argument 21), 48 sentinel.
  struct TNativeCase {
    ENoltOpcode Op;
    std::vector<int64_t> Fields;  // with the parameter size 16 and Inc 8 written in
    enum { ToGlobal, ToVar, ToStack, None } Result;
  };
  const int64_t G = Ptr(&GRoutine), O = Ptr(&GOut);
  const TNativeCase Cases[] = {
      {ocInvokeProcVar, {0, 16}, TNativeCase::None},
      {ocInvokeProcPtrVar, {8, 4, 16}, TNativeCase::None},
      {ocInvokeProcPtr, {G, 16}, TNativeCase::None},
      {ocInvokeFuncVar_Stack, {0, 16, 8}, TNativeCase::ToStack},
      {ocInvokeFuncVar_PStack, {0, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncVar_Var, {0, 16, 16}, TNativeCase::ToVar},
      {ocInvokeFuncVar_PtrVar, {0, 24, 4, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncVar_Ptr, {0, O, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncPtrVar_Stack, {8, 4, 16, 8}, TNativeCase::ToStack},
      {ocInvokeFuncPtrVar_PStack, {8, 4, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncPtrVar_Var, {8, 16, 4, 16}, TNativeCase::ToVar},
      {ocInvokeFuncPtrVar_PtrVar, {8, 24, 4, 4, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncPtrVar_Ptr, {8, 4, O, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncPtr_Stack, {G, 16, 8}, TNativeCase::ToStack},
      {ocInvokeFuncPtr_PStack, {G, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncPtr_Var, {G, 16, 16}, TNativeCase::ToVar},
      {ocInvokeFuncPtr_PtrVar, {G, 24, 4, 16}, TNativeCase::ToGlobal},
      {ocInvokeFuncPtr_Ptr, {G, O, 16}, TNativeCase::ToGlobal},
  };
  for (const TNativeCase& C : Cases) {
    SCOPED_TRACE(NoltOpcodeInfo[C.Op].Name);
    const bool IsProc = C.Result == TNativeCase::None;
    GRoutine = IsProc ? reinterpret_cast<void*>(&NativeStore) : reinterpret_cast<void*>(&NativeDouble);
    GOut = FrameOut = Sentinel = ProcSeen = 0;
    TByteArray Frame(64, 0);
    auto Put = [&](int Off, int64_t V) { std::memcpy(Frame.data() + Off, &V, 8); };
    Put(0, Ptr(GRoutine)), Put(8, G - 4), Put(24, O - 4), Put(32, O), Put(40, 21), Put(48, 0x99);
    TAsm A;
    const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
    A.Op(ocEnsureStack, {64});
    A.Op(ocPushVarToStack, {8, 48});
    A.Op(ocPushVarToStack, {16, 32});
    A.Op(C.Op, C.Fields);
    if (C.Result == TNativeCase::ToStack) A.Op(ocPopStackToVar, {8, 16});
    A.Op(ocPopStackToVar, {8, 56});
    A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&FrameOut), 16, 0});
    A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&Sentinel), 56, 0});
    A.Op(ocHalt);
    TNoltCodeRunner Runner(&A.E);
    Runner.Run(0, Frame);
    if (IsProc) EXPECT_EQ(ProcSeen, 21);
    else EXPECT_EQ(C.Result == TNativeCase::ToGlobal ? GOut : FrameOut, 42);
    EXPECT_EQ(Sentinel, 0x99);
  }
}

TEST(CodeRunner, NilNativeRoutineRaisesAnEngineError) {
  static void* Nil = nullptr;
  TAsm A;
  A.Op(ocInvokeProcPtr, {Ptr(&Nil), 0}, 4);
  A.Op(ocHalt);
  TNoltCodeRunner Runner(&A.E);
  try {
    Runner.Run(0, {});
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Error(), "Runtime error: \"Call of a nil native routine\"");
    EXPECT_EQ(E.DocPos().Line, 4u);
  }
}

// ---- Script calls ----------------------------------------------------------------

TEST(CodeRunner, CallPassesParametersAndReturns) {
  static TCodePos Method;
  static int64_t Difference, CallerOut, CallerAddress;
  Difference = CallerOut = 0;
  CallerAddress = -1;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  // main: frame of 8 bytes holding 7; push (50, 8); call; keep the frame var.
  A.Op(ocEnsureStack, {64});
  A.Op(ocPushVarFrame, {24});
  static int64_t Seven = 7, Fifty = 50, Eight = 8;
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 0, Ptr(&Seven), 0});
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 8, Ptr(&Fifty), 0});
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 16, Ptr(&Eight), 0});
  A.Op(ocPushVarToStack, {16, 8});
  A.Op(ocInvokeScriptPtr, {Ptr(&Method), 16}, 3);
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&CallerOut), 0, 0});
  A.Op(ocHalt);
  // the method: its frame starts with the two parameters.
  Method = TCodePos{static_cast<uint64_t>(A.Here())};
  A.Op(ocEval_Ptr_Var_Var, {RoutineField(op_Minus, ntInt64, ntInt64), Ptr(&Difference), 0, 8});
  A.Op(ocGetCallerAddress);
  A.Op(ocPopStackToVar, {8, 0});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&CallerAddress), 0, 0});
  A.Op(ocReturnUnwind);
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(Difference, 42);
  EXPECT_EQ(CallerOut, 7);
  EXPECT_EQ(CallerAddress, 0);  // called from the main program
}

TEST(CodeRunner, CallToPositionZeroIsAnInvalidJump) {
  static TCodePos Zero;
  TAsm A;
  A.Op(ocInvokeScriptPtr, {Ptr(&Zero), 0}, 2);
  A.Op(ocHalt);
  TNoltCodeRunner Runner(&A.E);
  try {
    Runner.Run(0, {});
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Error(), "Runtime error: \"Invalid jump\"");
    EXPECT_EQ(E.DocPos().Line, 2u);
  }
}

// Recursion beyond the call stack's 128 frames, frames beyond a chunk, and
// initial data beyond chunk 0 all grow their stacks.
TEST(CodeRunner, StacksGrow) {
  static TCodePos Recurse, Big;
  static int64_t Depth, One = 1, Zero = 0, Kept, BigSeen;
  Depth = 300, Kept = BigSeen = 0;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  A.Op(ocEnsureStack, {20100});
  A.Op(ocInvokeScriptPtr, {Ptr(&Recurse), 0});
  A.Op(ocGrowStack, {20000});
  A.Op(ocInvokeScriptPtr, {Ptr(&Big), 20000});
  // The initial data ended at 20000 bytes; its last value must have survived.
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&Kept), 19992, 0});
  A.Op(ocHalt);
  Recurse = TCodePos{static_cast<uint64_t>(A.Here())};
  int32_t Flag = 0;
  static int32_t* FlagAt;
  FlagAt = &Flag;
  A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Minus, ntInt64, ntInt64), Ptr(&Depth), Ptr(&Depth), Ptr(&One)});
  A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_cmp_NotEqual, ntInt64, ntInt64), Ptr(FlagAt), Ptr(&Depth), Ptr(&Zero)});
  const int32_t Skip = A.Op(ocJumpIfFalse_Ptr4, {0, Ptr(FlagAt)});
  A.Op(ocInvokeScriptPtr, {Ptr(&Recurse), 0});
  const int32_t Ret = A.Op(ocReturnUnwind);
  A.Patch(Skip, 0, TAsm::Rel(Skip, Ret));
  Big = TCodePos{static_cast<uint64_t>(A.Here())};
  static int64_t Marker = 5;
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 19992, Ptr(&Marker), 0});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&BigSeen), 19992, 0});
  A.Op(ocReturnUnwind);

  TByteArray Initial(20000, 0);
  const int64_t KeptValue = 1234;
  std::memcpy(Initial.data() + 19992, &KeptValue, 8);
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, Initial);
  EXPECT_EQ(Depth, 0);
  EXPECT_EQ(BigSeen, 5);
  EXPECT_EQ(Kept, 1234);
}

// A frame that grows past the end of its chunk moves, with its bytes, to
// a new chunk; closing it returns to the caller's frame in the old chunk.
TEST(CodeRunner, GrowingFrameMovesToANewChunk) {
  static TCodePos Method;
  static int64_t Seven = 7, Nine = 9, MovedValue, FarValue, CallerValue, Eleven = 11;
  MovedValue = FarValue = CallerValue = 0;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  A.Op(ocPushVarFrame, {16});
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 8, Ptr(&Eleven), 0});
  A.Op(ocInvokeScriptPtr, {Ptr(&Method), 0});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&CallerValue), 8, 0});
  A.Op(ocHalt);
  Method = TCodePos{static_cast<uint64_t>(A.Here())};
  A.Op(ocGrowVarFrame, {8});
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 0, Ptr(&Seven), 0});
  A.Op(ocGrowVarFrameZeroed, {100});
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 100, Ptr(&Nine), 0});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&MovedValue), 0, 0});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&FarValue), 100, 0});
  A.Op(ocReturnUnwind);
  TNoltCodeRunner Runner(&A.E);
  Runner.VarStackSize = 64;
  Runner.Run(0, {});
  EXPECT_EQ(MovedValue, 7);
  EXPECT_EQ(FarValue, 9);
  EXPECT_EQ(CallerValue, 11);
}

// ---- Try frames, exits and stop ---------------------------------------------------

void NativeRaise(void*) { NoltException("boom"); }
void NativeRaiseAt(void*) { NoltException("own", TDocPos{7, 3, "x.tavik"}); }

TEST(CodeRunner, ExceptBlockSeesMessageAndPosition) {
  static void* Raise = reinterpret_cast<void*>(&NativeRaise);
  static void* Message;
  static const TDocPos* Where;
  static int64_t After;
  Message = nullptr, Where = nullptr, After = 0;
  static int64_t One = 1;
  TAsm A;
  A.Op(ocEnsureStack, {64});
  A.Op(ocPushVarFrame, {16});
  static void** MessageAt = &Message;
  A.Op(ocEval_Var_Ptr_Ptr, {RoutineField(op_Assign, ntPointer, ntPointer), 0, Ptr(&MessageAt), 0});
  const int32_t Try = A.Try(0, -1);
  A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0}, 5);
  A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), Ptr(&After), Ptr(&One), 0});
  A.Op(ocPopTry);
  const int32_t Over = A.Op(ocJump, {0});
  const int32_t Except = A.Op(ocCatchException);
  A.Op(ocPushVarToStack, {8, 0});
  A.Op(ocGetExceptionMessage);
  A.Op(ocGetExceptionLocation);
  A.Op(ocPopStackToVar, {8, 8});
  A.Op(ocEval_Ptr_Var_Ptr, {RoutineField(op_Assign, ntPointer, ntPointer), Ptr(&Where), 8, 0});
  const int32_t End = A.Op(ocEndTry);
  A.Op(ocHalt);
  A.Patch(Try, 0, TAsm::Rel(Try, Except));
  A.Patch(Over, 0, TAsm::Rel(Over, End));
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(std::string(AnsiView(Message)), "boom");
  ASSERT_NE(Where, nullptr);
  EXPECT_EQ(Where->Line, 5u);
  EXPECT_EQ(After, 0);
  NoltStringRelease(Message);
}

// try ... exit ... finally: the exit runs the finally block and then leaves,
// skipping the code after the block.
TEST(CodeRunner, SafeJumpOutOfTryRunsFinally) {
  static int64_t InBody, InFinally, AfterFinally, One = 1;
  InBody = InFinally = AfterFinally = 0;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  const int32_t Try = A.Try(0, -2);
  const int32_t Exit = A.Op(ocJumpSafeRelative, {0});
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&InBody), Ptr(&One), 0});
  A.Op(ocPopTry);
  const int32_t Finally = A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&InFinally), Ptr(&One), 0});
  A.Op(ocEndTry);
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&AfterFinally), Ptr(&One), 0});
  const int32_t End = A.Op(ocHalt);
  A.Patch(Try, 0, TAsm::Rel(Try, Finally));
  A.Patch(Exit, 0, TAsm::Rel(Exit, End));
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(InBody, 0);
  EXPECT_EQ(InFinally, 1);
  EXPECT_EQ(AfterFinally, 0);
}

TNoltCodeRunner* StopTarget;
void NativeStop(void*) { StopTarget->Stop(); }
void NativeNothing(void*) {}

// Builds: try (try <body> finally F := 1 end) except E := 1 end; After := 1.
// Returns the offset where <body> goes is the caller's: it is emitted by Body.
template <class TBody> void EmitNestedTry(TAsm& A, int64_t* F, int64_t* E, int64_t* After, TBody Body) {
  static int64_t One = 1;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  const int32_t Outer = A.Try(0, -1);
  const int32_t Inner = A.Try(0, -2);
  Body();
  A.Op(ocPopTry);
  const int32_t Finally = A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(F), Ptr(&One), 0});
  A.Op(ocEndTry);
  A.Op(ocPopTry);
  const int32_t Over = A.Op(ocJump, {0});
  const int32_t Except = A.Op(ocCatchException);
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(E), Ptr(&One), 0});
  const int32_t End = A.Op(ocEndTry);
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(After), Ptr(&One), 0});
  A.Op(ocHalt);
  A.Patch(Outer, 0, TAsm::Rel(Outer, Except));
  A.Patch(Inner, 0, TAsm::Rel(Inner, Finally));
  A.Patch(Over, 0, TAsm::Rel(Over, End));
}

TEST(CodeRunner, StopRunsFinallyBlocksAndSkipsExcept) {
  static void* Stop = reinterpret_cast<void*>(&NativeStop);
  static int64_t F, E, After, InBody, One = 1;
  F = E = After = InBody = 0;
  TAsm A;
  EmitNestedTry(A, &F, &E, &After, [&] {
    A.Op(ocInvokeProcPtr, {Ptr(&Stop), 0});
    A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), Ptr(&InBody), Ptr(&One), 0});
  });
  TNoltCodeRunner Runner(&A.E);
  StopTarget = &Runner;
  Runner.Run(0, {});
  EXPECT_EQ(InBody, 0);
  EXPECT_EQ(F, 1);
  EXPECT_EQ(E, 0);
  EXPECT_EQ(After, 0);
  EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StateStopped);
}

// A stop waits while the innermost method's frame is half built or half torn
// down: here it is asked in M's closing clean-up, which then calls N, so the
// state is next read at N's entry. Served at either place, the unwinding
// would skip the clean-ups and run main's finally block in M's or N's frame.
// When N's body reads the state, the stop is served there, and asked again
// once N has returned into M's clean-up.
TEST(CodeRunner, StopWaitsForWholeFrames) {
  static void* Stop = reinterpret_cast<void*>(&NativeStop);
  static void* Nothing = reinterpret_cast<void*>(&NativeNothing);
  for (const bool NReadsState : {false, true}) {
    static TCodePos M, N;
    static int64_t One = 1, Seven = 7, Nine = 9, MCleaned, NCleaned, MainLocal;
    MCleaned = NCleaned = MainLocal = 0;
    const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
    TAsm A;
    const int32_t MainTry = A.Try(0, -2);
    A.Op(ocInvokeScriptPtr, {Ptr(&M), 0});
    A.Op(ocPopTry);
    const int32_t MainFinally = A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&MainLocal), 0, 0});
    A.Op(ocEndTry);
    A.Op(ocHalt);
    A.Patch(MainTry, 0, TAsm::Rel(MainTry, MainFinally));
    // Each method: try; one zeroed local := its number; finally (the
    // clean-up) records the local; end.
    auto Method = [&](TCodePos& At, int64_t* Number, int64_t* Cleaned, auto Body, auto CleanUpStart) {
      At = TCodePos{static_cast<uint64_t>(A.Here())};
      const int32_t Try = A.Try(0, -2);
      A.Op(ocGrowVarFrameZeroed, {8});
      A.Op(ocEval_Var_Ptr_Ptr, {Assign, 0, Ptr(Number), 0});
      Body();
      A.Op(ocPopTry);
      A.Patch(Try, 0, TAsm::Rel(Try, A.Here()));
      CleanUpStart();
      A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(Cleaned), 0, 0});
      A.Op(ocReturnUnwind);
    };
    Method(M, &Seven, &MCleaned, [] {}, [&] {
      A.Op(ocInvokeProcPtr, {Ptr(&Stop), 0});
      A.Op(ocInvokeScriptPtr, {Ptr(&N), 0});
    });
    Method(N, &Nine, &NCleaned, [&] {
      if (NReadsState) A.Op(ocInvokeProcPtr, {Ptr(&Nothing), 0});
    }, [] {});
    TByteArray MainFrame(8);
    std::memcpy(MainFrame.data(), &One, 8);
    TNoltCodeRunner Runner(&A.E);
    StopTarget = &Runner;
    Runner.Run(0, MainFrame);
    EXPECT_EQ(MCleaned, 7) << NReadsState;
    EXPECT_EQ(NCleaned, 9) << NReadsState;
    EXPECT_EQ(MainLocal, 1) << NReadsState;
    EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StateStopped);
  }
}

// The same holds for the frame the run began with (the main program's): a
// stop asked in its closing clean-up waits until the clean-up is done, which
// here releases the rest and closes the frame.
TEST(CodeRunner, StopWaitsForTheTopLevelCleanUp) {
  static void* Stop = reinterpret_cast<void*>(&NativeStop);
  static int64_t One = 1, Cleaned, InBody;
  Cleaned = InBody = 0;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  const int32_t Try = A.Try(0, -2);
  A.Op(ocPushVarFrameZeroed, {8});
  A.Op(ocEval_Var_Ptr_Ptr, {Assign, 0, Ptr(&One), 0});
  A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Plus, ntInt64, ntInt64), Ptr(&InBody), Ptr(&InBody), Ptr(&One)});
  A.Op(ocPopTry);
  const int32_t CleanUp = A.Op(ocInvokeProcPtr, {Ptr(&Stop), 0});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&Cleaned), 0, 0});
  A.Op(ocPopVarFrame);
  A.Op(ocEndTry);
  A.Op(ocHalt);
  A.Patch(Try, 0, TAsm::Rel(Try, CleanUp));
  TNoltCodeRunner Runner(&A.E);
  StopTarget = &Runner;
  Runner.Run(0, {});
  EXPECT_EQ(Cleaned, 1);
  EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StateStopped);
  // The run ended with the stop still waiting: the next run starts afresh.
  Runner.Run(0, {});
  EXPECT_EQ(InBody, 2);
}

TEST(CodeRunner, ExceptionRunsFinallyThenExcept) {
  static void* Raise = reinterpret_cast<void*>(&NativeRaise);
  static int64_t F, E, After;
  F = E = After = 0;
  TAsm A;
  EmitNestedTry(A, &F, &E, &After, [&] { A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0}); });
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(F, 1);
  EXPECT_EQ(E, 1);
  EXPECT_EQ(After, 1);
}

// A method called from a finally block that runs for a pending exception
// returns normally into the block; the exception then goes on to the
// enclosing except block. An exception inside the method itself passes to
// its caller's frames.
TEST(CodeRunner, CallFromFinallyReturnsIntoTheBlock) {
  static void* Raise = reinterpret_cast<void*>(&NativeRaise);
  static TCodePos Method;
  static int64_t InMethod, AfterCall, E, One = 1;
  InMethod = AfterCall = E = 0;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  const int32_t Outer = A.Try(0, -1);
  const int32_t Inner = A.Try(0, -2);
  A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0});
  A.Op(ocPopTry);
  const int32_t Finally = A.Op(ocInvokeScriptPtr, {Ptr(&Method), 0});
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&AfterCall), Ptr(&One), 0});
  A.Op(ocEndTry);
  A.Op(ocPopTry);
  const int32_t Over = A.Op(ocJump, {0});
  const int32_t Except = A.Op(ocCatchException);
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&E), Ptr(&One), 0});
  const int32_t End = A.Op(ocEndTry);
  A.Op(ocHalt);
  Method = TCodePos{static_cast<uint64_t>(A.Here())};
  A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&InMethod), Ptr(&One), 0});
  A.Op(ocReturnUnwind);
  A.Patch(Outer, 0, TAsm::Rel(Outer, Except));
  A.Patch(Inner, 0, TAsm::Rel(Inner, Finally));
  A.Patch(Over, 0, TAsm::Rel(Over, End));
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(InMethod, 1);
  EXPECT_EQ(AfterCall, 1);
  EXPECT_EQ(E, 1);
}

TEST(CodeRunner, ExceptionInsideAMethodReachesTheCallersExcept) {
  static void* Raise = reinterpret_cast<void*>(&NativeRaise);
  static TCodePos Method;
  static int64_t F, E, After;
  F = E = After = 0;
  TAsm A;
  EmitNestedTry(A, &F, &E, &After, [&] { A.Op(ocInvokeScriptPtr, {Ptr(&Method), 0}); });
  // A compiled method: its own try frame whose handler is the final return,
  // which hands a pending exception on to the caller.
  Method = TCodePos{static_cast<uint64_t>(A.Here())};
  const int32_t Try = A.Try(0, -2);
  A.Op(ocPushVarFrame, {32});
  A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0});
  A.Op(ocPopTry);
  const int32_t Return = A.Op(ocReturnUnwind);
  A.Patch(Try, 0, TAsm::Rel(Try, Return));
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(F, 1);
  EXPECT_EQ(E, 1);
  EXPECT_EQ(After, 1);
}

// Script threads and export closures run a method from its offset with
// initial variable data (here a pointer to the result and an argument); the
// method's final return ends the run, and an exception it does not handle
// leaves Run as a run-time error.
TEST(CodeRunner, RunFromAMethodWithInitialData) {
  static void* Raise = reinterpret_cast<void*>(&NativeRaise);
  TAsm A;
  A.Op(ocHalt);
  const int32_t Method = A.Here();
  const int32_t Try = A.Try(0, -2);
  A.Op(ocEval_PtrVar_Var_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), 0, 0, 8, 0});
  const int32_t Fail = A.Op(ocJumpIfFalse_Var8, {0, 16});
  A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0}, 6);
  const int32_t Pop = A.Op(ocPopTry);
  const int32_t Return = A.Op(ocReturnUnwind);
  A.Patch(Try, 0, TAsm::Rel(Try, Return));
  A.Patch(Fail, 0, TAsm::Rel(Fail, Pop));
  int64_t Result = 0;
  auto Data = [&](int64_t Argument, int64_t ShouldRaise) {
    TByteArray D(24);
    const int64_t Out = Ptr(&Result);
    std::memcpy(D.data(), &Out, 8);
    std::memcpy(D.data() + 8, &Argument, 8);
    std::memcpy(D.data() + 16, &ShouldRaise, 8);
    return D;
  };
  TNoltCodeRunner Runner(&A.E);
  Runner.Run(Method, Data(42, 0));
  EXPECT_EQ(Result, 42);
  try {
    Runner.Run(Method, Data(7, 1));
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Error(), "Runtime error: \"boom\"");
    EXPECT_EQ(E.DocPos().Line, 6u);
  }
  Runner.Run(Method, Data(9, 0));  // the runner is usable again
  EXPECT_EQ(Result, 9);
}

TEST(CodeRunner, StopBeforeRunIsKept) {
  static int64_t F, E, After;
  F = E = After = 0;
  TAsm A;
  EmitNestedTry(A, &F, &E, &After, [] {});
  TNoltCodeRunner Runner(&A.E);
  Runner.Stop();
  Runner.Run(0, {});
  EXPECT_EQ(After, 0);
  // The request was served once: the next run goes through.
  Runner.Run(0, {});
  EXPECT_EQ(After, 1);
}

TEST(CodeRunner, PauseResumeStopFromAnotherThread) {
  static int64_t Count, One = 1, InFinally;
  Count = InFinally = 0;
  const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
  TAsm A;
  const int32_t Try = A.Try(0, -2);
  const int32_t Loop = A.Op(ocEval_Ptr_Ptr_Ptr, {RoutineField(op_Plus, ntInt64, ntInt64), Ptr(&Count), Ptr(&Count), Ptr(&One)});
  A.Op(ocJump, {TAsm::Rel(A.Here(), Loop)});
  A.Op(ocPopTry);
  const int32_t Finally = A.Op(ocEval_Ptr_Ptr_Ptr, {Assign, Ptr(&InFinally), Ptr(&One), 0});
  A.Op(ocEndTry);
  A.Op(ocHalt);
  A.Patch(Try, 0, TAsm::Rel(Try, Finally));

  TNoltCodeRunner Runner(&A.E);
  std::thread Script([&] { Runner.Run(0, {}); });
  auto Read = [] { return std::atomic_ref<int64_t>(Count).load(std::memory_order_relaxed); };
  auto WaitFor = [](auto Done) {
    for (int I = 0; I < 5000 && !Done(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  WaitFor([&] { return Read() > 0; });
  Runner.Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t Paused = Read();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Read(), Paused);
  EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StatePaused);
  Runner.Resume();
  WaitFor([&] { return Read() > Paused; });
  EXPECT_GT(Read(), Paused);
  Runner.Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Runner.Stop();  // a stop while paused unwinds too
  Script.join();
  EXPECT_EQ(InFinally, 1);
  EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StateStopped);
}

// ---- Run-time errors -------------------------------------------------------------

TEST(CodeRunner, RuntimeErrorCarriesPositionAndStackTrace) {
  static TCodePos MethodA, MethodB;
  static void* Raise = reinterpret_cast<void*>(&NativeRaise);
  TAsm A;
  A.Op(ocInvokeScriptPtr, {Ptr(&MethodA), 0}, 10);
  A.Op(ocHalt);
  MethodA = TCodePos{static_cast<uint64_t>(A.Here())};
  A.Op(ocInvokeScriptPtr, {Ptr(&MethodB), 0}, 20);
  A.Op(ocReturnUnwind);
  MethodB = TCodePos{static_cast<uint64_t>(A.Here())};
  A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0}, 30);
  A.Op(ocReturnUnwind);
  A.E.AddCodePointer(&MethodA, "A");
  A.E.AddCodePointer(&MethodB, "B");
  TNoltCodeRunner Runner(&A.E);
  try {
    Runner.Run(0, {});
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Error(), "Runtime error: \"boom\"");
    EXPECT_EQ(E.Message(), "Runtime error: \"boom\" at line 30, column 1 in file \"t.tavik\"");
    EXPECT_EQ(E.StackTrace(),
              "Stack Trace:"
              "\n  0) Line 30 in function \"B\" in file \"t.tavik\""
              "\n  1) Line 20 in function \"A\" in file \"t.tavik\""
              "\n  2) Line 10 in \"main\" in file \"t.tavik\"");
  }
  EXPECT_EQ(Runner.GetState(), TNoltCodeRunner::StateStopped);
}

TEST(CodeRunner, EngineErrorKeepsItsOwnPosition) {
  static void* Raise = reinterpret_cast<void*>(&NativeRaiseAt);
  static TCodePos Unnamed;
  TAsm A;
  A.Op(ocInvokeScriptPtr, {Ptr(&Unnamed), 0}, 2);
  A.Op(ocHalt);
  Unnamed = TCodePos{static_cast<uint64_t>(A.Here())};
  A.Op(ocInvokeProcPtr, {Ptr(&Raise), 0}, 9);
  A.Op(ocReturnUnwind);
  TNoltCodeRunner Runner(&A.E);
  try {
    Runner.Run(0, {});
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Error(), "Runtime error: \"own\"");
    EXPECT_EQ(E.DocPos().Line, 7u);
    EXPECT_EQ(E.DocPos().FileName, "x.tavik");
    // A method without a registered name shows an empty name.
    EXPECT_EQ(E.StackTrace(),
              "Stack Trace:"
              "\n  0) Line 9 in function \"\" in file \"t.tavik\""
              "\n  1) Line 2 in \"main\" in file \"t.tavik\"");
  }
}

TEST(CodeRunner, ReraiseOutsideExceptIsImpossible) {
  TAsm A;
  A.Op(ocReraise, {}, 3);
  A.Op(ocHalt);
  TNoltCodeRunner Runner(&A.E);
  try {
    Runner.Run(0, {});
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Error(), "Runtime error: \"It's impossible!\"");
  }
}

// ---- Built-in queries ------------------------------------------------------------

TEST(CodeRunner, ScriptMethodQueries) {
  static int32_t AtZero, PastEnd;
  static uint8_t Name[256];
  static void* Trace;
  static const TDocPos* CallerAtTop;
  static TCodePos Method;
  AtZero = PastEnd = 7, Trace = nullptr, CallerAtTop = reinterpret_cast<const TDocPos*>(1);
  const std::string LongName(300, 'n');
  const int64_t Assign4 = RoutineField(op_Assign, ntInt32, ntInt32);
  TAsm A;
  // Every script method begins with a try frame, so offset 0 is one here.
  const int32_t Try = A.Try(0, -1);
  A.Op(ocPopTry);
  A.Op(ocEnsureStack, {512});
  A.Op(ocPushVarFrame, {16});
  static int64_t Zero = 0, Far = 1 << 20, TraceAt, NameOffset;
  TraceAt = Ptr(&Trace);
  A.Op(ocEval_Var_Ptr_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), 0, Ptr(&Zero), 0});
  A.Op(ocPushVarToStack, {8, 0});
  A.Op(ocIsScriptMethod);
  A.Op(ocPopStackToVar, {4, 8});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign4, Ptr(&AtZero), 8, 0});
  A.Op(ocEval_Var_Ptr_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), 0, Ptr(&Far), 0});
  A.Op(ocPushVarToStack, {8, 0});
  A.Op(ocIsScriptMethod);
  A.Op(ocPopStackToVar, {4, 8});
  A.Op(ocEval_Ptr_Var_Ptr, {Assign4, Ptr(&PastEnd), 8, 0});
  A.Op(ocGetCallerLocation);
  A.Op(ocPopStackToVar, {8, 0});
  A.Op(ocEval_Ptr_Var_Ptr, {RoutineField(op_Assign, ntPointer, ntPointer), Ptr(&CallerAtTop), 0, 0});
  A.Op(ocInvokeScriptPtr, {Ptr(&Method), 0}, 12);
  A.Op(ocHalt);
  A.Patch(Try, 0, 0);
  Method = TCodePos{static_cast<uint64_t>(A.Here())};
  // The method names itself and dumps the call stack into Trace.
  NameOffset = static_cast<int64_t>(Method.Value);
  A.Op(ocPushVarFrame, {8});
  A.Op(ocEval_Var_Ptr_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), 0, Ptr(&NameOffset), 0});
  A.Op(ocPushVarToStack, {8, 0});
  A.Op(ocGetScriptMethodName);
  A.Op(ocEval_Ptr_Stack_Ptr, {RoutineField(op_Assign, ntShortString, ntShortString), Ptr(Name), 256, 0, -256});
  A.Op(ocEval_Var_Ptr_Ptr, {RoutineField(op_Assign, ntInt64, ntInt64), 0, Ptr(&TraceAt), 0});
  A.Op(ocZeroStackTop, {4});
  A.Op(ocGrowStack, {4});  // Skip = 0 in the lower 4 bytes
  A.Op(ocPushVarToStack, {8, 0});
  A.Op(ocDumpCallStack, {}, 21);
  A.Op(ocPopVarFrame);
  A.Op(ocReturnUnwind);
  A.E.AddCodePointer(&Method, LongName);

  TNoltCodeRunner Runner(&A.E);
  Runner.Run(0, {});
  EXPECT_EQ(AtZero, -1);
  EXPECT_EQ(PastEnd, 0);
  EXPECT_EQ(CallerAtTop, nullptr);
  EXPECT_EQ(std::string(ShortView(Name)), LongName.substr(0, 255));
  EXPECT_EQ(std::string(AnsiView(Trace)), "Stack Trace:"
                                          "\n  0) Line 21 in function \"" + LongName + "\" in file \"t.tavik\""
                                          "\n  1) Line 12 in \"main\" in file \"t.tavik\"");
  NoltStringRelease(Trace);
}

}  // namespace

// ---- Operator routines the runner runs inline ----------------------------------

// Integer cells, among them those the runner runs inline on frame variables,
// on the program's own globals and as a comparison with the jump after it:
// every way gives what calling the table's routine gives (wrap-around,
// widths of the stored result, division by zero, mixed widths and signs,
// pointer arithmetic).
TEST(CodeRunner, InlineOperatorsMatchTheirRoutines) {
  struct TCell {
    EOperator Op;
    ENoltBaseType L, R;
    bool Narrow;
  };
  std::vector<TCell> Cells;
  const std::pair<ENoltBaseType, ENoltBaseType> Pairs[] = {
      {ntInt32, ntInt32}, {ntInt32, ntInt64}, {ntInt64, ntInt64}, {ntInt32, ntInt8}};
  for (auto [L, R] : Pairs) {
    for (EOperator Op : {op_cmp_LessThan, op_cmp_LessThanOrEqual, op_cmp_GreaterThan, op_cmp_GreaterThanOrEqual,
                         op_cmp_Equal, op_cmp_NotEqual, op_Plus, op_Minus, op_Multiply, op_XOR, op_AND, op_MOD,
                         op_DIV, op_SHL, op_Assign})
      Cells.push_back({Op, L, R, false});
    for (EOperator Op : {op_Plus, op_Minus, op_Multiply, op_XOR, op_AND}) Cells.push_back({Op, L, R, true});
  }
  // Element addresses: a pointer plus a count.
  for (ENoltBaseType R : {ntInt32, ntInt64}) Cells.push_back({op_Plus, ntPointer, R, false});
  const int64_t Values[] = {0, 1, -1, 7, -7, 127, -128, INT32_MAX, INT32_MIN, int64_t{1} << 40, INT64_MAX, INT64_MIN};
  const int64_t Pattern = 0x5a5a5a5a5a5a5a5a;
  for (const TCell& C : Cells) {
    const TNoltOperatorRoutine Routine = C.Narrow ? NarrowIntegerRoutine(C.Op, C.L, C.R) : DefaultOperatorRoutine(C.Op, C.L, C.R);
    ASSERT_NE(Routine, nullptr);
    const bool Compare = C.Op >= op_cmp_Equal && C.Op <= op_cmp_GreaterThanOrEqual;
    for (int64_t LV : Values)
      for (int64_t RV : Values) {
        SCOPED_TRACE(NoltOperatorToString(C.Op) + (C.Narrow ? " narrow " : " ") + NoltTypeToString(C.L) + " " +
                     NoltTypeToString(C.R) + " " + std::to_string(LV) + " " + std::to_string(RV));
        int64_t Left = LV, Right = RV, Expected = Pattern;
        std::string Error;
        try {
          Routine(&Expected, &Left, &Right);
        } catch (const nlException& E) {
          Error = E.Message();
        }
        // Frame: 0 left, 8 right, 16 result; 24 sentinel for the stack.
        TByteArray Frame(32, 0);
        std::memcpy(Frame.data(), &LV, 8), std::memcpy(Frame.data() + 8, &RV, 8);
        std::memcpy(Frame.data() + 16, &Pattern, 8);
        const int64_t Sentinel = 0x1234;
        std::memcpy(Frame.data() + 24, &Sentinel, 8);
        static int64_t GLeft, GRight, GDest, Out, OutSentinel;
        GLeft = LV, GRight = RV, GDest = Pattern, Out = OutSentinel = 0;
        const int64_t Assign = RoutineField(op_Assign, ntInt64, ntInt64);
        auto RunForm = [&](int Form) {
          TAsm A;
          A.E.AddOwnedData(&GLeft), A.E.AddOwnedData(&GRight), A.E.AddOwnedData(&GDest);
          const int64_t R = reinterpret_cast<int64_t>(Routine);
          A.Op(ocEnsureStack, {64});
          A.Op(ocPushVarToStack, {8, 24});
          if (Form == 0) A.Op(ocEval_Var_Var_Var, {R, 16, 0, 8});
          if (Form == 1) A.Op(ocEval_Ptr_Ptr_Ptr, {R, Ptr(&GDest), Ptr(&GLeft), Ptr(&GRight)});
          if (Form >= 2) {
            // Taken: 1 when the jump goes, 2 when it falls through, in the result.
            static int64_t One = 1, Two = 2;
            A.Op(ocEval_Stack_Var_Var, {R, 0, 8, 4});
            const int32_t Jump = A.Op(Form == 2 ? ocJumpIfTrue_Stack4 : ocJumpIfFalse_Stack4, {0});
            A.Op(ocEval_Var_Ptr_Ptr, {Assign, 16, Ptr(&Two), 0});
            const int32_t Skip = A.Op(ocJump, {0});
            const int32_t Target = A.Op(ocEval_Var_Ptr_Ptr, {Assign, 16, Ptr(&One), 0});
            A.Patch(Jump, 0, TAsm::Rel(Jump, Target));
            A.Patch(Skip, 0, TAsm::Rel(Skip, A.Here()));
          }
          A.Op(ocPopStackToVar, {8, 24});
          A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&Out), 16, 0});
          A.Op(ocEval_Ptr_Var_Ptr, {Assign, Ptr(&OutSentinel), 24, 0});
          A.Op(ocHalt);
          TNoltCodeRunner Runner(&A.E);
          std::string RunError;
          try {
            Runner.Run(0, Frame);
          } catch (const nlException& E) {
            RunError = E.Message();
          }
          EXPECT_EQ(RunError.find(Error) != std::string::npos && RunError.empty() == Error.empty(), true)
              << "form " << Form << ": " << RunError;
          if (!Error.empty()) return;
          EXPECT_EQ(OutSentinel, Sentinel) << "form " << Form;
          const int64_t Branch = (static_cast<int32_t>(Expected) != 0) == (Form == 2) ? 1 : 2;
          EXPECT_EQ(Form == 1 ? GDest : Out, Form < 2 ? Expected : Branch) << "form " << Form;
        };
        for (int Form = 0; Form < (Compare ? 4 : 2); ++Form) RunForm(Form);
      }
  }
}
