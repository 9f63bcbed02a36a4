// What hosts declare before a compile: variables, types and native
// routines read from their header text.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/types/nlvartypes_method.h"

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

TNoltType* TNoltCompiler::addGlobalType(TNoltType* aType, const std::string& name) {
  if (!name.empty()) aType->setName(name);
  if (GlobalDeclarations->Get(aType->Name(), cpNone) != nullptr)
    NoltExceptionFmt("Duplicate declaration \"%s\"", {aType->Name()});
  addGlobalDeclUnchecked(aType);
  return aType;
}

TNoltType_Method* TNoltCompiler::ParseExternalHeader(std::string& name, bool& overload) {
  TNoltTokenizerBase* t = Tokenizer();
  t->ExpectOneOf({tk_kw_Function, tk_kw_Procedure}, true, false);
  TNoltType_Method* method = ParseMethodHeader(name, false);
  if (name.empty()) NoltException("Block expected", TokenPos());
  Next();
  // Directives follow, each closed by a semicolon.
  overload = false;
  while (Tok() == tk_sym_SemiColon || Tok() == tk_kw_Overload) {
    overload = overload || Tok() == tk_kw_Overload;
    Next();
  }
  t->Expect(tk_NULL, false, false);
  return method;
}

TNoltType_OverloadedMethod* TNoltCompiler::OverloadSet(const std::string& name) {
  if (auto* existing = dynamic_cast<TNoltGlobalVar*>(GlobalDeclarations->Get(name, cpNone)))
    if (auto* set = dynamic_cast<TNoltType_OverloadedMethod*>(existing->VarType)) return set;
  auto* set = addManaged(new TNoltType_OverloadedMethod(this, name));
  TNoltGlobalVar* setVar = set->NewSetVar(name);
  addGlobalVar(setVar, name);
  setVar->setFlags(false, false);
  return set;
}

TNoltGlobalVar* TNoltCompiler::addGlobalFunc(const std::string& header, void* value) {
  pushTokenizer(new TNoltTokenizerString(header + ";", "!addGlobalFuncHdr"));
  std::string name;
  bool overload;
  TNoltType_Method* method;
  try {
    method = ParseExternalHeader(name, overload);
  } catch (const nlException& e) {
    popTokenizer();
    TDocPos at{e.DocPos().Line, e.DocPos().Col, ""};
    NoltExceptionFmt("%s in \"%s\"", {e.Error(), header}, at);
  }
  popTokenizer();
  TNoltGlobalVar* routine = method->NewRoutineVar(value, name);
  if (overload) {
    OverloadSet(name)->addMethod(routine);
  } else {
    addGlobalVar(routine, name);
    // A script cannot assign to a routine.
    routine->setFlags(false, false);
  }
  return routine;
}
