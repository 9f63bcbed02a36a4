// The bytecode interpreter. One runner executes one thread of script code
// with its own value stack, variable stack (a list of chunks holding the
// frames of script methods), try stack and call stack; several runners may
// run the same code at once and share its global variables. Another thread
// may pause, resume and stop a running runner: each is one relaxed store to
// State, which the run loop reads at its start and after every jump, call and
// return.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/foundation/nlbase.h"
#include "engine/foundation/nlcodeemitter.h"

struct TStackTraceEntry {
  uint64_t Target;    // code offset of the called method
  uintptr_t CallSite; // address of the call instruction
};
using TStackTraceInfo = std::vector<TStackTraceEntry>;

class TNoltCodeRunner : public TNoltBaseClass {
public:
  enum : int32_t { StatePaused = 0, StateStopped = 1, StateRunning = 2 };

private:
  // Set by a call made past a stack bound, for the run loop (EnterTooDeep);
  // outside the runner it reads as running.
  static constexpr int32_t StateTooDeep = 3;

public:

  explicit TNoltCodeRunner(TNoltCodeEmitterBase* Emitter);
  ~TNoltCodeRunner() override;

  // Runs from StartOffset until an ocHalt is reached or a stop has been
  // served. A non-empty InitialVarData is copied to the start of the variable
  // stack and forms the frame of the script method that begins there. Errors
  // no script try frame handles leave as "Runtime error: "%s"" with the
  // failing position and a stack trace.
  void Run(uint64_t StartOffset = 0, const TByteArray& InitialVarData = {});

  // Callable from any thread.
  void Pause() { State.store(StatePaused, std::memory_order_relaxed); }
  void Resume() { State.store(StateRunning, std::memory_order_relaxed); }
  // A stop made before Run starts (while the script still compiles) is kept
  // and served as soon as the run begins.
  void Stop() {
    StopRequested.store(true, std::memory_order_relaxed);
    State.store(StateStopped, std::memory_order_relaxed);
  }
  int32_t GetState() const {
    const int32_t S = State.load(std::memory_order_relaxed);
    return S == StateTooDeep ? StateRunning : S;
  }

  // "Stack Trace:" and one line per frame, innermost first.
  static void GetStackTrace(std::string& Text, const TNoltCodeEmitterBase* Emitter, const TStackTraceInfo& Info,
                            const TDocPos* DocPos);

  // Initial size and growth step of each stack; may be changed until the
  // first Run.
  uint64_t ValueStackSize = 0x2000;
  uint64_t VarStackSize = 0x4000;
  uint64_t VarStackStackSize = 0x40;
  uint64_t TryStackSize = 0x80;
  uint64_t CallStackSize = 0x80;

  // Bounds that turn a recursion without end into the run-time error "Stack
  // overflow": script calls in progress, and bytes of the value stack and of
  // the variable stack each. Checked only when a stack grows.
  uint64_t MaxCallDepth = 1000000;
  uint64_t MaxStackBytes = uint64_t(1) << 28;

private:
  struct TJumpException {
    std::exception_ptr ExceptObject;
    const TDocPos* DocPos = nullptr;
    TStackTraceInfo StackTrace;
  };
  struct TPendingJump {
    TJumpException* ExceptionInfo = nullptr;
    uintptr_t JumpTarget = 0;  // code address, 0 = none
  };
  struct TTryFrame {
    uintptr_t Handler;
    // Where the finally block is, as the instruction gives it: -1 none, -2
    // the handler itself, else its distance from the handler.
    int32_t FinallyRel;
    // The value-stack top when the frame was pushed: a handler or finally
    // block entered from the middle of an expression starts from it, so what
    // the interrupted expression had pushed does not stay behind.
    uint32_t StackPos;
    uintptr_t Finally() const { return FinallyRel == -1 ? 0 : FinallyRel == -2 ? Handler : Handler + FinallyRel; }
  };
  struct TCallFrame {
    uint64_t Target;
    uintptr_t CallSite;
    uintptr_t ReturnTo;
    uint32_t SavedStackPos;
    uint32_t SavedFramePos;
    TPendingJump SavedPending;
  };
  struct TVarChunk {
    TByteArray Stack;
    uint32_t SavedTop = 0;
  };
  struct THandledException {
    bool Active = false;
    std::string Message;
    TDocPos DocPos;
  };
  // The registers of the run loop, kept in locals while it runs.
  struct TRegs {
    uint8_t* IP;
    uint8_t* VS;   // value stack base
    uint32_t SP;   // value stack top
    uint8_t* VF;   // current frame base
  };

