// What hosts declare before a compile: variables, types, native routines
// read from their header text, routines written in script source, routines
// bound to a native object.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_method.h"
#include "engine/compiler/nltree_varlist.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// Errors in a host's header text name the header, at the place inside it.
[[noreturn]] void RaiseInHeader(const nlException& e, const std::string& header) {
  if (e.DocPos().FileName.empty() || e.DocPos().FileName[0] != '!') throw e;
  TDocPos at{e.DocPos().Line, e.DocPos().Col, ""};
  NoltExceptionFmt("%s in \"%s\"", {e.Error(), header}, at);
}

}  // namespace

TNoltGlobalVar* TNoltCompiler::addGlobalVar(TNoltGlobalVar* var, const std::string& name) {
  if (!name.empty()) var->setName(name);
  if (GlobalDeclarations->Get(var->Name(), cpNone) != nullptr) {
    std::string duplicate = var->Name();
    if (var->List() == nullptr) delete var;
    NoltExceptionFmt("Duplicate declaration \"%s\"", {duplicate});
  }
  var->setFlags(false, true);
  addGlobalDeclUnchecked(var);
  return var;
}

TNoltGlobalVar* TNoltCompiler::addGlobalVar(TNoltType* varType, void* value, const std::string& name) {
  return addGlobalVar(varType->NewGlobalVar(value, name), name);
}

TNoltGlobalVar* TNoltCompiler::addGlobalVar(ENoltBaseType baseType, void* value, const std::string& name) {
  TNoltType* varType = getBaseType(baseType);
  if (varType == nullptr) NoltException("It's impossible!");
  return addGlobalVar(varType, value, name);
}

TNoltGlobalVar* TNoltCompiler::addGlobalVar(const std::string& typeText, const std::string& valueText,
                                            const std::string& name) {
  std::string text = name + ": " + typeText;
  if (!valueText.empty()) text += " = " + valueText;
  std::unique_ptr<TNoltTree_VarList> init;
  {
    TNoltHostDocument document(*this, text + ";", "!addGlobalVar::" + name);
    init.reset(ParseVarBlock(true, {tk_sym_SemiColon}));
    CheckAfterCompile();
  }
  // A value that is not a constant in memory is assigned when the code runs.
  if (!init->Vars.empty()) addDelayedExpression(init.release(), false, true);
  TNoltGlobalVar* var = getGlobalVar(name);
  if (var == nullptr) NoltException("It's impossible!");
  // A host's variable is no script's to hint about, used or not.
  var->Used = 2;
  return var;
}

TNoltGlobalVar* TNoltCompiler::addGlobalVar(const std::string& typeText, void* value, const std::string& name) {
  TNoltType* varType;
  {
    TNoltHostDocument document(*this, typeText + ";", "!addGlobalVar::" + name);
    varType = ParseType(nullptr, false);
    Expect(tk_sym_SemiColon, true, true);
    CheckAfterCompile();
  }
  return addGlobalVar(varType, value, name);
}

TNoltType* TNoltCompiler::addGlobalType(TNoltType* aType, const std::string& name, bool keepNumber) {
  if (!keepNumber) AssignTypeID(aType);
  if (!name.empty()) aType->setName(name);
  if (GlobalDeclarations->Get(aType->Name(), cpNone) != nullptr)
    NoltExceptionFmt("Duplicate declaration \"%s\"", {aType->Name()});
  addGlobalDeclUnchecked(aType);
  return aType;
}

TNoltType* TNoltCompiler::addGlobalType(const std::string& typeText, const std::string& name) {
  {
    TNoltHostDocument document(*this, name + " = " + typeText + ";", "!addGlobalType::" + name);
    ParseTypeBlock();
    CheckAfterCompile();
  }
  TNoltType* aType = getGlobalType(name);
  if (aType == nullptr) NoltException("It's impossible!");
  return aType;
}

TNoltType_OverloadedMethod* TNoltCompiler::OverloadSet(const std::string& name) {
  if (auto* existing = NoltCast<TNoltGlobalVar>(GlobalDeclarations->Get(name, cpNone)))
    if (auto* set = NoltCast<TNoltType_OverloadedMethod>(existing->VarType)) return set;
  auto* set = addManaged(new TNoltType_OverloadedMethod(this, name));
  TNoltGlobalVar* setVar = set->NewSetVar(name);
  addGlobalVar(setVar, name);
  setVar->setFlags(false, false);
  return set;
}

TNoltType_Method* TNoltCompiler::ParseExternalHeader(std::string& name, bool& overload, bool& isStatic) {
  Expect(EParserTokenSet{tk_kw_Function, tk_kw_Procedure, tk_kw_Operator, tk_kw_Property}, true, false);
  FReadingHostHeader = true;
  TNoltType_Method* method;
  try {
    method = ParseMethodHeader(name, false);
  } catch (...) {
    FReadingHostHeader = false;
    throw;
  }
  FReadingHostHeader = false;
  if (name.empty()) NoltException("Block expected", DocPos());
  overload = method->MethodDef != mdUnspecified;
  isStatic = false;
  // Directives follow, each closed by a semicolon.
  Next();
  while (Tok() == tk_sym_SemiColon || Tok() == tk_kw_Overload || Tok() == tk_kw_Static) {
    overload = overload || Tok() == tk_kw_Overload;
    isStatic = isStatic || Tok() == tk_kw_Static;
    Next();
  }
  Expect(tk_NULL, false, false);
  return method;
}

