#include "engine/foundation/nlcoderunner.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/foundation/nleval_integer.h"
#include "engine/foundation/nlfaultguard.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"

#define NOLT_INLINE inline __attribute__((always_inline))
// The slow paths of the inlined operations stay out of the run loop.
#define NOLT_COLD __attribute__((noinline, cold))

namespace {

// Aimed at to end a run: a zero-filled ocHalt without a position.
alignas(16) uint8_t EndInstruction[16] = {};

template <class T> NOLT_INLINE T Read(const uint8_t* P) {
  T V;
  std::memcpy(&V, P, sizeof(T));
  return V;
}
template <class T> NOLT_INLINE void Write(uint8_t* P, T V) { std::memcpy(P, &V, sizeof(T)); }

// Arguments and frames are mostly a few words, too few bytes to pay for a
// library call: 8 to 16 bytes move as two words that may overlap.
NOLT_INLINE void CopyBytes(uint8_t* To, const uint8_t* From, uint64_t Size) {
  if (Size >= 8 && Size <= 16) {
    const uint64_t Head = Read<uint64_t>(From), Tail = Read<uint64_t>(From + Size - 8);
    Write<uint64_t>(To, Head);
    Write<uint64_t>(To + Size - 8, Tail);
  } else {
    std::memcpy(To, From, Size);
  }
}
// A call's arguments were stored one by one just before it, and a load that
// spans two of those stores waits until both are written: a few arguments
// move as 32-bit words, each within the store of one argument (every
// argument on the value stack but Byte, Boolean and Word ones takes whole
// words).
NOLT_INLINE void CopyArguments(uint8_t* To, const uint8_t* From, uint32_t Size) {
  auto Words = [&](auto... K) { (Write<uint32_t>(To + K, Read<uint32_t>(From + K)), ...); };
  switch (Size) {
    case 4: Words(0); break;
    case 8: Words(0, 4); break;
    case 12: Words(0, 4, 8); break;
    case 16: Words(0, 4, 8, 12); break;
    default: CopyBytes(To, From, Size);
  }
}
NOLT_INLINE void ZeroBytes(uint8_t* To, uint64_t Size) {
  if (Size >= 8 && Size <= 16) {
    Write<uint64_t>(To, 0);
    Write<uint64_t>(To + Size - 8, 0);
  } else if (Size > 16 && Size <= 32) {
    // A frame of a few locals: four words, the last two may overlap the first.
    Write<uint64_t>(To, 0);
    Write<uint64_t>(To + 8, 0);
    Write<uint64_t>(To + Size - 16, 0);
    Write<uint64_t>(To + Size - 8, 0);
  } else {
    std::memset(To, 0, Size);
  }
}

// Reads through a pointer the script computed. Out of line on purpose: the
// fault guard turns a fault inside a routine the loop called into an error
// raised at that call, while the loop's own instructions are no place to
// raise from. Raising itself makes every call of it a place the loop's
// exception guard covers.
template <class T> __attribute__((noinline)) T ReadThrough(const uint8_t* P) {
  if (P == nullptr) NoltException("Access violation");
  return Read<T>(P);
}

// Operand field I (0-based) of the instruction at IP.
template <class T> NOLT_INLINE T Field(const uint8_t* IP, uint32_t I) { return Read<T>(IP + NoltOperandOffset(I)); }

const TDocPos* DocPosOf(uintptr_t Instruction) {
  return Instruction ? Read<const TDocPos*>(reinterpret_cast<const uint8_t*>(Instruction) + 4) : nullptr;
}

// Operand places of the conditional jumps and operator instructions.
enum EPlace { plPtr, plVar, plStack, plPtrVar, plPStack };
// Conditional jumps order their places differently.
constexpr EPlace JumpPlaces[] = {plStack, plVar, plPtr, plPStack, plPtrVar};

constexpr uint32_t FieldCount(EPlace P) { return P == plPtrVar ? 2 : (P == plPStack ? 0 : 1); }

// The address of an operand outside the value stack whose fields start at
// field I; a PStack operand's pointer is read from its stack slot.
template <EPlace P> NOLT_INLINE uint8_t* OperandAddress(const uint8_t* IP, uint32_t I, uint8_t* VF, uint8_t* PStackSlot) {
  if constexpr (P == plPtr) return Field<uint8_t*>(IP, I);
  else if constexpr (P == plVar) return VF + Field<int64_t>(IP, I);
  else if constexpr (P == plPtrVar) return Read<uint8_t*>(VF + Field<int64_t>(IP, I)) + Field<int64_t>(IP, I + 1);
  else return Read<uint8_t*>(PStackSlot);
}

// ---- Marked instructions --------------------------------------------------------
// Before its first run the code is marked for the runner's own dispatch: the
// opcode word of an operator instruction is replaced by a runner-only number
// past the opcode set when a row below fits it. A row names the operator
// instruction, how its routine runs (Call: through its address as usual;
// else the routine the instruction names, run inline: the very function of
// the operator table, nleval_integer.h) and the jump right after it that
// runs in the same dispatch (None: no jump). The jump keeps its own opcode,
// so a jump to it still runs it alone, and a marked instruction does exactly
// what its instructions do one after the other. Besides operator
// instructions, a method's frame set-up with the stack reservation after it
// and the try frame's end with the return after it are marked: the runner
// reads opcodes of running code through OpcodeAt, and ocPushTry is never
// marked, since the program's callbacks look for it too (nlffi.cpp).

// The routines run inline: integer comparisons, arithmetic on the usual
// widths (the narrow forms store 32 bits), assignments, element addresses
// (a pointer plus a count) and taking an address,
// as X(Name, routine, relation): a comparison followed by the test of its
// result branches on the relation without storing the result.
#define NOLT_COMPARE_ROUTINE_(X, name, op, L, R) X(name, (&NoltIntegerCompare<op, L, R>), (&NoltIntegerRelation<op, L, R>))
#define NOLT_COMPARE_ROUTINES_(X, suffix, L, R)                                                              \
  NOLT_COMPARE_ROUTINE_(X, Lt##suffix, op_cmp_LessThan, L, R)                                                \
  NOLT_COMPARE_ROUTINE_(X, Le##suffix, op_cmp_LessThanOrEqual, L, R)                                         \
  NOLT_COMPARE_ROUTINE_(X, Gt##suffix, op_cmp_GreaterThan, L, R)                                             \
  NOLT_COMPARE_ROUTINE_(X, Ge##suffix, op_cmp_GreaterThanOrEqual, L, R)                                      \
  NOLT_COMPARE_ROUTINE_(X, Eq##suffix, op_cmp_Equal, L, R) NOLT_COMPARE_ROUTINE_(X, Ne##suffix, op_cmp_NotEqual, L, R)
#define NOLT_ARITH_ROUTINE_(X, name, op, L, R) \
  X(name, (&NoltIntegerArith<op, nlrules::ResultType(op, L, R), L, R>), nullptr)
#define NOLT_NARROW_ROUTINE_(X, name, op, R) X(name, (&NoltIntegerArith<op, ntInt32, ntInt32, R>), nullptr)
#define NOLT_INLINE_ROUTINES(X)                                                                            \
  NOLT_COMPARE_ROUTINES_(X, I32I32, ntInt32, ntInt32) NOLT_COMPARE_ROUTINES_(X, I32I64, ntInt32, ntInt64)  \
  NOLT_NARROW_ROUTINE_(X, AddI32I32, op_Plus, ntInt32) NOLT_NARROW_ROUTINE_(X, AddI32I64, op_Plus, ntInt64) \
  NOLT_NARROW_ROUTINE_(X, AddI32I8, op_Plus, ntInt8) NOLT_NARROW_ROUTINE_(X, SubI32I32, op_Minus, ntInt32)  \
  NOLT_NARROW_ROUTINE_(X, SubI32I64, op_Minus, ntInt64) NOLT_NARROW_ROUTINE_(X, SubI32I8, op_Minus, ntInt8) \
  NOLT_NARROW_ROUTINE_(X, MulI32I64, op_Multiply, ntInt64) NOLT_NARROW_ROUTINE_(X, XorI32I32, op_XOR, ntInt32) \
  NOLT_NARROW_ROUTINE_(X, AndI32I32, op_AND, ntInt32)                                                      \
  NOLT_ARITH_ROUTINE_(X, AddI64I64, op_Plus, ntInt64, ntInt64)                                             \
  NOLT_ARITH_ROUTINE_(X, SubI64I64, op_Minus, ntInt64, ntInt64)                                            \
  NOLT_ARITH_ROUTINE_(X, ModI32I64, op_MOD, ntInt32, ntInt64)                                              \
  NOLT_ARITH_ROUTINE_(X, DivI32I64, op_DIV, ntInt32, ntInt64)                                              \
  X(SetI32I32, (&NoltIntegerAssign<ntInt32, ntInt32>), nullptr)                                            \
  X(SetI32I64, (&NoltIntegerAssign<ntInt32, ntInt64>), nullptr)                                            \
  X(SetI64I64, (&NoltIntegerAssign<ntInt64, ntInt64>), nullptr)                                            \
  X(PtrAddI32, (&NoltPointerArith<op_Plus, ntInt32>), nullptr)                                            \
  X(PtrAddI64, (&NoltPointerArith<op_Plus, ntInt64>), nullptr)                                            \
  X(Addr, (&TakeAddress), nullptr)

// Rows F(First, Routine, Second) over operand places. A routine runs inline
// only on the memory of the variables and stacks: operands in Var or Stack
// places, and in Ptr places where the address is one the program allocated
// itself (TNoltCodeEmitterBase::IsOwnedData; a constant address may be one
// the script computed). A pointer the script computed (PtrVar, PStack, such
// a Ptr) may lead anywhere, and the fault guard turns a fault into an error
// only inside a routine the loop called, never in the loop's own code.
#define NOLT_ROWS_R_(F, D, L, K, S) F(Eval_##D##_##L##_Ptr, K, S) F(Eval_##D##_##L##_Var, K, S) F(Eval_##D##_##L##_Stack, K, S)
#define NOLT_ROWS_LR_(F, D, K, S) NOLT_ROWS_R_(F, D, Ptr, K, S) NOLT_ROWS_R_(F, D, Var, K, S) NOLT_ROWS_R_(F, D, Stack, K, S)
#define NOLT_ROWS_DLR_(F, K) \
  NOLT_ROWS_LR_(F, Ptr, K, None) NOLT_ROWS_LR_(F, Var, K, None) NOLT_ROWS_LR_(F, Stack, K, None)
// A comparison with its result on the stack, alone or with the test of it.
#define NOLT_ROWS_COMPARE_(F, K) \
  NOLT_ROWS_LR_(F, Stack, K, None) NOLT_ROWS_LR_(F, Stack, K, JumpIfTrue_Stack4) NOLT_ROWS_LR_(F, Stack, K, JumpIfFalse_Stack4)
// A loop step (the variable on both sides), alone or with the jump back.
#define NOLT_ROWS_STEP_(F, K, S) \
  F(Eval_Ptr_Ptr_Ptr, K, S) F(Eval_Ptr_Ptr_Var, K, S) F(Eval_Var_Var_Ptr, K, S) F(Eval_Var_Var_Var, K, S)
// Operators through their routine's address with a jump after them.
#define NOLT_ROWS_CALL_R_(F, D, L, S) F(Eval_##D##_##L##_Ptr, Call, S) F(Eval_##D##_##L##_Var, Call, S) \
  F(Eval_##D##_##L##_Stack, Call, S) F(Eval_##D##_##L##_PtrVar, Call, S)
#define NOLT_ROWS_CALL_(F, D, S) NOLT_ROWS_CALL_R_(F, D, Ptr, S) NOLT_ROWS_CALL_R_(F, D, Var, S) \
  NOLT_ROWS_CALL_R_(F, D, Stack, S) NOLT_ROWS_CALL_R_(F, D, PtrVar, S)

#define NOLT_RUNNER_ROWS(F)                                                                                   \
  NOLT_ROWS_CALL_(F, Stack, JumpIfTrue_Stack4) NOLT_ROWS_CALL_(F, Stack, JumpIfFalse_Stack4)                   \
  NOLT_ROWS_CALL_(F, Stack, JumpIfTrue_Stack1) NOLT_ROWS_CALL_(F, Stack, JumpIfFalse_Stack1)                   \
  NOLT_ROWS_CALL_(F, Ptr, Jump) NOLT_ROWS_CALL_(F, Var, Jump) NOLT_ROWS_CALL_(F, PtrVar, Jump)                 \
  NOLT_ROWS_CALL_(F, PtrVar, ReturnNext) NOLT_ROWS_CALL_(F, PtrVar, JumpToReturn)                             \
  NOLT_ROWS_COMPARE_(F, LtI32I32) NOLT_ROWS_COMPARE_(F, LeI32I32) NOLT_ROWS_COMPARE_(F, GtI32I32)              \
  NOLT_ROWS_COMPARE_(F, GeI32I32) NOLT_ROWS_COMPARE_(F, EqI32I32) NOLT_ROWS_COMPARE_(F, NeI32I32)              \
  NOLT_ROWS_COMPARE_(F, LtI32I64) NOLT_ROWS_COMPARE_(F, LeI32I64) NOLT_ROWS_COMPARE_(F, GtI32I64)              \
  NOLT_ROWS_COMPARE_(F, GeI32I64) NOLT_ROWS_COMPARE_(F, EqI32I64) NOLT_ROWS_COMPARE_(F, NeI32I64)              \
  NOLT_ROWS_DLR_(F, AddI32I32) NOLT_ROWS_DLR_(F, AddI32I64) NOLT_ROWS_DLR_(F, SubI32I32)                       \
  NOLT_ROWS_DLR_(F, SubI32I64) NOLT_ROWS_DLR_(F, MulI32I64) NOLT_ROWS_DLR_(F, XorI32I32)                       \
  NOLT_ROWS_DLR_(F, AndI32I32) NOLT_ROWS_DLR_(F, AddI64I64) NOLT_ROWS_DLR_(F, SubI64I64)                       \
  NOLT_ROWS_DLR_(F, ModI32I64) NOLT_ROWS_DLR_(F, DivI32I64)                                                    \
  NOLT_ROWS_DLR_(F, PtrAddI32) NOLT_ROWS_DLR_(F, PtrAddI64)                                                    \
  NOLT_ROWS_STEP_(F, AddI32I8, None) NOLT_ROWS_STEP_(F, SubI32I8, None) NOLT_ROWS_STEP_(F, AddI32I8, Jump)     \
  NOLT_ROWS_STEP_(F, SubI32I8, Jump) NOLT_ROWS_STEP_(F, AddI32I32, Jump) NOLT_ROWS_STEP_(F, AddI32I64, Jump)     \
  NOLT_ROWS_LR_(F, Ptr, SetI32I32, None) NOLT_ROWS_LR_(F, Var, SetI32I32, None)                                \
  NOLT_ROWS_LR_(F, Ptr, SetI32I64, None) NOLT_ROWS_LR_(F, Var, SetI32I64, None)                                \
  NOLT_ROWS_LR_(F, Ptr, SetI64I64, None) NOLT_ROWS_LR_(F, Var, SetI64I64, None)                                \
  F(Eval_Stack_Var_Ptr, Addr, None) F(Eval_Stack_Ptr_Ptr, Addr, None)                                          \
  F(Eval_Stack_Var_Ptr, Addr, InvokeScriptPtr) F(Eval_Stack_Var_Ptr, Addr, InvokeScriptVar)                    \
  F(PushVarFrame, Op, EnsureStack) F(PushVarFrameZeroed, Op, EnsureStack)                                      \
  F(GrowVarFrame, Op, EnsureStack) F(GrowVarFrameZeroed, Op, EnsureStack)                                      \
  F(PopTry, Op, ReturnUnwind) F(PopTry, Op, Return)

// The routine of each name; Call runs the instruction's own.
// "None" is nullptr of its own type, so that whether a routine is given is
// known from the type alone (comparing a function's address with nil is no
// constant expression in every build).
#define NOLT_ROUTINE_CONSTANT(name, routine, relation) \
  constexpr auto Routine_##name = routine;             \
  constexpr auto Relation_##name = relation;
NOLT_INLINE_ROUTINES(NOLT_ROUTINE_CONSTANT)
#undef NOLT_ROUTINE_CONSTANT
constexpr std::nullptr_t Routine_Call = nullptr, Relation_Call = nullptr;
// Op: a first instruction that is no operator, run as usual.
constexpr std::nullptr_t Routine_Op = nullptr, Relation_Op = nullptr;
template <auto F> constexpr bool Given = !std::is_null_pointer_v<decltype(F)>;
// The second instruction of a row without one.
constexpr uint32_t ocNone = UINT32_MAX;
// Seconds that are a method's return (ocPopTry, then ocReturnUnwind): right
// after the first instruction, or where the ocJump after it goes. A
// function's last assignment to its result runs with the return.
constexpr uint32_t ocReturnNext = UINT32_MAX - 1, ocJumpToReturn = UINT32_MAX - 2;

#define NOLT_ROW_NAME(first, routine, second) rr##first##__##routine##__##second
enum ERunnerRow : uint32_t {
  RunnerRowsBefore = NoltOpcodeCount - 1,
#define NOLT_ENUMERATE(first, routine, second) NOLT_ROW_NAME(first, routine, second),
  NOLT_RUNNER_ROWS(NOLT_ENUMERATE)
#undef NOLT_ENUMERATE
  RunnerOpcodeCount
};

struct TRunnerRow {
  uint32_t First;
  TNoltOperatorRoutine Routine;  // nil: Call
  uint32_t Second;               // ocNone: no jump
};
constexpr TRunnerRow RunnerRows[] = {
#define NOLT_ROW(first, routine, second) {oc##first, Routine_##routine, oc##second},
    NOLT_RUNNER_ROWS(NOLT_ROW)
#undef NOLT_ROW
};
static_assert(std::size(RunnerRows) == RunnerOpcodeCount - NoltOpcodeCount);
static_assert(RunnerOpcodeCount <= 0x10000);

// The opcode an opcode word of marked code stands for.
NOLT_INLINE uint32_t BaseOpcode(uint32_t Word) {
  return Word >= NoltOpcodeCount && Word < RunnerOpcodeCount ? RunnerRows[Word - NoltOpcodeCount].First : Word;
}

// The opcode of the instruction at P, marked or not.
NOLT_INLINE uint32_t OpcodeAt(const uint8_t* P) { return BaseOpcode(Read<uint32_t>(P)); }

// The marked word of an instruction, found by its opcode, its routine and
// the next instruction's opcode: a row that runs the routine inline with that
// jump, else inline alone, else through the address with the jump.
class TRunnerRowIndex {
public:
  TRunnerRowIndex() {
    for (uint32_t K = 0; K < std::size(RunnerRows); ++K)
      Words.emplace(TKey{RunnerRows[K].First, RunnerRows[K].Routine, RunnerRows[K].Second}, NoltOpcodeCount + K);
  }
  uint32_t Word(uint32_t Op, TNoltOperatorRoutine Routine, uint32_t Next) const {
    for (const TKey& Key : {TKey{Op, Routine, Next}, TKey{Op, Routine, ocNone}, TKey{Op, nullptr, Next}}) {
      auto Found = Words.find(Key);
      if (Found != Words.end()) return Found->second;
    }
    return Op;
  }

private:
  struct TKey {
    uint32_t Op;
    TNoltOperatorRoutine Routine;
    uint32_t Next;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    size_t operator()(const TKey& K) const {
      return std::hash<const void*>()(reinterpret_cast<const void*>(K.Routine)) ^ (size_t{K.Op} << 20) ^ K.Next;
    }
  };
  std::unordered_map<TKey, uint32_t, THash> Words;
};

// Whether the operands an inline routine reaches in Ptr places of the
// operator instruction at IP all lie in memory the program allocated.
bool PtrOperandsOwned(const TNoltCodeEmitterBase& Emitter, const uint8_t* IP, uint32_t Op) {
  const TNoltOperatorRoutine Routine = Read<TNoltOperatorRoutine>(IP + NoltOperandOffset(0));
  // Assignments and taking an address ignore the right operand; taking an
  // address reads nothing.
  const bool TakesAddress = Routine == Routine_Addr;
  const bool ReadsRight = !TakesAddress && Routine != Routine_SetI32I32 && Routine != Routine_SetI32I64 &&
                          Routine != Routine_SetI64I64;
  const uint32_t N = Op - ocEval_Ptr_Ptr_Ptr;
  const EPlace Places[] = {EPlace(N / 25), EPlace(N / 5 % 5), EPlace(N % 5)};
  const bool Reached[] = {true, !TakesAddress, ReadsRight};
  uint32_t Field = 1;
  for (uint32_t K = 0; K < 3; ++K) {
    // A destination on the stack has no field.
    if (K == 0 && Places[K] == plStack) continue;
    if (Places[K] == plPtr && Reached[K] && !Emitter.IsOwnedData(Read<const void*>(IP + NoltOperandOffset(Field))))
      return false;
    Field += FieldCount(Places[K]);
  }
  return true;
}

// Marks the code. It is walked instruction by instruction first; code that
// does not read as whole instructions to its end is left as it is (it still
// runs, one instruction at a time).
void MarkCode(const TNoltCodeEmitterBase& Emitter, uint8_t* Code, int32_t Length) {
  static const TRunnerRowIndex Index;
  auto OpAt = [&](int32_t At) { return OpcodeAt(Code + At); };
  int32_t At = 0;
  while (At + 4 <= Length) {
    const uint32_t Op = OpAt(At);
    if (Op >= NoltOpcodeCount) return;
    At += static_cast<int32_t>(NoltOpcodeLength(ENoltOpcode(Op)));
  }
  if (At != Length) return;
  std::vector<bool> Starts(static_cast<size_t>(Length) + 1);
  for (At = 0; At < Length; At += static_cast<int32_t>(NoltOpcodeLength(ENoltOpcode(OpAt(At))))) Starts[At] = true;
  // Whether a method's return begins at an instruction at At.
  auto ReturnsAt = [&](int64_t At) {
    const int64_t Second = At + NoltOpcodeLength(ocPopTry);
    return At >= 0 && Second < Length && Starts[At] && OpAt(At) == ocPopTry && OpAt(Second) == ocReturnUnwind;
  };
  for (At = 0; At < Length;) {
    const uint32_t Op = OpAt(At);
    const int32_t Next = At + static_cast<int32_t>(NoltOpcodeLength(ENoltOpcode(Op)));
    // A routine not to run inline is looked up as a call.
    const bool Operator = Op >= ocEval_Ptr_Ptr_Ptr;
    const TNoltOperatorRoutine Routine = Operator && PtrOperandsOwned(Emitter, Code + At, Op)
                                             ? Read<TNoltOperatorRoutine>(Code + At + NoltOperandOffset(0))
                                             : nullptr;
    const uint32_t NextOp = Next < Length ? OpAt(Next) : ocNone;
    uint32_t Word = Op;
    if (NextOp == ocPopTry && ReturnsAt(Next)) Word = Index.Word(Op, Routine, ocReturnNext);
    else if (NextOp == ocJump && ReturnsAt(Next + Read<int64_t>(Code + Next + NoltOperandOffset(0))))
      Word = Index.Word(Op, Routine, ocJumpToReturn);
    if (Word == Op) Word = Index.Word(Op, Routine, NextOp);
    Write<uint32_t>(Code + At, Op == ocPushTry ? Op : Word);
    At = Next;
  }
}

std::string StackTraceLine(uint32_t K, const std::string& Name, const TDocPos* Pos) {
  const std::string NamePart = Name == "main" ? "\"main\"" : "function \"" + Name + "\"";
  std::string Line = "\n  " + std::to_string(K) + ") ";
  if (Pos && Pos->IsKnown()) {
    Line += "Line " + std::to_string(Pos->Line) + " in " + NamePart;
    if (!Pos->FileName.empty()) Line += " in file \"" + Pos->FileName + "\"";
  } else {
    Line += NamePart;
  }
  return Line;
}

}  // namespace

TNoltCodeRunner::TNoltCodeRunner(TNoltCodeEmitterBase* AEmitter) : Emitter(AEmitter) {}

TNoltCodeRunner::~TNoltCodeRunner() { FreePendingExceptions(); }

void TNoltCodeRunner::GetStackTrace(std::string& Text, const TNoltCodeEmitterBase* AEmitter, const TStackTraceInfo& Info,
                                    const TDocPos* DocPos) {
  auto NameOf = [&](uint64_t Target) { return AEmitter->GetCodePointerName(TCodePos{Target}); };
  Text = "Stack Trace:";
  Text += StackTraceLine(0, Info.empty() ? std::string("main") : NameOf(Info.back().Target), DocPos);
  // A recursion that overflowed would give a million lines: the middle of a
  // long trace is left out.
  constexpr size_t Ends = 50;
  const size_t Count = Info.size();
  uint32_t K = 1;
  for (size_t I = Count; I-- > 0; ++K) {
    if (Count > 2 * Ends + 1 && I == Count - Ends - 1) {
      const size_t Skipped = Count - 2 * Ends;
      Text += "\n  ... (" + std::to_string(Skipped) + " more calls)";
      I -= Skipped - 1;
      K += static_cast<uint32_t>(Skipped - 1);
      continue;
    }
    const std::string Caller = I == 0 ? std::string("main") : NameOf(Info[I - 1].Target);
    Text += StackTraceLine(K, Caller, DocPosOf(Info[I].CallSite));
  }
}

// ---- Stacks ----------------------------------------------------------------

void TNoltCodeRunner::AllocateStacks() {
  ValueStack.assign(ValueStackSize, 0);
  TryStack.resize(TryStackSize);
  TryStackCount = static_cast<uint32_t>(TryStack.size());
  CallStack.resize(CallStackSize);
  CallStackCount = static_cast<uint32_t>(CallStack.size());
  VarStacks.resize(VarStackStackSize ? VarStackStackSize : 1);
  VarStacks[0].Stack.assign(VarStackSize, 0);
  VarStackBytes = VarStackSize;
  StacksReady = true;
}

// The run loop keeps its registers in locals whose address is never taken,
// so that they stay in machine registers: a register struct in memory is
// reloaded after every byte the code stores. An operation out of line works
// on the runner's own copy, which the locals go to before it and come back
// from after it, also when it raises.
template <class F> NOLT_INLINE void TNoltCodeRunner::OutOfLine(TRegs& R, F&& Operation) {
  Spilled = R;
  try {
    Operation(Spilled);
  } catch (...) {
    R = Spilled;
    throw;
  }
  R = Spilled;
}

// Every call of a routine reserves its stack and most push a try frame, so
// the checks are inlined into the run loop and only the growth is a call.
NOLT_INLINE void TNoltCodeRunner::ReserveValueStack(TRegs& R, uint64_t Size) {
  if (ValueStack.size() < R.SP + Size) OutOfLine(R, [&](TRegs& M) { GrowValueStack(M, Size); });
}

void TNoltCodeRunner::GrowValueStack(TRegs& R, uint64_t Size) {
  const uint64_t NewSize = R.SP + Size + ValueStackSize;
  if (NewSize > MaxStackBytes) NoltException("Stack overflow");
  ValueStack.resize(NewSize);
  R.VS = ValueStack.data();
}

void TNoltCodeRunner::PushVarChunk(uint32_t Size) {
  // What may fail (memory, the stack bound) comes first: the error then
  // unwinds frames that are still as they were.
  if (VarStackIndex + 1 >= VarStacks.size()) VarStacks.resize(VarStacks.size() + (VarStackStackSize ? VarStackStackSize : 1));
  TByteArray& Chunk = VarStacks[VarStackIndex + 1].Stack;
  if (Chunk.size() < Size) ResizeVarChunk(Chunk, Size > VarStackSize ? Size : VarStackSize);
  VarStacks[VarStackIndex].SavedTop = VarStackTop;
  ++VarStackIndex;
  FramePos = 0;
  VarStackTop = Size;
  SelectVarChunk();
}

// The chunks together are bounded like the value stack: a recursion that
// never ends must fail long before the machine runs out of memory.
void TNoltCodeRunner::ResizeVarChunk(TByteArray& Chunk, uint64_t Size) {
  const uint64_t Total = VarStackBytes - Chunk.size() + Size;
  if (Total > MaxStackBytes && !PastBound) NoltException("Stack overflow");
  Chunk.resize(Size);
  VarStackBytes = Total;
}

void TNoltCodeRunner::SelectVarChunk() {
  TByteArray& Chunk = VarStacks[VarStackIndex].Stack;
  VarData = Chunk.data();
  VarSize = Chunk.size();
}

void TNoltCodeRunner::ExtendVarFrame(uint32_t Size) {
  if (FramePos == 0) {
    ResizeVarChunk(VarStacks[VarStackIndex].Stack, VarStackTop + static_cast<uint64_t>(Size));
    VarStackTop += Size;
    SelectVarChunk();
  } else if (VarStackTop == FramePos) {
    PushVarChunk(Size);
  } else {
    const uint32_t S = VarStackTop - FramePos;
    const uint32_t From = FramePos;
    PushVarChunk(Size + S);
    TVarChunk& Previous = VarStacks[VarStackIndex - 1];
    Previous.SavedTop -= S;
    std::memcpy(VarData, Previous.Stack.data() + From, S);
  }
}

NOLT_INLINE void TNoltCodeRunner::CloseFrame() {
  if (FramePos == 0 && VarStackIndex > 0) {
    --VarStackIndex;
    FramePos = VarStacks[VarStackIndex].SavedTop;
    SelectVarChunk();
  }
  VarStackTop = FramePos;
}

// A scope's locals are made right after its try frame is pushed. When they
// cannot be, the clean-up behind that try frame would release locals that
// were never made. A frame no bigger than the stack bound is made past it
// (so the stacks hold at most twice the bound), and the caller raises "Stack
// overflow" in the whole frame, whose clean-up releases the parameters as
// usual. Otherwise (memory, a frame bigger than the bound) the scope is left
// at once, a method's by its return, and the error goes on from there: its
// parameters are not released.
NOLT_COLD bool TNoltCodeRunner::MakeFrame(TRegs& R, uint32_t Size, bool Opens, bool Zeroed) {
  auto Grow = [&] {
    if (Opens) PushVarChunk(Size);
    else ExtendVarFrame(Size);
  };
  auto Finish = [&] {
    if (Zeroed) ZeroBytes(VarData + VarStackTop - Size, Size);
    R.VF = FrameBase();
  };
  std::exception_ptr Error;
  try {
    Grow();
    Finish();
    return true;
  } catch (...) {
    Error = std::current_exception();
  }
  if (Size <= MaxStackBytes) {
    bool Made = false;
    PastBound = true;
    try {
      Grow();
      Made = true;
    } catch (...) {
    }
    PastBound = false;
    if (Made) {
      Finish();
      NoltException("Stack overflow");
    }
  }
  CaptureException(R, Error);
  --TryStackPos;
  if (Opens) HandleException(R);
  else ReturnResume(R);
  return false;
}

// Opens the frame of a scope, or grows a method's frame by its locals, by
// the size the instruction at IP gives. False when it could not be made and
// the error is on its way (MakeFrame).
template <bool Opens, bool Zeroed> NOLT_INLINE bool TNoltCodeRunner::FrameOp(TRegs& R, uint8_t* IP) {
  const uint32_t Size = static_cast<uint32_t>(Field<uint64_t>(IP, 0));
  if (VarStackTop + static_cast<uint64_t>(Size) > VarSize) {
    R.IP = IP;
    bool Made = false;
    OutOfLine(R, [&](TRegs& M) { Made = MakeFrame(M, Size, Opens, Zeroed); });
    return Made;
  }
  if constexpr (Opens) FramePos = VarStackTop;
  VarStackTop += Size;
  if constexpr (Zeroed) ZeroBytes(VarData + VarStackTop - Size, Size);
  R.VF = FrameBase();
  return true;
}

// The try frame the ocPushTry at IP pushes.
NOLT_INLINE TNoltCodeRunner::TTryFrame TNoltCodeRunner::TryFrameOf(const uint8_t* IP, uint32_t StackPos) {
  return TTryFrame{reinterpret_cast<uintptr_t>(IP + Field<int64_t>(IP, 0)), Read<int32_t>(IP + NoltOperandOffset(1)), StackPos};
}

NOLT_INLINE void TNoltCodeRunner::PushTry(const TTryFrame& Frame) {
  if (TryStackPos >= TryStackCount) GrowTryStack();
  TryStack[TryStackPos++] = Frame;
}

void TNoltCodeRunner::GrowTryStack() {
  TryStack.resize(TryStack.size() + (TryStackSize ? TryStackSize : 1));
  TryStackCount = static_cast<uint32_t>(TryStack.size());
}

// A call that meets a stack bound is made all the same (the run loop then
// raises the error inside the callee, EnterTooDeep): its parameters are on
// the value stack already, and only the callee's clean-up releases them. The
// state tells the loop, which reads it after every call anyway.

// At the bound the call stack gets room for the one call more, which is not
// counted, so that the bound stays where it is.
NOLT_COLD void TNoltCodeRunner::GrowCallStack() {
  if (CallStack.size() >= MaxCallDepth) {
    if (CallStack.size() <= CallStackPos) CallStack.resize(CallStackPos + 1);
    State.store(StateTooDeep, std::memory_order_relaxed);
    return;
  }
  CallStack.resize(CallStack.size() + (CallStackSize ? CallStackSize : 1));
  CallStackCount = static_cast<uint32_t>(CallStack.size());
}

// A call's parameters are few bytes (at most 64 KiB): where their new chunk
// of the variable stack meets the bound it is taken past it.
NOLT_COLD void TNoltCodeRunner::PushParamChunk(uint32_t Size) {
  try {
    PushVarChunk(Size);
    return;
  } catch (const nlException&) {
  }
  PastBound = true;
  try {
    PushVarChunk(Size);
  } catch (...) {
    PastBound = false;
    throw;
  }
  PastBound = false;
  State.store(StateTooDeep, std::memory_order_relaxed);
}

// After a call made past a stack bound, at the callee's entry: the callee's
// own set-up runs (its try frame, its locals, its stack room) and "Stack
// overflow" is raised in that whole frame, reported at the call.
NOLT_COLD void TNoltCodeRunner::EnterTooDeep(TRegs& R) {
  uint8_t* IP = R.IP;
  if (OpcodeAt(IP) == ocPushTry) {
    PushTry(TryFrameOf(IP, R.SP));
    IP += NoltOpcodeLength(ocPushTry);
    const uint32_t Op = OpcodeAt(IP);
    bool Made = true;
    switch (Op) {
      case ocPushVarFrame: Made = FrameOp<true, false>(R, IP); break;
      case ocPushVarFrameZeroed: Made = FrameOp<true, true>(R, IP); break;
      case ocGrowVarFrame: Made = FrameOp<false, false>(R, IP); break;
      case ocGrowVarFrameZeroed: Made = FrameOp<false, true>(R, IP); break;
      default: break;
    }
    if (!Made) return;  // that error is on its way
    if (Op >= ocPushVarFrame && Op <= ocGrowVarFrameZeroed) IP += NoltOpcodeLength(ENoltOpcode(Op));
    if (OpcodeAt(IP) == ocEnsureStack) ReserveValueStack(R, Field<uint64_t>(IP, 0));
  }
  R.IP = IP;
  // Where and through which calls, as had the call itself raised it.
  auto* Info = new TJumpException();
  Info->ExceptObject = std::make_exception_ptr(nlException("Stack overflow", EmptyDocPos));
  Info->DocPos = DocPosOf(CallStack[CallStackPos - 1].CallSite);
  Info->StackTrace = StackTraceOf(CallStackPos - 1);
  Pending.ExceptionInfo = Info;
  std::rethrow_exception(Info->ExceptObject);
}

// ---- Calls, returns, unwinding ----------------------------------------------
// The frame and call operations are inlined into the run loop: script calls
// are as frequent as any instruction.

NOLT_INLINE void TNoltCodeRunner::CallScript(TRegs& R, uint64_t Target, uint32_t InstructionLength, uint64_t ParamSize) {
  if (Target == 0) NoltException("Invalid jump");
  // A call that grows a stack may have met a bound: its callee's set-up then
  // runs on its own (EnterTooDeep).
  bool Grew = false;
  if (CallStackPos >= CallStackCount) {
    GrowCallStack();
    Grew = true;
  }
  TCallFrame& F = CallStack[CallStackPos];
  F.Target = Target;
  F.CallSite = reinterpret_cast<uintptr_t>(R.IP);
  F.ReturnTo = F.CallSite + InstructionLength;
  F.SavedFramePos = FramePos;
  const uint32_t P = static_cast<uint32_t>(ParamSize);
  uint32_t SP = R.SP;
  // The fields are read once: each byte the arguments' copy stores would
  // make the compiler read them again.
  const uint32_t Top = VarStackTop;
  uint8_t* Frame;
  if (Top + static_cast<uint64_t>(P) > VarSize) {
    PushParamChunk(P);
    Grew = true;
    Frame = FrameBase();
  } else {
    FramePos = Top;
    VarStackTop = Top + P;
    Frame = VarData + Top;
  }
  if (P > 0) {
    SP -= P;
    CopyArguments(Frame, R.VS + SP, P);
  }
  R.SP = SP;
  F.SavedStackPos = SP;
  F.SavedPending = Pending;
  Pending = TPendingJump{};
  R.VF = Frame;
  ++CallStackPos;
  uint8_t* const Entry = CodeBase + Target;
  R.IP = Grew ? Entry : EnterMethod(Entry, SP);
}

// A script method begins with its try frame, the growth of its frame by its
// locals and the reservation of its stack room (marked as one row). When
// none of them needs a stack to grow they run right in the call that enters
// the method, exactly as they would one after the other; the address where
// the run goes on is returned (the entry itself when they are left to run
// on their own).
NOLT_INLINE uint8_t* TNoltCodeRunner::EnterMethod(uint8_t* Entry, uint32_t SP) {
  if (Read<uint32_t>(Entry) != ocPushTry) return Entry;
  uint8_t* const Grow = Entry + NoltOpcodeLength(ocPushTry);
  const uint32_t Word = Read<uint32_t>(Grow);
  const bool Zeroed = Word == NOLT_ROW_NAME(GrowVarFrameZeroed, Op, EnsureStack);
  if (!Zeroed && Word != NOLT_ROW_NAME(GrowVarFrame, Op, EnsureStack)) return Entry;
  static_assert(NoltOpcodeLength(ocGrowVarFrame) == NoltOpcodeLength(ocGrowVarFrameZeroed));
  uint8_t* const Ensure = Grow + NoltOpcodeLength(ocGrowVarFrame);
  const uint32_t Size = static_cast<uint32_t>(Field<uint64_t>(Grow, 0));
  const uint32_t Top = VarStackTop;
  if (TryStackPos >= TryStackCount || Top + static_cast<uint64_t>(Size) > VarSize ||
      ValueStack.size() < SP + Field<uint64_t>(Ensure, 0))
    return Entry;
  TryStack[TryStackPos++] = TryFrameOf(Entry, SP);
  VarStackTop = Top + Size;
  if (Zeroed) ZeroBytes(VarData + Top, Size);
  return Ensure + NoltOpcodeLength(ocEnsureStack);
}

// Leaves the innermost call's frames; its saved pending jump is the
// caller's to take back.
NOLT_INLINE const TNoltCodeRunner::TCallFrame& TNoltCodeRunner::PopCall(TRegs& R) {
  CloseFrame();
  const TCallFrame& F = CallStack[--CallStackPos];
  R.IP = reinterpret_cast<uint8_t*>(F.ReturnTo);
  FramePos = F.SavedFramePos;
  R.SP = F.SavedStackPos;
  R.VF = FrameBase();
  return F;
}

NOLT_INLINE void TNoltCodeRunner::Return(TRegs& R) {
  if (CallStackPos == 0) {
    R.IP = EndInstruction;
    return;
  }
  MergePending(PopCall(R).SavedPending);
}

NOLT_INLINE void TNoltCodeRunner::ReturnResume(TRegs& R) {
  // Mostly nothing is under way: the caller's pending jump comes back as it
  // was saved, and nothing continues.
  if ((reinterpret_cast<uintptr_t>(Pending.ExceptionInfo) | Pending.JumpTarget) == 0 && CallStackPos > 0) {
    Pending = PopCall(R).SavedPending;
    return;
  }
  const TPendingJump Before = Pending;
  Return(R);
  if (Pending.ExceptionInfo && Pending.ExceptionInfo == Before.ExceptionInfo)
    OutOfLine(R, [&](TRegs& M) { HandleException(M); });
  else if (Pending.JumpTarget && Pending.JumpTarget == Before.JumpTarget)
    OutOfLine(R, [&](TRegs& M) { ContinueJumpAfterReturn(M); });
}

// A stop served in a method that was called from its caller's clean-up (or
// set-up) may not unwind on from there: the caller's frame is not whole.
// It is asked again, and served once the caller has come to a safe point.
NOLT_COLD void TNoltCodeRunner::ContinueJumpAfterReturn(TRegs& R) {
  if (Pending.JumpTarget == EndJumpTarget && !AtSafePoint(R)) {
    Pending.JumpTarget = 0;
    Stop();
    return;
  }
  ContinueSafeJump(R);
}

NOLT_INLINE void TNoltCodeRunner::MergePending(const TPendingJump& Saved) {
  if (Saved.ExceptionInfo) {
    if (Pending.ExceptionInfo && Pending.ExceptionInfo != Saved.ExceptionInfo) delete Saved.ExceptionInfo;
    else Pending.ExceptionInfo = Saved.ExceptionInfo;
  }
  if (Saved.JumpTarget > Pending.JumpTarget) Pending.JumpTarget = Saved.JumpTarget;
}

void TNoltCodeRunner::SafeJump(TRegs& R, uintptr_t Target) {
  Pending.JumpTarget = Target;
  ContinueSafeJump(R);
}

void TNoltCodeRunner::HandleException(TRegs& R) {
  if (TryStackPos == 0) std::rethrow_exception(Pending.ExceptionInfo->ExceptObject);
  const TTryFrame& F = TryStack[--TryStackPos];
  R.IP = reinterpret_cast<uint8_t*>(F.Handler);
  R.SP = F.StackPos;
}

void TNoltCodeRunner::ContinueSafeJump(TRegs& R) {
  const uintptr_t T = Pending.JumpTarget;
  const bool ToEnd = T == EndJumpTarget;
  while (TryStackPos > 0) {
    const TTryFrame& F = TryStack[TryStackPos - 1];
    if ((!ToEnd && F.Handler >= T) || F.FinallyRel != -1) break;
    --TryStackPos;
  }
  if (TryStackPos > 0) {
    const TTryFrame& F = TryStack[TryStackPos - 1];
    if ((ToEnd || F.Handler < T) && F.FinallyRel != -1) {
      --TryStackPos;
      R.IP = reinterpret_cast<uint8_t*>(F.Finally());
      R.SP = F.StackPos;
      return;
    }
  }
  if (ToEnd) {
    R.IP = EndInstruction;
  } else {
    R.IP = reinterpret_cast<uint8_t*>(T);
    Pending.JumpTarget = 0;
  }
}

// A stop unwinds through the try frames from the innermost one, in the
// frame of the innermost call (or of the code the run began with). That
// frame must own the innermost try frame and be whole: a script method's
// frame (and the top level's) is neither at its entry, before its try frame
// is pushed and its locals are made and zeroed, nor in its closing clean-up,
// which runs after its try frame is gone. There the stop waits until the
// method's body begins or the method has returned. (The value stack may hold
// an expression's values at any such point, but never one that needs
// releasing: the compiler moves those there only right before the call that
// takes them.)
bool TNoltCodeRunner::AtSafePoint(const TRegs& R) const {
  if (R.IP < CodeBase || R.IP >= CodeEnd) return true;
  const uint8_t* const Entry = CallStackPos ? CodeBase + CallStack[CallStackPos - 1].Target : RunEntry;
  if (R.IP < Entry || OpcodeAt(Entry) != ocPushTry) return true;
  if (R.IP >= Entry + Field<int64_t>(Entry, 0)) return false;
  const uint8_t* Body = Entry + NoltOpcodeLength(ocPushTry);
  const uint32_t Op = OpcodeAt(Body);
  if (Op >= ocPushVarFrame && Op <= ocGrowVarFrameZeroed) Body += NoltOpcodeLength(ENoltOpcode(Op));
  if (OpcodeAt(Body) == ocEnsureStack) Body += NoltOpcodeLength(ocEnsureStack);
  return R.IP >= Body;
}

// Every finally block of every active try frame runs, innermost first, and
// the run ends. False when the stop has to wait for a safe point.
bool TNoltCodeRunner::ServeStop(TRegs& R) {
  if (!AtSafePoint(R)) return false;
  StopRequested.store(false, std::memory_order_relaxed);
  State.store(StateRunning, std::memory_order_relaxed);
  SafeJump(R, EndJumpTarget);
  return true;
}

void TNoltCodeRunner::Catch() {
  TJumpException* Info = Pending.ExceptionInfo;
  if (!Info) return;
  Handled.Active = true;
  try {
    std::rethrow_exception(Info->ExceptObject);
  } catch (const nlException& E) {
    if (E.DocPos().IsKnown()) {
      Handled.Message = E.Error();
      Handled.DocPos = E.DocPos();
    } else {
      Handled.Message = E.Message();
      if (Info->DocPos) Handled.DocPos = *Info->DocPos;
    }
  } catch (const std::exception& E) {
    Handled.Message = E.what();
    if (Info->DocPos) Handled.DocPos = *Info->DocPos;
  } catch (...) {
    Handled.Message.clear();
    if (Info->DocPos) Handled.DocPos = *Info->DocPos;
  }
  delete Info;
  Pending.ExceptionInfo = nullptr;
}

TStackTraceInfo TNoltCodeRunner::StackTraceOf(uint32_t Frames) const {
  TStackTraceInfo Info(Frames);
  for (uint32_t I = 0; I < Frames; ++I) Info[I] = TStackTraceEntry{CallStack[I].Target, CallStack[I].CallSite};
  return Info;
}

void TNoltCodeRunner::CaptureException(TRegs& R, std::exception_ptr E) {
  // Memory that runs out, wherever it was asked for, is the script's error.
  try {
    std::rethrow_exception(E);
  } catch (const std::bad_alloc&) {
    E = std::make_exception_ptr(nlException("Out of memory", EmptyDocPos));
  } catch (...) {
  }
  if (!(Pending.ExceptionInfo && Pending.ExceptionInfo->ExceptObject == E)) {
    if (!Pending.ExceptionInfo) Pending.ExceptionInfo = new TJumpException();
    Pending.ExceptionInfo->StackTrace = StackTraceOf(CallStackPos);
    Pending.ExceptionInfo->DocPos = DocPosOf(reinterpret_cast<uintptr_t>(R.IP));
  }
  Pending.ExceptionInfo->ExceptObject = E;
}

void TNoltCodeRunner::DumpCallStack(TRegs& R) {
  const int32_t Skip = Read<int32_t>(R.VS + R.SP - 12);
  uint8_t* Slot = Read<uint8_t*>(R.VS + R.SP - 8);
  R.SP -= 12;
  if (Skip < 0 || static_cast<uint32_t>(Skip) > CallStackPos) return;
  const uint32_t Frames = CallStackPos - static_cast<uint32_t>(Skip);
  const TDocPos* Pos = Skip < 1 ? DocPosOf(reinterpret_cast<uintptr_t>(R.IP)) : DocPosOf(CallStack[Frames].CallSite);
  std::string Text;
  GetStackTrace(Text, Emitter, StackTraceOf(Frames), Pos);
  MoveManaged(Slot, NewAnsi(Text));
}

void TNoltCodeRunner::FreePendingExceptions() {
  std::unordered_set<TJumpException*> Infos;
  if (Pending.ExceptionInfo) Infos.insert(Pending.ExceptionInfo);
  for (uint32_t I = 0; I < CallStackPos && I < CallStack.size(); ++I)
    if (CallStack[I].SavedPending.ExceptionInfo) Infos.insert(CallStack[I].SavedPending.ExceptionInfo);
  for (TJumpException* Info : Infos) delete Info;
  Pending = TPendingJump{};
  CallStackPos = 0;
}

// ---- Instructions ---------------------------------------------------------------

// The address of an operand at a place, its fields starting at field I.
// Addresses are formed from the stack top before the call.
template <uint32_t Op, auto Inline, auto Test, uint32_t Jump>
NOLT_INLINE void TNoltCodeRunner::ExecuteEval(TRegs& R, uint8_t*& Ip) {
  constexpr uint32_t N = Op - ocEval_Ptr_Ptr_Ptr;
  constexpr EPlace D = EPlace(N / 25), L = EPlace(N / 5 % 5), Rt = EPlace(N % 5);
  constexpr bool LeftCarriesOffset = L == plPStack && Rt == plStack;
  // A destination on the stack has no fields of its own.
  constexpr uint32_t DI = 1, LI = DI + (D == plStack ? 0 : FieldCount(D)), RI = LI + FieldCount(L) + (LeftCarriesOffset ? 1 : 0);
  constexpr uint32_t IncI = RI + FieldCount(Rt);
  constexpr bool HasInc = D == plStack || L == plStack || Rt == plStack;
  uint8_t* const IP = Ip;
  uint8_t* const Top = R.VS + R.SP;

  uint8_t* LeftSlot = nullptr;  // the stack slot of a stack-held left operand
  if constexpr (L == plStack) LeftSlot = Top - Field<int64_t>(IP, LI);
  else if constexpr (LeftCarriesOffset) LeftSlot = Top - Field<int64_t>(IP, LI);
  else if constexpr (L == plPStack) LeftSlot = Rt == plPStack ? Top - 16 : Top - 8;
  uint8_t* RightSlot = nullptr;
  if constexpr (Rt == plStack) RightSlot = Top - Field<int64_t>(IP, RI);
  else if constexpr (Rt == plPStack) RightSlot = Top - 8;

  uint8_t* const Left = L == plStack ? LeftSlot : OperandAddress<L>(IP, LI, R.VF, LeftSlot);
  uint8_t* const Right = Rt == plStack ? RightSlot : OperandAddress<Rt>(IP, RI, R.VF, RightSlot);
  uint8_t* Dest;
  if constexpr (D == plStack) Dest = LeftSlot ? LeftSlot : (RightSlot ? RightSlot : Top);
  else Dest = OperandAddress<D>(IP, DI, R.VF, nullptr);

  if constexpr (Given<Test>) {
    // A comparison and the test of its result (a stack jump, which takes
    // the result off again): the branch follows the relation itself.
    static_assert(D == plStack && (Jump == ocJumpIfTrue_Stack4 || Jump == ocJumpIfFalse_Stack4));
    const bool Holds = Test(Left, Right);
    R.SP += static_cast<uint32_t>(static_cast<int32_t>(Field<int64_t>(IP, IncI))) - 4;
    uint8_t* const J = IP + NoltOpcodeLength(ENoltOpcode(Op));
    Ip = Holds == (Jump == ocJumpIfTrue_Stack4) ? J + Field<int64_t>(J, 0) : J + NoltOpcodeLength(ENoltOpcode(Jump));
    return;
  }
  if constexpr (Given<Inline>) Inline(Dest, Left, Right);
  else Field<TNoltOperatorRoutine>(IP, 0)(Dest, Left, Right);

  if constexpr (HasInc) R.SP += static_cast<uint32_t>(static_cast<int32_t>(Field<int64_t>(IP, IncI)));
  else R.SP -= 8 * ((L == plPStack) + (Rt == plPStack));
  Ip = IP + NoltOpcodeLength(ENoltOpcode(Op));
}

template <uint32_t Op> NOLT_INLINE void TNoltCodeRunner::ExecuteJump(TRegs& R, uint8_t*& Ip) {
  constexpr uint32_t N = Op - ocJumpIfTrue_Stack1;
  constexpr bool OnZero = N >= 20;
  constexpr EPlace P = JumpPlaces[N % 20 / 4];
  constexpr uint32_t Width = 1u << (N % 4);
  uint8_t* const IP = Ip;
  const uint8_t* Value;
  if constexpr (P == plStack) {
    R.SP -= Width;
    Value = R.VS + R.SP;
  } else if constexpr (P == plPStack) {
    R.SP -= 8;
    Value = Read<uint8_t*>(R.VS + R.SP);
  } else if constexpr (P == plVar) {
    Value = R.VF + Field<int64_t>(IP, 1);
  } else if constexpr (P == plPtr) {
    Value = Field<uint8_t*>(IP, 1);
  } else {
    Value = Read<uint8_t*>(R.VF + Field<int64_t>(IP, 1)) + Field<int64_t>(IP, 2);
  }
  using TWord = std::conditional_t<Width == 1, uint8_t, std::conditional_t<Width == 2, uint16_t, std::conditional_t<Width == 4, uint32_t, uint64_t>>>;
  bool NonZero;
  if constexpr (P == plPStack || P == plPtrVar) NonZero = ReadThrough<TWord>(Value) != 0;
  else NonZero = Read<TWord>(Value) != 0;
  Ip = NonZero != OnZero ? IP + Field<int64_t>(IP, 0) : IP + NoltOpcodeLength(ENoltOpcode(Op));
}

// Native calls: the routine from its place, the result to its place.
template <uint32_t Op> NOLT_INLINE void TNoltCodeRunner::ExecuteNative(TRegs& R, uint8_t*& Ip) {
  uint8_t* const IP = Ip;
  constexpr const TNoltOpcodeInfo& Info = NoltOpcodeInfo[Op];
  constexpr uint32_t Count = Info.OperandCount;
  // The routine place: Var (one field), PtrVar (VarOff, PtrOff) or Ptr.
  constexpr bool RoutineInPtrVar = (Op >= ocInvokeFuncPtrVar_Stack && Op <= ocInvokeFuncPtrVar_Ptr) || Op == ocInvokeProcPtrVar;
  constexpr bool RoutineInPtr = Op == ocInvokeProcPtr || Op >= ocInvokeFuncPtr_Stack;
  // PtrVar_Var and PtrVar_PtrVar put the result's variable before the
  // routine's pointer offset.
  constexpr bool ResultBeforeRoutineOffset = Op == ocInvokeFuncPtrVar_Var || Op == ocInvokeFuncPtrVar_PtrVar;
  void* Routine;
  if constexpr (RoutineInPtr) Routine = Read<void*>(Field<uint8_t*>(IP, 0));
  else if constexpr (RoutineInPtrVar)
    Routine = ReadThrough<void*>(Read<uint8_t*>(R.VF + Field<int64_t>(IP, 0)) + Field<int64_t>(IP, ResultBeforeRoutineOffset ? 2 : 1));
  else Routine = Read<void*>(R.VF + Field<int64_t>(IP, 0));
  if (Routine == nullptr) NoltException("Call of a nil native routine");

  constexpr bool IsProc = Op <= ocInvokeProcPtr;
  constexpr bool ResultOnStack = Op == ocInvokeFuncVar_Stack || Op == ocInvokeFuncPtrVar_Stack || Op == ocInvokeFuncPtr_Stack;
  const uint64_t ParamSize = Field<uint64_t>(IP, ResultOnStack ? Count - 2 : Count - 1);
  uint8_t* const Params = R.VS + R.SP - ParamSize;
  // The routine reads its arguments as an array of addresses. A value an
  // enclosing call has pushed already (an Int32) can leave that array off
  // its alignment; the routine then reads an aligned copy.
  void* Args = Params;
  alignas(8) uint8_t AlignedArgs[256];
  if ((reinterpret_cast<uintptr_t>(Params) & 7) != 0 && ParamSize <= sizeof AlignedArgs) {
    std::memcpy(AlignedArgs, Params, ParamSize);
    Args = AlignedArgs;
  }
  if constexpr (IsProc) {
    reinterpret_cast<void (*)(void**)>(Routine)(static_cast<void**>(Args));
    R.SP -= static_cast<uint32_t>(ParamSize);
  } else {
    uint8_t* Result;
    constexpr uint32_t RoutineFields = RoutineInPtrVar ? 2 : 1;
    constexpr uint32_t ResI = ResultBeforeRoutineOffset ? 1 : RoutineFields;
    if constexpr (ResultOnStack) Result = Params;
    else if constexpr (Op == ocInvokeFuncVar_PStack || Op == ocInvokeFuncPtrVar_PStack || Op == ocInvokeFuncPtr_PStack)
      Result = Read<uint8_t*>(Params);
    else if constexpr (Op == ocInvokeFuncVar_Var || Op == ocInvokeFuncPtrVar_Var || Op == ocInvokeFuncPtr_Var)
      Result = R.VF + Field<int64_t>(IP, ResI);
    else if constexpr (Op == ocInvokeFuncVar_PtrVar || Op == ocInvokeFuncPtrVar_PtrVar || Op == ocInvokeFuncPtr_PtrVar)
      Result = Read<uint8_t*>(R.VF + Field<int64_t>(IP, ResI)) + Field<int64_t>(IP, ResultBeforeRoutineOffset ? 3 : ResI + 1);
    else Result = Field<uint8_t*>(IP, ResI);
    reinterpret_cast<void (*)(void**, void*)>(Routine)(static_cast<void**>(Args), Result);
    R.SP -= static_cast<uint32_t>(ParamSize);
    if constexpr (ResultOnStack) R.SP += static_cast<uint32_t>(static_cast<int32_t>(Field<int64_t>(IP, Count - 1)));
  }
  Ip = IP + Info.Length();
}

template <uint32_t Op> NOLT_INLINE void TNoltCodeRunner::Execute(TRegs& R, uint8_t*& Ip) {
  uint8_t* const IP = Ip;
  constexpr uint32_t Length = NoltOpcodeLength(ENoltOpcode(Op));
  if constexpr (Op >= ocEval_Ptr_Ptr_Ptr) {
    ExecuteEval<Op>(R, Ip);
  } else if constexpr (Op >= ocJumpIfTrue_Stack1) {
    ExecuteJump<Op>(R, Ip);
  } else if constexpr (Op >= ocInvokeProcVar && Op <= ocInvokeFuncPtr_Ptr) {
    ExecuteNative<Op>(R, Ip);
  } else if constexpr (Op == ocIsScriptMethod) {
    R.SP -= 8;
    const uint64_t V = Read<uint64_t>(R.VS + R.SP);
    const uintptr_t Base = reinterpret_cast<uintptr_t>(CodeBase), At = Base + V;
    const bool Inside = At >= Base && At + 4 >= At && At + 4 <= reinterpret_cast<uintptr_t>(CodeEnd);
    Write<int32_t>(R.VS + R.SP, Inside && OpcodeAt(CodeBase + V) == ocPushTry ? -1 : 0);
    R.SP += 4;
    Ip = IP + Length;
  } else if constexpr (Op == ocGetExceptionMessage) {
    R.SP -= 8;
    MoveManaged(Read<uint8_t*>(R.VS + R.SP), NewAnsi(Handled.Active ? Handled.Message : std::string()));
    Ip = IP + Length;
  } else if constexpr (Op == ocGetExceptionLocation) {
    Write<const TDocPos*>(R.VS + R.SP, Handled.Active ? &Handled.DocPos : nullptr);
    R.SP += 8;
    Ip = IP + Length;
  } else if constexpr (Op == ocGetCallerLocation) {
    Write<const TDocPos*>(R.VS + R.SP, CallStackPos > 0 ? DocPosOf(CallStack[CallStackPos - 1].CallSite) : nullptr);
    R.SP += 8;
    Ip = IP + Length;
  } else if constexpr (Op == ocGetCallerAddress) {
    Write<uint64_t>(R.VS + R.SP, CallStackPos >= 2 ? CallStack[CallStackPos - 2].Target : 0);
    R.SP += 8;
    Ip = IP + Length;
  } else if constexpr (Op == ocGetScriptMethodName) {
    uint8_t* Slot = R.VS + R.SP - 8;
    StoreShort(Slot, Emitter->GetCodePointerName(TCodePos{Read<uint64_t>(Slot)}));
    R.SP += 248;
    Ip = IP + Length;
  } else if constexpr (Op == ocDumpCallStack) {
    R.IP = IP;
    OutOfLine(R, [&](TRegs& M) { DumpCallStack(M); });
    Ip = R.IP;
    Ip = IP + Length;
  } else if constexpr (Op == ocEnsureStack || Op == ocZeroStackTop || Op == ocGrowStack) {
    const uint64_t Size = Field<uint64_t>(IP, 0);
    ReserveValueStack(R, Size);
    if constexpr (Op == ocZeroStackTop) ZeroBytes(R.VS + R.SP, Size);
    if constexpr (Op == ocGrowStack) R.SP += static_cast<uint32_t>(Size);
    Ip = IP + Length;
  } else if constexpr (Op >= ocPushVarFrame && Op <= ocGrowVarFrameZeroed) {
    constexpr bool Opens = Op == ocPushVarFrame || Op == ocPushVarFrameZeroed;
    constexpr bool Zeroed = Op == ocPushVarFrameZeroed || Op == ocGrowVarFrameZeroed;
    if (!FrameOp<Opens, Zeroed>(R, IP)) {
      Ip = R.IP;
      return;
    }
    Ip = IP + Length;
  } else if constexpr (Op == ocPopStackToVar) {
    const uint64_t Size = Field<uint64_t>(IP, 0);
    R.SP -= static_cast<uint32_t>(Size);
    CopyBytes(R.VF + Field<int64_t>(IP, 1), R.VS + R.SP, Size);
    Ip = IP + Length;
  } else if constexpr (Op == ocPushVarToStack) {
    const uint64_t Size = Field<uint64_t>(IP, 0);
    uint8_t* Var = R.VF + Field<int64_t>(IP, 1);
    CopyBytes(R.VS + R.SP, Var, Size);
    ZeroBytes(Var, Size);
    R.SP += static_cast<uint32_t>(Size);
    Ip = IP + Length;
  } else if constexpr (Op == ocPopVarFrame) {
    CloseFrame();
    R.VF = FrameBase();
    Ip = IP + Length;
  } else if constexpr (Op == ocJumpFromStack) {
    const uint64_t Target = Read<uint64_t>(R.VS + R.SP - 8);
    if (Target == 0) NoltException("Invalid jump");
    R.SP -= 8;
    R.IP = IP;
    OutOfLine(R, [&](TRegs& M) { SafeJump(M, reinterpret_cast<uintptr_t>(CodeBase) + Target); });
    Ip = R.IP;
  } else if constexpr (Op == ocJumpSafe) {
    R.IP = IP;
    // In addresses, not pointers: the end of the code is the offset with all
    // bits set, one before the code's start.
    OutOfLine(R, [&](TRegs& M) { SafeJump(M, reinterpret_cast<uintptr_t>(CodeBase) + Field<uint64_t>(IP, 0)); });
    Ip = R.IP;
  } else if constexpr (Op == ocJumpSafeRelative) {
    R.IP = IP;
    OutOfLine(R, [&](TRegs& M) { SafeJump(M, reinterpret_cast<uintptr_t>(IP + Field<int64_t>(IP, 0))); });
    Ip = R.IP;
  } else if constexpr (Op == ocPushTry) {
    PushTry(TryFrameOf(IP, R.SP));
    Ip = IP + Length;
  } else if constexpr (Op == ocPopTry) {
    --TryStackPos;
    Ip = IP + Length;
  } else if constexpr (Op == ocEndTry) {
    R.IP = IP + Length;
    if (Pending.ExceptionInfo) OutOfLine(R, [&](TRegs& M) { HandleException(M); });
    else if (Pending.JumpTarget) OutOfLine(R, [&](TRegs& M) { ContinueSafeJump(M); });
    Ip = R.IP;
    Handled.Active = false;
  } else if constexpr (Op == ocCatchException) {
    Catch();
    Ip = IP + Length;
  } else if constexpr (Op == ocReraise) {
    Ip = IP + Length;
    if (!Handled.Active) NoltException("It's impossible!");
    NoltException(Handled.Message, Handled.DocPos);
  } else if constexpr (Op == ocReturn) {
    R.IP = IP;
    Return(R);
    Ip = R.IP;
  } else if constexpr (Op == ocReturnUnwind) {
    R.IP = IP;
    ReturnResume(R);
    Ip = R.IP;
  } else if constexpr (Op == ocInvokeScriptVar) {
    R.IP = IP;
    CallScript(R, Read<uint64_t>(R.VF + Field<int64_t>(IP, 0)), Length, Field<uint64_t>(IP, 1));
    Ip = R.IP;
  } else if constexpr (Op == ocInvokeScriptPtrVar) {
    R.IP = IP;
    CallScript(R, ReadThrough<uint64_t>(Read<uint8_t*>(R.VF + Field<int64_t>(IP, 0)) + Field<int64_t>(IP, 1)), Length,
               Field<uint64_t>(IP, 2));
    Ip = R.IP;
  } else if constexpr (Op == ocInvokeScriptPtr) {
    R.IP = IP;
    CallScript(R, Read<uint64_t>(Field<uint8_t*>(IP, 0)), Length, Field<uint64_t>(IP, 1));
    Ip = R.IP;
  } else if constexpr (Op == ocJumpAbsolute) {
    const uint64_t Target = Field<uint64_t>(IP, 0);
    if (Target == 0) NoltException("Invalid jump");
    Ip = CodeBase + Target;
  } else if constexpr (Op == ocJump) {
    Ip = IP + Field<int64_t>(IP, 0);
  } else {
    static_assert(Op == ocHalt, "every opcode has a handler");
  }
}

// The dispatch's helpers: plain functions, so that unoptimised builds call
// them rather than give their temporaries slots in the loop's frame
// (optimised builds measured faster with the raise and state test in place).
namespace {
inline uint32_t OpcodeWord(const uint8_t* IP) {
  uint32_t Word;
  std::memcpy(&Word, IP, sizeof Word);
  return Word;
}
#ifndef __OPTIMIZE__
[[noreturn]] NOLT_COLD void BadOpcode() { NoltException("It's impossible!"); }
#endif
}  // namespace

// Unoptimised builds give the run loop a stack slot for every local of
// everything inlined into it, which for all the rows is hundreds of KiB
// with the sanitizers (and nested runs overflowed): there a row is a call.
// A fault in a routine a row calls is still one inside a call of the loop.
#ifdef __OPTIMIZE__
#define NOLT_ROW_INLINE NOLT_INLINE
#else
#define NOLT_ROW_INLINE __attribute__((noinline))
#endif

// Runs a marked instruction; false when its first instruction (no operator:
// a frame that cannot be made goes to its error) left for elsewhere and the
// second did not run.
template <uint32_t First, auto Routine, auto Relation, uint32_t Second>
NOLT_ROW_INLINE bool TNoltCodeRunner::ExecuteRow(TRegs& R, uint8_t*& IP) {
  if constexpr (First < ocEval_Ptr_Ptr_Ptr) {
    uint8_t* const Next = IP + NoltOpcodeLength(ENoltOpcode(First));
    Execute<First>(R, IP);
    if (IP != Next) return false;
    Execute<Second>(R, IP);
  } else if constexpr (Given<Relation> && Second != ocNone) {
    ExecuteEval<First, Routine, Relation, Second>(R, IP);
  } else {
    ExecuteEval<First, Routine>(R, IP);
    if constexpr (Second == ocReturnNext || Second == ocJumpToReturn) {
      if constexpr (Second == ocJumpToReturn) IP += Field<int64_t>(IP, 0);
      Execute<ocPopTry>(R, IP);
      Execute<ocReturnUnwind>(R, IP);
    } else if constexpr (Second != ocNone) {
      Execute<Second>(R, IP);
    }
  }
  return true;
}

// A pause or stop is seen after every instruction that may transfer control
// or run native code: every loop and every call passes one, and the
// straight runs between them are short and end.
constexpr bool ChecksState(uint32_t Op) {
  return (Op >= ocJumpFromStack && Op <= ocJumpSafeRelative) || Op == ocEndTry ||
         (Op >= ocReturn && Op < ocEval_Ptr_Ptr_Ptr) || Op == ocReturnNext || Op == ocJumpToReturn;
}

// Executes instructions while the state is running; returns false when an
// ocHalt was reached. Dispatch goes through one table of label addresses
// generated from the opcode list. The instruction pointer lives in a local
// whose address is never taken, so it stays in a machine register; R.IP
// receives it on every way out and around the slow operations.
// StepFirst runs the first instruction whatever the state: a stop waiting
// for a safe point moves on to the next place the state is read.
// Not inlined: the fault guard finds the loop as the frame just below its
// caller's.
__attribute__((noinline)) bool TNoltCodeRunner::RunLoop(TRegs& Shared, bool StepFirst) {
  TRegs R = Shared;
  uint8_t* IP = R.IP;
#ifndef __OPTIMIZE__
  // One variable for every dispatch, and no temporaries in it: unoptimised
  // builds give each its own stack slot, per dispatch.
  uint32_t Opcode;
#endif
  try {
#define NOLT_LABEL_ADDRESS(name, ...) &&Op_##name,
#define NOLT_ROW_LABEL_ADDRESS(first, routine, second) &&NOLT_ROW_NAME(first, routine, second),
  static void* const Handlers[RunnerOpcodeCount] = {NOLT_OPCODES(NOLT_LABEL_ADDRESS, NOLT_LABEL_ADDRESS)
                                                        NOLT_RUNNER_ROWS(NOLT_ROW_LABEL_ADDRESS)};
#undef NOLT_ROW_LABEL_ADDRESS
#undef NOLT_LABEL_ADDRESS
#ifdef __OPTIMIZE__
#define NOLT_KEEPS_RUNNING() (State.load(std::memory_order_relaxed) == StateRunning)
#define NOLT_BAD_OPCODE() NoltException("It's impossible!")
#define NOLT_OPCODE const uint32_t Opcode
#else
#define NOLT_KEEPS_RUNNING() KeepsRunning()
#define NOLT_BAD_OPCODE() BadOpcode()
#define NOLT_OPCODE Opcode
#endif
#define NOLT_DISPATCH(CheckState)                       \
  do {                                                  \
    if (CheckState && !NOLT_KEEPS_RUNNING()) {          \
      R.IP = IP;                                        \
      Shared = R;                                       \
      return true;                                      \
    }                                                   \
    NOLT_OPCODE = OpcodeWord(IP);                       \
    if (Opcode >= RunnerOpcodeCount) NOLT_BAD_OPCODE(); \
    goto* Handlers[Opcode];                             \
  } while (0)

  NOLT_DISPATCH(!StepFirst);
#define NOLT_HANDLER(name, ...)               \
  Op_##name:                                  \
  if constexpr (oc##name == ocHalt) {         \
    R.IP = IP;                                \
    Shared = R;                               \
    return false;                             \
  } else {                                    \
    Execute<oc##name>(R, IP);                 \
    NOLT_DISPATCH(ChecksState(oc##name));     \
  }
  NOLT_OPCODES(NOLT_HANDLER, NOLT_HANDLER)
#undef NOLT_HANDLER
#define NOLT_ROW_HANDLER(first, routine, second)                                                  \
  NOLT_ROW_NAME(first, routine, second):                                                          \
  if (!ExecuteRow<oc##first, Routine_##routine, Relation_##routine, oc##second>(R, IP))           \
    NOLT_DISPATCH(ChecksState(oc##first));                                                        \
  NOLT_DISPATCH(oc##second != ocNone && ChecksState(oc##second));
  NOLT_RUNNER_ROWS(NOLT_ROW_HANDLER)
#undef NOLT_ROW_HANDLER
#undef NOLT_DISPATCH
#undef NOLT_KEEPS_RUNNING
#undef NOLT_BAD_OPCODE
#undef NOLT_OPCODE
  } catch (...) {
    R.IP = IP;
    Shared = R;
    throw;
  }
}

// ---- Run ------------------------------------------------------------------

void TNoltCodeRunner::RaiseRuntimeError(const std::exception_ptr& E) {
  State.store(StateStopped, std::memory_order_relaxed);
  std::string Trace;
  const TJumpException* Info = Pending.ExceptionInfo;
  GetStackTrace(Trace, Emitter, Info ? Info->StackTrace : TStackTraceInfo(), Info ? Info->DocPos : nullptr);
  const bool IsPending = Info && Info->ExceptObject == E;
  const TDocPos Pos = IsPending && Info->DocPos ? *Info->DocPos : TDocPos();
  FreePendingExceptions();
  try {
    std::rethrow_exception(E);
  } catch (const nlException& X) {
    if (X.DocPos().IsKnown()) NoltExceptionRuntime(X, Trace);
    NoltExceptionRuntime(X, Trace, Pos);
  } catch (const std::exception& X) {
    NoltExceptionRuntime(X, Trace, Pos);
  }
}

void TNoltCodeRunner::EndByFatalFault() {
  const std::exception_ptr E = Pending.ExceptionInfo->ExceptObject;  // outlives the pending info
  try {
    RaiseRuntimeError(E);
  } catch (const nlException& X) {
    NoltEndByFatalFault(X);
  }
}

void TNoltCodeRunner::RunGuarded(TRegs& R) {
  bool StepFirst = false;
  for (;;) {
    bool HandledHere = false;
    bool Halted = false;
    try {
      TNoltFaultGuard Guard;
      Halted = !RunLoop(R, StepFirst);
      if (!Halted && State.load(std::memory_order_relaxed) == StateTooDeep) {
        State.store(StopRequested.load(std::memory_order_relaxed) ? StateStopped : StateRunning,
                    std::memory_order_relaxed);
        EnterTooDeep(R);
      }
    } catch (const nlFatalFault&) {
      CaptureException(R, std::current_exception());
      EndByFatalFault();
    } catch (...) {
      CaptureException(R, std::current_exception());
      HandleException(R);
      HandledHere = true;
    }
    StepFirst = false;
    const int32_t S = State.load(std::memory_order_relaxed);
    if (Halted && !HandledHere) {
      // The code has ended: a stop that came meanwhile has nothing left to
      // unwind.
      if (S == StateStopped) StopRequested.store(false, std::memory_order_relaxed);
      return;
    }
    if (S == StatePaused) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (S == StateStopped) {
      StepFirst = !ServeStop(R);
    }
  }
}

void TNoltCodeRunner::Run(uint64_t StartOffset, const TByteArray& InitialVarData) {
  State.store(StopRequested.load(std::memory_order_relaxed) ? StateStopped : StateRunning, std::memory_order_relaxed);
  CodeBase = Emitter->CodeAddress();
  CodeEnd = CodeBase + Emitter->CodeLength();
  if (!Emitter->RunnerReady) {
    MarkCode(*Emitter, CodeBase, Emitter->CodeLength());
    Emitter->RunnerReady = true;
  }
  EndJumpTarget = reinterpret_cast<uintptr_t>(CodeBase) - 1;
  if (!StacksReady) AllocateStacks();
  VarStackIndex = 0;
  VarStackTop = static_cast<uint32_t>(InitialVarData.size());
  if (!InitialVarData.empty()) {
    if (VarStacks[0].Stack.size() < InitialVarData.size()) ResizeVarChunk(VarStacks[0].Stack, InitialVarData.size());
    std::memcpy(VarStacks[0].Stack.data(), InitialVarData.data(), InitialVarData.size());
  }
  SelectVarChunk();
  Handled = THandledException{};
  ValueStackPos = FramePos = TryStackPos = CallStackPos = 0;
  Pending = TPendingJump{};

  RunEntry = CodeBase + StartOffset;
  TRegs R{RunEntry, ValueStack.data(), 0, FrameBase()};
  try {
    RunGuarded(R);
  } catch (...) {
    ValueStackPos = R.SP;
    std::exception_ptr E = std::current_exception();
    bool IsError = false;
    try {
      std::rethrow_exception(E);
    } catch (const std::exception&) {
      IsError = true;
    } catch (...) {
    }
    if (IsError) RaiseRuntimeError(E);
    State.store(StateStopped, std::memory_order_relaxed);
    FreePendingExceptions();
    throw;
  }
  ValueStackPos = R.SP;
  State.store(StateStopped, std::memory_order_relaxed);
  FreePendingExceptions();
}