  template <uint32_t Op> void Execute(TRegs& R, uint8_t*& IP);
  template <uint32_t First, auto Routine, auto Relation, uint32_t Second> bool ExecuteRow(TRegs& R, uint8_t*& IP);
  template <uint32_t Op> void ExecuteJump(TRegs& R, uint8_t*& IP);
  // Inline: the routine to run in place of the instruction's own; Test and
  // Jump: a relation whose result the jump after the instruction tests
  // (nullptr: none).
  template <uint32_t Op, auto Inline = nullptr, auto Test = nullptr, uint32_t Jump = 0>
  void ExecuteEval(TRegs& R, uint8_t*& IP);
  template <uint32_t Op> void ExecuteNative(TRegs& R, uint8_t*& IP);
  bool RunLoop(TRegs& Shared, bool StepFirst);
  template <class F> void OutOfLine(TRegs& R, F&& Operation);
  bool KeepsRunning() const { return State.load(std::memory_order_relaxed) == StateRunning; }
  void RunGuarded(TRegs& R);
  [[noreturn]] void RaiseRuntimeError(const std::exception_ptr& E);
  [[noreturn]] void EndByFatalFault();

  void AllocateStacks();
  uint8_t* FrameBase() { return VarData + FramePos; }
  void SelectVarChunk();
  void ResizeVarChunk(TByteArray& Chunk, uint64_t Size);
  void ReserveValueStack(TRegs& R, uint64_t Size);
  void GrowValueStack(TRegs& R, uint64_t Size);
  void PushVarChunk(uint32_t Size);
  void ExtendVarFrame(uint32_t Size);
  bool MakeFrame(TRegs& R, uint32_t Size, bool Opens, bool Zeroed);
  template <bool Opens, bool Zeroed> bool FrameOp(TRegs& R, uint8_t* IP);
  void CloseFrame();
  static TTryFrame TryFrameOf(const uint8_t* IP, uint32_t StackPos);
  void PushTry(const TTryFrame& Frame);
  void GrowTryStack();
  void GrowCallStack();
  void PushParamChunk(uint32_t Size);
  void EnterTooDeep(TRegs& R);
  void CallScript(TRegs& R, uint64_t Target, uint32_t InstructionLength, uint64_t ParamSize);
  uint8_t* EnterMethod(uint8_t* Entry, uint32_t SP);
  const TCallFrame& PopCall(TRegs& R);
  void Return(TRegs& R);
  void ReturnResume(TRegs& R);
  void SafeJump(TRegs& R, uintptr_t Target);
  void HandleException(TRegs& R);
  void ContinueSafeJump(TRegs& R);
  void ContinueJumpAfterReturn(TRegs& R);
  void MergePending(const TPendingJump& Saved);
  bool AtSafePoint(const TRegs& R) const;
  bool ServeStop(TRegs& R);
  void Catch();
  void CaptureException(TRegs& R, std::exception_ptr E);
  TStackTraceInfo StackTraceOf(uint32_t Frames) const;
  void DumpCallStack(TRegs& R);
  void FreePendingExceptions();

  TNoltCodeEmitterBase* Emitter;
  TRegs Spilled{};  // the run loop's registers while an operation runs out of line
  std::atomic<int32_t> State{StatePaused};
  std::atomic<bool> StopRequested{false};

  uint8_t* CodeBase = nullptr;
  uint8_t* CodeEnd = nullptr;
  uintptr_t EndJumpTarget = 0;
  uint8_t* RunEntry = nullptr;  // where the run began: the top level's entry  // the code base minus one: the end of the code as a jump target

  TByteArray ValueStack;
  uint32_t ValueStackPos = 0;
  uint32_t VarStackIndex = 0;
  uint32_t FramePos = 0;
  uint32_t VarStackTop = 0;
  // The current chunk's bytes, kept apart from the chunk list because every
  // call and return reaches them.
  uint8_t* VarData = nullptr;
  uint64_t VarSize = 0;
  uint64_t VarStackBytes = 0;  // all chunks together
  bool PastBound = false;      // a frame is being made past MaxStackBytes
  std::vector<TVarChunk> VarStacks;
  std::vector<TTryFrame> TryStack;
  uint32_t TryStackPos = 0;
  // The lengths of the try and call stacks as counts: every call checks
  // them, and a vector's length of frames costs a division.
  uint32_t TryStackCount = 0;
  TPendingJump Pending;
  std::vector<TCallFrame> CallStack;
  uint32_t CallStackPos = 0;
  uint32_t CallStackCount = 0;
  bool StacksReady = false;
  THandledException Handled;
};
