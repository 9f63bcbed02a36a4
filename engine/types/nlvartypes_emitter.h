// The code writer the type system talks to: given where each value lives (a
// TResVar), it picks the member of an instruction family that matches and
// computes its operands, so no type has to know the opcode numbering.
#pragma once

#include <cstdint>

#include "engine/foundation/nlcodeemitter.h"
#include "engine/types/nlvartypes.h"

// Where an operand is, in the order operator-instruction numbers count them.
enum ENoltPlacement : int32_t { plMem, plVar, plStk, plPVar, plPStk, plNone };

// "It's impossible!" for a global variable marked ByPointer.
ENoltPlacement PlacementOf(const TResVar& res);

class TNoltCodeEmitter : public TNoltCodeEmitterBase {
public:
  // Each returns the code position of the new instruction's opcode; offset
  // -1 appends, a position inside the code rewrites the bytes there.
  virtual int32_t EmitJumpNonZero(int64_t jump, int32_t& offset, PDocPos pos, const TResVar& cond);
  int32_t EmitJumpNonZero(int64_t jump, PDocPos pos, const TResVar& cond);
  virtual int32_t EmitJumpZero(int64_t jump, int32_t& offset, PDocPos pos, const TResVar& cond);
  int32_t EmitJumpZero(int64_t jump, PDocPos pos, const TResVar& cond);
  virtual int32_t EmitEval(TNoltOperatorRoutine proc, int32_t& offset, PDocPos pos, const TResVar& dest,
                           const TResVar& left, const TResVar& right);
  int32_t EmitEval(TNoltOperatorRoutine proc, PDocPos pos, const TResVar& dest, const TResVar& left,
                   const TResVar& right);

  int32_t EmitCallScriptMethod(uint16_t paramSize, int32_t& offset, PDocPos pos, const TResVar& routine);
  int32_t EmitCallNativeProc(uint16_t paramSize, int32_t& offset, PDocPos pos, const TResVar& routine);
  int32_t EmitCallNativeFunc(uint16_t paramSize, int32_t& offset, PDocPos pos, const TResVar& routine,
                             const TResVar& result);

private:
  int32_t EmitConditionalJump(bool onTrue, int64_t jump, int32_t& offset, PDocPos pos, const TResVar& cond);
};
