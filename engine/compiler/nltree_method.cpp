#include "engine/compiler/nltree_method.h"

#include <cstring>

#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_method.h"

TNoltTree_Method::TNoltTree_Method(TNoltGlobalVar* routine, TNoltStackInfo* scope, TNoltCompilerBase* compiler,
                                   const TDocPos* pos)
    : TNoltTree_Base(compiler, pos), Method(routine), StackInfo(scope) {}

TNoltTree_Method::~TNoltTree_Method() { FreeChild(Body); }

void TNoltTree_Method::AddExitJump(bool jumpSafe, int32_t& offset, PDocPos pos) {
  AddFlowJump(Compiler->Emitter, ExitStatements, jumpSafe, offset, pos);
}

void TNoltTree_Method::DeleteChild(TNoltTree_Base* child) {
  if (child == Body) Body = nullptr;
}

TResVar TNoltTree_Method::Compile(int32_t& offset) {
  TNoltCodeEmitter* emitter = Compiler->Emitter;
  if (HasOption(coVerboseCompile)) Compiler->Hint("Compiling: \"%s\"", {MethodOwnerName(Method->VarType)}, Pos);
  ExitStatements.clear();
  const int32_t skip = EmitJumpPlaceholder(emitter, offset, &Pos);
  // The routine's variable holds where its code starts.
  TCodePos start{static_cast<uint64_t>(CodePosition(emitter, offset))};
  std::memcpy(Method->Ptr, &start, sizeof start);
  // Code removed or inserted before the entry later (an empty frame's
  // set-up) moves it.
  emitter->AddCodePointer(static_cast<PCodePos>(Method->Ptr), MethodOwnerName(Method->VarType));
  TNoltStackInfo* outer = Compiler->StackInfo;
  Compiler->IncStackInfo(StackInfo.get(), offset, true, &Pos);
  try {
    if (Body != nullptr) Body->Compile(offset).Spill();
    PatchFlowJumps(emitter, ExitStatements, CodePosition(emitter, offset));
  } catch (...) {
    ExitStatements.clear();
    Compiler->StackInfo = outer;
    throw;
  }
  ExitStatements.clear();
  Compiler->DecStackInfo(offset, dsEmit | dsScriptMethod, false, &Pos);
  Compiler->StackInfo = outer;
  PatchJump(emitter, skip, CodePosition(emitter, offset), &Pos);
  ReportUnused(StackInfo.get());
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
