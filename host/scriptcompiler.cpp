#include "host/scriptcompiler.h"

#include <chrono>
#include <thread>

#include "core/base.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// The engine's native calling form: the parameters as an array of pointers
// to each argument's slot.
std::string_view AnsiParam(void** params) { return AnsiView(LoadManaged(params[0])); }

void ProgramWrite(void** params) { DebugWrite(std::string(AnsiParam(params))); }
void ProgramWriteLn(void**) { OutputLine(""); }

void ScriptSleep(void** params) {
  std::this_thread::sleep_for(std::chrono::milliseconds(*static_cast<const uint32_t*>(params[0])));
}

}  // namespace

TScriptCompiler::TScriptCompiler(std::string text, std::string fileName)
    : FText(std::move(text)), FFileName(std::move(fileName)) {
  OverrideOutputRoutines();
  DeclareTiming();
}

void TScriptCompiler::DeclareTiming() {
  DumpSection = "Timing";
  addGlobalFunc("procedure Sleep(MilliSeconds: UInt32);", reinterpret_cast<void*>(&ScriptSleep));
  DumpSection.clear();
}

void TScriptCompiler::OverrideOutputRoutines() {
  for (const char* name : {"_Write", "_WriteLn"})
    if (TNoltDeclaration* engineRoutine = GlobalDeclarations->Get(name, cpNone))
      GlobalDeclarations->Delete(engineRoutine, true);
  addGlobalFunc("procedure _Write(S: String);", reinterpret_cast<void*>(&ProgramWrite));
  addGlobalFunc("procedure _WriteLn();", reinterpret_cast<void*>(&ProgramWriteLn));
}

bool TNativeClass::InheritsFrom(const TNativeClass* ancestor) const {
  for (const TNativeClass* c = this; c != nullptr; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

TNoltType* TClassPointer::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TClassPointer(Compiler, PType, PConst, Name(), &pos);
  InitClone(clone, deepCopy);
  clone->CopyHints(*this);
  clone->NativeClass = NativeClass;
  return clone;
}

TNoltType* TClassPointer::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (op == op_Assign && right != this)
    if (auto* other = dynamic_cast<TClassPointer*>(right))
      if (other->NativeClass != nullptr && NativeClass != nullptr && other->NativeClass->InheritsFrom(NativeClass))
        return this;
  return TNoltType_StrictPointer::ResultType(op, right, flags);
}

TClassPointer* TScriptCompiler::addClass(const std::string& name, const std::string& parent,
                                         const TNativeClass* nativeClass) {
  TNoltType* parentType = FindType(parent);
  if (parentType == nullptr) NoltExceptionFmt("Unknown declaration \"%s\"", {parent}, TDocPos{});
  auto* parentPointer = dynamic_cast<TNoltType_Pointer*>(parentType);
  if (parentPointer == nullptr) NoltException("Pointer type expected");
  TClassPointer* type;
  if (auto* parentClass = dynamic_cast<TClassPointer*>(parentPointer))
    type = static_cast<TClassPointer*>(parentClass->Clone(false));
  else
    type = new TClassPointer(this, parentPointer->PType, parentPointer->PConst, name);
  addManagedType(type);
  type->NativeClass = nativeClass;
  addGlobalType(type, name);
  return type;
}

TNoltType* TScriptCompiler::FindType(const std::string& name) {
  // Base types (Pointer, Int32) are found through the scope chain, not among
  // the global declarations.
  return dynamic_cast<TNoltType*>(getDeclaration(name));
}

TNoltType* TScriptCompiler::MagicType(const std::string& text) {
  TNoltType* type = FindType(text);
  if (type == nullptr) RaiseTavikException("Type \"%s\" not found", text);
  return type;
}

void TScriptCompiler::addMagic(const std::string& name, const TStringArray& paramTypes,
                               const TIntegerArray& paramPasses, const std::string& resultType, void* native) {
  auto* routine = dynamic_cast<TNoltGlobalVar*>(GlobalDeclarations->Get(name, cpNone));
  auto* overloads = routine ? dynamic_cast<TNoltType_OverloadedMethod*>(routine->VarType) : nullptr;
  if (overloads == nullptr) RaiseTavikException("addMagic \"%s\" is incorrect", name);
  if (paramPasses.size() != paramTypes.size())
    RaiseTavikException("addMagic \"%s\": %d parameter types, %d passing kinds", name,
                        static_cast<int32_t>(paramTypes.size()), static_cast<int32_t>(paramPasses.size()));

  auto* method = addManaged(new TNoltType_Method(this, nullptr, nullptr, name));
  for (size_t i = 0; i < paramTypes.size(); ++i)
    method->addParam({static_cast<EParameterPassing>(paramPasses[i]), MagicType(paramTypes[i]), nullptr});
  if (!resultType.empty()) method->Res = MagicType(resultType);
  overloads->addMethod(method->NewRoutineVar(native, name));
}

void TScriptCompiler::Compile() {
  if (!LibFFILoaded()) RaiseTavikException("ERROR: libffi is missing or incompatible");
  TNoltCompiler::Compile(FText, FFileName);
}
