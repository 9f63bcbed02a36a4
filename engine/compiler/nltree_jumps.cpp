/*
 * Emits jumps before their targets are known, then writes the same instruction again at its
 * recorded place with the real distance. Jumps sharing a target collect in a list; a lone jump is
 * a position the caller keeps and must patch. Distances count from the start of the jump itself:
 * one at 40 aimed at 100 gets 60.
 */
#include "engine/compiler/nltree_jumps.h"


int32_t CodePosition(TNoltCodeEmitter* emitter, int32_t offset) {
  // When appending, the answer moves with each emit, so ask only once the code before the target
  // is out.
  return offset < 0 ? emitter->CodeLength() : offset;
}

void AddFlowJump(TNoltCodeEmitter* emitter, TNoltFlowJumps& jumps, bool jumpSafe, int32_t& offset,
                 PDocPos pos) {
  TNoltFlowStatement jump;
  jump.CodeOffset = jumpSafe ? emitter->EmitJumpSafeRelative(TCodeOffset{0}, offset, pos)
                             : emitter->EmitJump(TCodeOffset{0}, offset, pos);
  if (pos) jump.DocPos = *pos;
  jump.JumpSafe = jumpSafe;
  jumps.push_back(jump);
}

void PatchFlowJumps(TNoltCodeEmitter* emitter, TNoltFlowJumps& jumps, int32_t target) {
  for (TNoltFlowStatement& jump : jumps) {
    // The emitter takes the position by reference; a copy keeps the recorded start intact.
    int32_t at = jump.CodeOffset;
    TCodeOffset distance{static_cast<int64_t>(target) - jump.CodeOffset};
    if (jump.JumpSafe) emitter->EmitJumpSafeRelative(distance, at, &jump.DocPos);
    else emitter->EmitJump(distance, at, &jump.DocPos);
  }
}

int32_t EmitJumpPlaceholder(TNoltCodeEmitter* emitter, int32_t& offset, PDocPos pos) {
  return emitter->EmitJump(TCodeOffset{0}, offset, pos);
}

void PatchJump(TNoltCodeEmitter* emitter, int32_t at, int32_t target, PDocPos pos) {
  emitter->EmitJump(TCodeOffset{static_cast<int64_t>(target) - at}, at, pos);
}

int32_t EmitCondJumpPlaceholder(TNoltCodeEmitter* emitter, bool onTrue, int32_t& offset, PDocPos pos,
                                const TResVar& cond) {
  bool tracking = emitter->StackTracking;
  // Counting this emit as well as the rewrite would take the condition off the tracked stack
  // twice.
  emitter->StackTracking = false;
  int32_t at = onTrue ? emitter->EmitJumpNonZero(0, offset, pos, cond) : emitter->EmitJumpZero(0, offset, pos, cond);
  emitter->StackTracking = tracking;
  return at;
}

void PatchCondJump(TNoltCodeEmitter* emitter, bool onTrue, int32_t at, int32_t target, PDocPos pos,
                   const TResVar& cond) {
  // The whole instruction is rewritten, so onTrue and cond must match the placeholder's.
  int64_t distance = static_cast<int64_t>(target) - at;
  if (onTrue) emitter->EmitJumpNonZero(distance, at, pos, cond);
  else emitter->EmitJumpZero(distance, at, pos, cond);
}
