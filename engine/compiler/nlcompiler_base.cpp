// The vocabulary every script starts with.
#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// Aliases share their base type's identity: SameType holds between them.
struct TAlias {
  const char* Name;
  ENoltBaseType BaseType;
};
constexpr TAlias BaseAliases[] = {
    {"string", ntAnsiString}, {"Char", ntAnsiChar},    {"EvalBool", ntLongBool}, {"SizeInt", ntInt64},
    {"SizeUInt", ntUInt64},   {"NativeInt", ntInt64},  {"NativeUInt", ntUInt64}, {"PtrInt", ntInt64},
    {"PtrUInt", ntUInt64},
};

}  // namespace

TNoltGlobalVar* TNoltCompiler::AddBooleanConstant(TNoltType* boolType, const std::string& name, bool value) {
  TNoltGlobalVar* var = boolType->NewGlobalVar(nullptr, name);
  var->Value<int32_t>() = value ? 1 : 0;
  addGlobalVar(var, name);
  var->setConstant(true);
  return var;
}

void TNoltCompiler::InitBaseDefinitions() {
  for (const char* define : {"Nolt", "Vuzovudozazire", "Nolt_CaseInsensitive", "Nolt_PascalLabels", "Nolt_Ansi",
                             "Nolt_NoExtended"})
    addBaseDefine(define);
  for (const TAlias& alias : BaseAliases) {
    TNoltType* copy = addManagedType(getBaseType(alias.BaseType)->Clone(false));
    // The copy keeps its base type's text (which SameType compares) under
    // its new name.
    copy->TypeText();
    addGlobalType(copy, alias.Name);
  }
  TNoltGlobalVar* system = addManagedType(new TNoltType_SystemUnit(this))->NewGlobalVar(nullptr, "System");
  addGlobalVar(system, "System");
  system->setConstant(true);
  TNoltType* evalBool = getGlobalType("EvalBool");
  AddBooleanConstant(evalBool, "True", true);
  AddBooleanConstant(evalBool, "False", false);

  // Headers the header reader cannot read yet (open-array parameters,
  // defaults that call built-ins) are left out until the declaration
  // parser reads them.
  auto declareAll = [this](const TNoltRuntimeRoutine* routines, int count) {
    for (int i = 0; i < count; ++i) {
      try {
        addGlobalFunc(routines[i].Header, routines[i].Address);
      } catch (const nlException&) {
      }
    }
  };
  declareAll(NoltSystemRoutines, NoltSystemRoutineCount);
  declareAll(NoltNumberTextRoutines, NoltNumberTextRoutineCount);

  LoadToStringProcs();
  TNoltType* text = getGlobalType("string");
  TNoltType_OverloadedMethod* toString = OverloadSet("ToString");
  for (int32_t bt = 0; bt < NoltBaseTypeCount; ++bt) {
    if (ToStringProcs[bt] == nullptr || getBaseType(static_cast<ENoltBaseType>(bt)) == nullptr) continue;
    auto* method = addManaged(new TNoltType_Method(this, nullptr, nullptr, "ToString"));
    method->addParam({ppConstRef, getBaseType(static_cast<ENoltBaseType>(bt)), nullptr});
    method->Res = text;
    toString->addMethod(method->NewRoutineVar(reinterpret_cast<void*>(ToStringProcs[bt]), "ToString"));
  }
}
