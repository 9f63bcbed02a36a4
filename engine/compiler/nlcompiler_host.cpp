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

TNoltType* TNoltCompiler::ParseTypeName() {
  Expect(tk_Identifier, false, false);
  std::string name = TokString();
  auto* aType = dynamic_cast<TNoltType*>(getDeclaration(name));
  if (aType == nullptr) NoltExceptionFmt("Unknown type \"%s\"", {name}, DocPos());
  Next();
  return aType;
}

TNoltType_Method* TNoltCompiler::ParseExternalHeader(std::string& name, bool& overload) {
  EParserToken kind = Expect(EParserTokenSet{tk_kw_Function, tk_kw_Procedure, tk_kw_Property}, true, true);
  Expect(tk_Identifier, false, false);
  name = TokString();
  // Messages about the routine name it through its type.
  auto* method = addManaged(new TNoltType_Method(this, nullptr, nullptr, name));
  overload = false;
  if (Next() == tk_sym_ParenthesisOpen) {
    Next();
    while (Tok() != tk_sym_ParenthesisClose) {
      EParameterPassing passing = ppNormal;
      switch (Tok()) {
        case tk_kw_Const: passing = ppConst; break;
        case tk_kw_ConstRef: passing = ppConstRef; break;
        case tk_kw_Var: passing = ppVar; break;
        case tk_kw_Out: passing = ppOut; break;
        default: break;
      }
      if (passing != ppNormal) Next();
      int32_t count = 0;
      for (;;) {
        Expect(tk_Identifier, false, true);
        ++count;
        if (Tok() != tk_sym_Comma) break;
        Next();
      }
      TNoltType* paramType = nullptr;
      if (Tok() == tk_sym_Colon) {
        Next();
        paramType = ParseTypeName();
      }
      TNoltVar* defaultValue = nullptr;
      if (Tok() == tk_cmp_Equal) {
        std::unique_ptr<TNoltTree_ExprBase> value(ParseExpression({tk_sym_SemiColon, tk_sym_ParenthesisClose}));
        if (value == nullptr) NoltException("Expression expected", DocPos());
        defaultValue = value->Evaluate();
      }
      for (int32_t i = 0; i < count; ++i) method->addParam({passing, paramType, defaultValue});
      if (Tok() == tk_sym_SemiColon) Next();
      else Expect(tk_sym_ParenthesisClose, false, false);
    }
    Next();
  }
  // A property with a result reads, one without writes.
  if (kind == tk_kw_Function || (kind == tk_kw_Property && Tok() == tk_sym_Colon)) {
    Expect(tk_sym_Colon, false, true);
    method->Res = ParseTypeName();
  }
  if (kind == tk_kw_Property) {
    method->MethodDef = mdProperty;
    overload = true;
  }
  // Directives follow, each closed by a semicolon.
  while (Tok() == tk_sym_SemiColon || Tok() == tk_kw_Overload) {
    overload = overload || Tok() == tk_kw_Overload;
    Next();
  }
  Expect(tk_NULL, false, false);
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
  TNoltPushedDocumentPtr pushed = pushTokenizer(header + ";", "!addGlobalFuncHdr", true);
  std::string name;
  bool overload;
  TNoltType_Method* method;
  try {
    method = ParseExternalHeader(name, overload);
  } catch (const nlException& e) {
    popTokenizer(std::move(pushed));
    TDocPos at{e.DocPos().Line, e.DocPos().Col, ""};
    NoltExceptionFmt("%s in \"%s\"", {e.Error(), header}, at);
  }
  popTokenizer(std::move(pushed));
  TNoltGlobalVar* routine = method->NewRoutineVar(value, name);
  if (overload) {
    TNoltType_OverloadedMethod* set = OverloadSet(name);
    if (method->MethodDef == mdProperty) set->MethodDef = mdProperty;
    set->addMethod(routine);
  } else {
    addGlobalVar(routine, name);
    // A script cannot assign to a routine.
    routine->setFlags(false, false);
  }
  return routine;
}
