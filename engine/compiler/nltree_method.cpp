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
  ReportUnused();
  return TResVar{};
}

void TNoltTree_Method::ReportUnused() {
  for (int32_t i = 0; i < StackInfo->VarCount(); ++i) {
    TNoltStackVar* var = StackInfo->Vars(i);
    const std::string& name = var->Name();
    if (var->Used != 0 || name.empty() || name[0] == '!') continue;
    auto* param = NoltCast<TNoltParameterVar>(var);
    const TDocPos pos = var->getDocPos();
    if (param != nullptr && param->ParType == ppOut && name == "Result")
      Compiler->Hint("Result not set", {}, pos);
    else if (param != nullptr && param->ParType == ppOut)
      Compiler->Hint("Parameter \"%s\" not set", {name}, pos);
    else if (param != nullptr)
      Compiler->Hint("Parameter \"%s\" not used", {name}, pos);
    else
      Compiler->Hint("Variable \"%s\" not used", {name}, pos);
  }
}
