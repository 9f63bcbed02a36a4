#include "engine/compiler/nltree_method.h"

#include "engine/types/nlvartypes_compiler.h"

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
  ReportUnused(Compiler->StackInfo);
  return TResVar{};
}

void TNoltTree_Method::ReportUnused(TNoltStackInfo* scope) {
  if (scope == nullptr) return;
  for (int32_t i = 0; i < scope->VarCount(); ++i) {
    TNoltStackVar* var = scope->Vars(i);
    // Hidden variables are named with a leading "!".
    if (var->Used != 0 || var->Name().empty() || var->Name()[0] == '!') continue;
    const TDocPos at = var->getDocPos();
    auto* param = dynamic_cast<TNoltParameterVar*>(var);
    if (param != nullptr && param->ParType == ppOut && param->Name() != "Result")
      Compiler->Hint("Parameter \"%s\" not set", {var->Name()}, at);
    else if (param != nullptr && param->Name() == "Result")
      Compiler->Hint("Result not set", {}, at);
    else if (param != nullptr)
      Compiler->Hint("Parameter \"%s\" not used", {var->Name()}, at);
    else
      Compiler->Hint("Variable \"%s\" not used", {var->Name()}, at);
  }
}
