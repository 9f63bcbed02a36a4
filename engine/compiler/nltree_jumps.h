// The jump bookkeeping every structured statement shares: a jump whose
// target is not known yet is emitted with distance 0 and rewritten in place
// once the target is (an instruction keeps its size).
#pragma once

#include <vector>

#include "engine/compiler/nltree.h"

using TNoltFlowJumps = std::vector<TNoltFlowStatement>;

// What Break, Continue and Exit jump to. A node answers a capability by
// deriving from it; the tree owns the nodes, never these references.
class IBreakTarget {
public:
  virtual ~IBreakTarget() = default;
  virtual bool AcceptsBreak() { return true; }
  virtual void AddBreakJump(bool jumpSafe, int32_t& offset, PDocPos pos) = 0;
};

class IContinueTarget {
public:
  virtual ~IContinueTarget() = default;
  virtual bool AcceptsContinue() { return true; }
  virtual void AddContinueJump(bool jumpSafe, int32_t& offset, PDocPos pos) = 0;
};

class IExitTarget {
public:
  virtual ~IExitTarget() = default;
  virtual bool AcceptsExit() { return true; }
  virtual void AddExitJump(bool jumpSafe, int32_t& offset, PDocPos pos) = 0;
};

// The code position an emit at offset writes to (-1 appends).
int32_t CodePosition(TNoltCodeEmitter* emitter, int32_t offset);

// A placeholder jump recorded in jumps; jumpSafe goes through pending
// finally blocks.
void AddFlowJump(TNoltCodeEmitter* emitter, TNoltFlowJumps& jumps, bool jumpSafe, int32_t& offset,
                 PDocPos pos);
// Aims every recorded jump at target.
void PatchFlowJumps(TNoltCodeEmitter* emitter, TNoltFlowJumps& jumps, int32_t target);

// Placeholders and their rewrite. A conditional jump takes its condition
// off the value stack; that is counted once, when the jump is rewritten.
int32_t EmitJumpPlaceholder(TNoltCodeEmitter* emitter, int32_t& offset, PDocPos pos);
void PatchJump(TNoltCodeEmitter* emitter, int32_t at, int32_t target, PDocPos pos);
int32_t EmitCondJumpPlaceholder(TNoltCodeEmitter* emitter, bool onTrue, int32_t& offset, PDocPos pos,
                                const TResVar& cond);
void PatchCondJump(TNoltCodeEmitter* emitter, bool onTrue, int32_t at, int32_t target, PDocPos pos,
                   const TResVar& cond);