TNoltGlobalVar* TNoltCompiler::addGlobalFunc(const std::string& header, void* value) {
  std::string name;
  bool overload, isStatic;
  TNoltType_Method* method;
  try {
    TNoltHostDocument document(*this, header + ";", "!addGlobalFuncHdr");
    method = ParseExternalHeader(name, overload, isStatic);
    CheckAfterCompile();
  } catch (const nlException& e) {
    RaiseInHeader(e, header);
  }
  if (auto* ofType = NoltCast<TNoltType_MethodOfType>(method))
    return AddNativeMember(ofType, name, overload, value, isStatic);
  TNoltGlobalVar* routine = method->NewRoutineVar(value, name);
  if (overload) {
    TNoltType_OverloadedMethod* set = OverloadSet(name);
    // Script operators and properties of the same name join the set later.
    if (method->MethodDef != mdUnspecified) set->MethodDef = method->MethodDef;
    set->addMethod(routine);
  } else {
    addGlobalVar(routine, name);
    // A script cannot assign to a routine.
    routine->setFlags(false, false);
  }
  return routine;
}

TNoltGlobalVar* TNoltCompiler::addGlobalFunc(const TNoltTypeArray& paramTypes,
                                             const std::vector<EParameterPassing>& paramKinds,
                                             const std::vector<TNoltGlobalVar*>& paramDefaults, TNoltType* resultType,
                                             void* value, const std::string& name) {
  auto* method = static_cast<TNoltType_Method*>(
      addManagedType(new TNoltType_Method(this, paramTypes, paramKinds, paramDefaults, resultType)));
  TNoltGlobalVar* routine = addGlobalVar(method->NewRoutineVar(value, name), name);
  routine->setFlags(false, false);
  return routine;
}

TNoltGlobalVar* TNoltCompiler::addGlobalFunc(const TNoltTypeArray& paramTypes,
                                             const std::vector<EParameterPassing>& paramKinds,
                                             const std::vector<TNoltGlobalVar*>& paramDefaults, void* value,
                                             const std::string& name) {
  return addGlobalFunc(paramTypes, paramKinds, paramDefaults, nullptr, value, name);
}

TNoltGlobalVar* TNoltCompiler::addGlobalMethod(TNoltGlobalVar* func, void* code, void* data, bool freeFunc) {
  auto* plain = NoltCast<TNoltType_Method>(func->VarType);
  if (plain == nullptr) NoltException("Invalid evaluation");
  auto* ofObject = new TNoltType_MethodOfObject(this, nullptr, plain->Res, plain->Name());
  ofObject->MethodDef = plain->MethodDef;
  for (int32_t i = 0; i < plain->Params->Count(); ++i) ofObject->addParam(plain->Params->getItem(i));
  addManagedType(ofObject);
  TNoltGlobalVar* bound = ofObject->NewRoutineVar(code, data, func->Name());
  TNoltDeclarationList* list = func->List();
  if (list != nullptr) {
    list->addDeclaration(bound);
  } else {
    func->setName("");
    addGlobalVar(bound, bound->Name());
  }
  bound->setFlags(false, false);
  if (freeFunc) delete func;
  return bound;
}

TNoltGlobalVar* TNoltCompiler::addGlobalMethod(const std::string& header, void* code, void* data) {
  return addGlobalMethod(addGlobalFunc(header, nullptr), code, data, true);
}

// --- Routines from source for a given header.

TNoltGlobalVar* TNoltCompiler::addGlobalFunc(TNoltType_Method* methodType, const std::string& name,
                                             const std::string& body, PDocPos pos) {
  return AddSourceRoutine(methodType, name, body, pos, {});
}

TNoltGlobalVar* TNoltCompiler::AddSourceRoutine(TNoltType_Method* method, const std::string& name,
                                                const std::string& body, PDocPos pos, const THelperTypes& types) {
  std::unique_ptr<TNoltTree_Method> node;
  {
    TNoltHostDocument document(*this, body, "!addGlobalFuncBdy::" + name, pos);
    node.reset(ParseMethodForHeader(method, name, types));
    CheckAfterCompile();
  }
  if (node == nullptr) NoltException("Block expected", pos != nullptr ? *pos : TDocPos{});
  TNoltGlobalVar* routine = node->Method;
  addDelayedExpression(node.release(), true, true);
  return routine;
}

TNoltTree_Method* TNoltCompiler::ParseMethodForHeader(TNoltType_Method* header, const std::string& name,
                                                      const THelperTypes& types) {
  TNoltStackInfo* outer = StackInfo;
  int32_t offset = -1;
  IncStackInfo(new TNoltFrameScope(this, StackInfo, true), offset, false, nullptr);
  std::unique_ptr<TNoltStackInfo> scope(StackInfo);
  try {
    // A method of a type gets its Self from the remainder; a routine bound
    // to any object sees the object as a pointer.
    if (IsMethodOfObject(header) && NoltCast<TNoltType_MethodOfType>(header) == nullptr)
      AddSelfFirst(scope.get(), ppConstRef, getGlobalType("ConstPointer"));
    for (int32_t i = 0; i < header->Params->Count(); ++i) {
      const TNoltParameter& param = header->Params->getItem(i);
      DeclareParameter("Param" + std::to_string(i), name, param.ParType, param.VarType);
    }
    if (header->Res != nullptr) DeclareParameter("Result", name, ppOut, header->Res);
    for (const auto& [typeName, aType] : types) {
      if (aType == nullptr) continue;
      TNoltType* alias = aType->Clone(false);
      alias->setName(typeName);
      scope->addDeclaration(alias);
    }
  } catch (...) {
    StackInfo = outer;
    throw;
  }
  TNoltForwards noForwards;
  return ParseMethodRemainder(header, name, noForwards, std::move(scope), outer, false);
}

