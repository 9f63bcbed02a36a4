// Helper routines written on demand, one per argument type combination:
// the text form of a type, and the array routines.
#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/types/nlvartypes_method.h"

TNoltType_OverloadedMethod* TNoltCompiler::NewHelperOverloadSet(THelperGenerator generator) {
  auto* set = new TNoltType_OverloadedMethod(this);
  set->OnMissingOverload = [this, generator](TNoltType_OverloadedMethod* sender, TNoltType* objectType,
                                             const TNoltTypeArray& params, TNoltType* result) {
    return (this->*generator)(sender, objectType, params, result);
  };
  set->ExactMatch = true;
  addManagedDecl(set);
  return set;
}

void TNoltCompiler::AddHelperSets() {
#define NOLT_ADD_SET(setName, generator)                                                   \
  {                                                                                        \
    TNoltGlobalVar* setVar = NewHelperOverloadSet(&TNoltCompiler::generator)->NewSetVar(setName); \
    addGlobalVar(setVar, "");                                                              \
    setVar->setFlags(false, false);                                                        \
  }
  NOLT_HELPER_GENERATORS(NOLT_ADD_SET)
#undef NOLT_ADD_SET
}

TNoltGlobalVar* TNoltCompiler::GenerateToString(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                const TNoltTypeArray& params, TNoltType* result) {
  if (sender == nullptr || params.size() != 1 || params[0] == nullptr) return nullptr;
  TNoltType* text = getBaseType(ntAnsiString);
  if (result != nullptr && result->BaseType != ntAnsiString) return nullptr;
  auto* method = static_cast<TNoltType_Method*>(addManagedType(new TNoltType_Method(this, nullptr, text)));
  method->addParam({ppConstRef, params[0], nullptr});
  // Until its body is compiled a lookup (a recursive one too) finds this.
  TNoltGlobalVar* placeholder = method->NewRoutineVar(reinterpret_cast<void*>(&UnknownToString));
  method->setName("_ToString");
  placeholder->VarType->setName("_ToString");
  sender->addMethod(placeholder, false);
  std::string body = params[0]->ToStringSource(getGlobalVar("ToString"));
  if (body.empty() && sender->ExactMatch) {
    // A type without a text of its own (a subrange, an alias) uses the
    // member that accepts it or its base type.
    sender->ExactMatch = false;
    placeholder->setList(nullptr);
    int32_t index;
    try {
      index = sender->getMethodIndex({params[0]}, text);
      if (index < 0 && getBaseType(params[0]->BaseType) != nullptr)
        index = sender->getMethodIndex({getBaseType(params[0]->BaseType)}, text);
    } catch (...) {
      sender->ExactMatch = true;
      delete placeholder;
      throw;
    }
    sender->ExactMatch = true;
    if (index < 0) {
      delete placeholder;
      return nullptr;
    }
    body = "begin Result := System.ToString[" + std::to_string(index) + "](Param0); end;";
    sender->addMethod(placeholder, false);
  }
  if (body.empty()) {
    placeholder->setList(nullptr);
    delete placeholder;
    return nullptr;
  }
  const std::string directives =
      "{$ASSERTIONS ON}{$BOOLEVAL ON}{$CONSTADDRESS ON}{$RANGECHECKS ON}{$AUTOINVOKE OFF}{$LOOSESEMICOLON OFF}"
      "{$EXTENDEDSYNTAX OFF}{$HINTS OFF}\n";
  return addGlobalFunc(method, "ToString", "override;" + directives + body + "\n", nullptr);
}

#define NOLT_GENERATOR_PENDING(setName, generator)                                                     \
  TNoltGlobalVar* TNoltCompiler::generator(TNoltType_OverloadedMethod*, TNoltType*, const TNoltTypeArray&, \
                                           TNoltType*) {                                               \
    return nullptr;                                                                                    \
  }
NOLT_HELPER_GENERATORS(NOLT_GENERATOR_PENDING)
#undef NOLT_GENERATOR_PENDING
