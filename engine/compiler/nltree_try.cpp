#include "engine/compiler/nltree_try.h"

#include "engine/compiler/nltree_jumps.h"

namespace {
// The finally operand of a try frame: the handler is an except block with
// no finally block, or the handler is the finally block.
constexpr int32_t TryExceptOnly = -1;
constexpr int32_t TryFinallyOnly = -2;
}  // namespace

TNoltTree_Try::~TNoltTree_Try() {
  FreeChild(Body);
  FreeChild(ExceptBody);
  FreeChild(FinallyBody);
}

void TNoltTree_Try::DeleteChild(TNoltTree_Base* node) {
  if (node == Body) Body = nullptr;
  if (node == ExceptBody) ExceptBody = nullptr;
  if (node == FinallyBody) FinallyBody = nullptr;
}

TResVar TNoltTree_Try::Compile(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  TResVar result;
  bool tracking = e->StackTracking;
  e->StackTracking = false;
  int32_t pushTry = e->EmitPushTry(TCodeOffset{0}, 0, offset, &Pos);
  e->StackTracking = tracking;
  auto rewritePushTry = [&](int32_t handler, int32_t finallyOperand) {
    int32_t at = pushTry;
    e->EmitPushTry(TCodeOffset{static_cast<int64_t>(handler) - pushTry}, finallyOperand, at, &Pos);
  };

  if (Body) Body->CompileToTemporary(offset, result, 0);
  e->EmitPopTry(offset, &Pos);

  int32_t exceptStart = 0;
  if (ExceptBody) {
    int32_t skip = EmitJumpPlaceholder(e, offset, &ExceptBody->Pos);
    exceptStart = CodePosition(e, offset);
    if (!FinallyBody) rewritePushTry(exceptStart, TryExceptOnly);
    e->EmitCatchException(offset, &ExceptBody->Pos);
    TResVar handled;
    ExceptBody->CompileToTemporary(offset, handled, 0);
    handled.Spill(1);
    PatchJump(e, skip, CodePosition(e, offset), &ExceptBody->Pos);
  }
  if (FinallyBody) {
    int32_t finallyStart = CodePosition(e, offset);
    if (ExceptBody) rewritePushTry(exceptStart, finallyStart - exceptStart);
    else rewritePushTry(finallyStart, TryFinallyOnly);
    TResVar done;
    FinallyBody->CompileToTemporary(offset, done, 0);
    done.Spill(1);
  }
  e->EmitEndTry(offset, &Pos);
  return result;
}
