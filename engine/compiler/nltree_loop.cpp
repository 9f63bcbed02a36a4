#include "engine/compiler/nltree_loop.h"

namespace {

int32_t Here(TNoltCodeEmitter* e, int32_t offset) { return offset < 0 ? e->CodeLength() : offset; }

}  // namespace

TResVar TNoltTree_While::CompileBody(int32_t& offset) {
  TResVar result = TNoltTree_If::CompileBody(offset);
  TResVar cond;
  CompileCondition(offset, cond);
  if (!cond.HasType()) NoltException("Invalid condition", Condition ? Condition->Pos : Pos);
  TNoltCodeEmitter* e = Compiler->Emitter;
  TDocPos pos = Pos;
  e->EmitJumpNonZero(StartBodyOffset - Here(e, offset), offset, &pos, cond);
  cond.DecLock();
  return result;
}

TResVar TNoltTree_Repeat::Compile(int32_t& offset) {
  TNoltCodeEmitter* e = Compiler->Emitter;
  StartBodyOffset = Here(e, offset);
  TResVar result;
  if (Body != nullptr) Body->CompileToTemporary(offset, result, 0);
  result.DecLock();
  TResVar cond;
  CompileCondition(offset, cond);
  if (!cond.HasType()) NoltException("Invalid condition", Condition ? Condition->Pos : Pos);
  TDocPos pos = Pos;
  e->EmitJumpZero(StartBodyOffset - Here(e, offset), offset, &pos, cond);
  cond.DecLock();
  return TResVar{};
}
