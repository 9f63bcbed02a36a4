#include "engine/compiler/nltree_method.h"

TNoltTree_Method::~TNoltTree_Method() { FreeChild(Body); }

void TNoltTree_Method::AddExitJump(bool jumpSafe, int32_t& offset, PDocPos pos) {
  AddFlowJump(Compiler->Emitter, ExitStatements, jumpSafe, offset, pos);
}

void TNoltTree_Method::DeleteChild(TNoltTree_Base* child) {
  if (child == Body) Body = nullptr;
}

TResVar TNoltTree_Method::Compile(int32_t& offset) {
  ExitStatements.clear();
  if (Body != nullptr) Body->Compile(offset).Spill();
  PatchFlowJumps(Compiler->Emitter, ExitStatements, CodePosition(Compiler->Emitter, offset));
  ExitStatements.clear();
  return TResVar{};
}
