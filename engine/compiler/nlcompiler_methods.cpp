// Routine headers: the name (plain, Type.Name or an operator), the
// parameter groups with their passing kinds and defaults, and the result.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_method.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// The operators a script may give its own meaning for its types.
constexpr EOperator OverloadableOperators[] = {
    op_cmp_Equal, op_cmp_GreaterThan, op_cmp_GreaterThanOrEqual, op_cmp_LessThan, op_cmp_LessThanOrEqual,
    op_cmp_NotEqual, op_AND, op_Assign, op_AssignDiv, op_AssignMinus, op_AssignMul, op_AssignPlus,
    op_DIV, op_Divide, op_IN, op_IS, op_Minus, op_MOD, op_Multiply, op_OR, op_Plus, op_Power,
    op_SHL, op_SHR, op_XOR,
};

bool IsOverloadable(EOperator op) {
  for (EOperator candidate : OverloadableOperators)
    if (candidate == op) return true;
  return false;
}

EParameterPassing PassingOf(EParserToken tok) {
  switch (tok) {
    case tk_kw_Const: return ppConst;
    case tk_kw_ConstRef: return ppConstRef;
    case tk_kw_Var: return ppVar;
    case tk_kw_Out: return ppOut;
    default: return ppNormal;
  }
}

}  // namespace

TNoltFrameScope::~TNoltFrameScope() {
  for (int32_t i = getCount() - 1; i >= 0; --i) {
    TNoltDeclaration* decl = getItem(i);
    if (dynamic_cast<TNoltStackVar*>(decl) != nullptr) continue;
    decl->setList(nullptr);
    Compiler->addManagedDecl(decl);
  }
}

TNoltType_Method* TNoltCompiler::ParseMethodHeader(std::string& name, bool addToScope) {
  name.clear();
  TDocPos pos = DocPos();
  const EParserToken keyword = Tok();
  auto result = std::make_unique<TNoltType_Method>(this, nullptr, nullptr, "", &pos);
  if (keyword == tk_kw_Operator) result->MethodDef = mdOperator;
  else if (keyword == tk_kw_Property) result->MethodDef = mdProperty;
  const bool isFunction = keyword == tk_kw_Function || keyword == tk_kw_Operator;
  EOperator op = op_Unknown;

  const EParserToken peek = Peek();
  const bool operatorName = keyword == tk_kw_Operator && peek >= tk_cmp_Equal && peek <= tk_op_XOR;
  if (peek == tk_Identifier || operatorName) {
    Next();
    if (keyword == tk_kw_Operator) {
      op = ParserTokenToOperator(Tok());
      if (!IsOverloadable(op)) NoltExceptionFmt("Cannot overload operator \"%s\"", {TokString()}, DocPos());
      name = std::string("!op_") + NoltOperatorNames[op];
    } else {
      name = TokString();
    }
    if (isNext({tk_op_Dot})) {
      Expect(tk_Identifier, true, false);
      auto* ofType = dynamic_cast<TNoltType*>(getDeclaration(name));
      if (ofType == nullptr && name != "System") NoltException("Type expected", DocPos());
      name = TokString();
      if (ofType != nullptr) {
        auto method = std::make_unique<TNoltType_MethodOfType>(this, ofType, nullptr, nullptr, "", &pos);
        method->MethodDef = result->MethodDef;
        result.reset(method.release());
      }
    } else if (keyword == tk_kw_Property && !FReadingHostHeader) {
      // Only a host declares properties of no type.
      NoltException("Property has to be of a type", DocPos());
    }
  }

  if (isNext({tk_sym_ParenthesisOpen})) {
    bool first = true;
    for (;;) {
      EParserToken tok = Next();
      if (tok == tk_NULL) break;
      if (tok == tk_sym_ParenthesisClose) {
        // A ";" just before ")" is refused.
        if (!first) Expect(tk_sym_SemiColon, false, false);
        break;
      }
      first = false;
      EParameterPassing passing = PassingOf(tok);
      TStringArray names = ParseIdentifierList(passing != ppNormal);
      EParserToken after = Expect(EParserTokenSet{tk_sym_Colon, tk_sym_ParenthesisClose, tk_sym_SemiColon}, false, false);
      TNoltType* paramType = nullptr;
      TNoltVar* defaultValue = nullptr;
      if (after == tk_sym_Colon) {
        paramType = ParseType(nullptr, true);
        if (Expect(EParserTokenSet{tk_cmp_Equal, tk_sym_ParenthesisClose, tk_sym_SemiColon}, true, false) == tk_cmp_Equal) {
          if (result->MethodDef == mdProperty) NoltException("Properties do not support default parameters", DocPos());
          std::unique_ptr<TNoltTree_ExprBase> expr(
              EnsureExpression(ParseExpression({tk_sym_ParenthesisClose, tk_sym_SemiColon}, true, false)));
          TNoltGlobalVar* value = expr->Evaluate();
          if ((passing == ppVar || passing == ppOut) && !value->Writeable())
            NoltException("Variable expected", expr->Pos);
          if (value->List() == nullptr) addManagedDecl(value);
          defaultValue = value;
          Expect(EParserTokenSet{tk_sym_ParenthesisClose, tk_sym_SemiColon}, false, false);
        }
      } else if (passing == ppNormal || passing == ppConst) {
        // Only reference parameters may go without a type.
        Expect(tk_sym_Colon, false, false);
      }
      for (const std::string& param : names) {
        if (addToScope) DeclareParameter(param, name, passing, paramType);
        result->addParam({passing, paramType, defaultValue});
      }
      if (Tok() == tk_sym_ParenthesisClose) break;
    }
  } else if (name.empty() || HasOption(coMethodDeclarationParentheses)) {
    if (HasOption(coMethodDeclarationParentheses)) {
      Next();
      NoltException("Missing parentheses in function declaration", DocPos());
    }
  }

  if (keyword == tk_kw_Operator) {
    if (result->Params->Count() != 2)
      NoltExceptionFmt("Operator \"%s\" expects %d parameters", {std::string(NoltOperatorNames[op]), 2}, pos);
    TNoltType* left = result->Params->getItem(0).VarType;
    TNoltType* right = result->Params->getItem(1).VarType;
    if (left != nullptr && left->ResultType(op, right, 0) != nullptr)
      NoltExceptionFmt("Cannot override operator \"%s\" with types \"%s\" and \"%s\"",
                       {std::string(NoltOperatorNames[op]), left->TypeText(), right ? right->TypeText() : ""}, pos);
  }
  if (isFunction || (keyword == tk_kw_Property && Peek() == tk_sym_Colon)) {
    Expect(tk_sym_Colon, true, false);
    result->Res = ParseType(nullptr, false);
    if (addToScope) DeclareParameter("Result", name, ppOut, result->Res);
  }
  result->setName(name);
  return static_cast<TNoltType_Method*>(addManagedType(result.release()));
}

void TNoltCompiler::DeclareParameter(const std::string& param, const std::string& routine, EParameterPassing passing,
                                     TNoltType* paramType) {
  if (StackInfo == nullptr) NoltException("It's impossible!", DocPos());
  if (NoltLowerCase(param) == NoltLowerCase(routine) || hasDeclaration(param, true, true))
    NoltExceptionFmt("Duplicate declaration \"%s\"", {param}, DocPos());
  TNoltParameterVar* var = StackInfo->addVar(passing, paramType, param);
  if (HasOption(coHints)) var->Used = 0;
}

TNoltGlobalVar* TNoltCompiler::DeclareRoutine(TNoltType_Method* header, const std::string& name, bool overload,
                                              TNoltForwards& forwards) {
  TDocPos pos = header->getDocPos();
  TNoltDeclaration* prev = getDeclaration(name, StackInfo->Owner, true, false);
  auto* prevVar = dynamic_cast<TNoltGlobalVar*>(prev);
  // A routine declared forward gets its body.
  for (auto it = forwards.begin(); it != forwards.end(); ++it) {
    if (*it != prevVar) continue;
    auto* prevType = static_cast<TNoltType_Method*>(prevVar->VarType);
    if (!prevType->EqualParams(header, false, false) || (prevType->Res == nullptr) != (header->Res == nullptr) ||
        (prevType->Res != nullptr && !prevType->Res->SameType(header->Res, false)))
      NoltException("Forwarded declaration doesn't match", pos);
    forwards.erase(it);
    return prevVar;
  }
  TNoltGlobalVar* routine = header->NewRoutineVar(TCodePos{}, name, &pos);
  routine->setFlags(false, false);
  if (overload || header->MethodDef != mdUnspecified) {
    TNoltType_OverloadedMethod* set = OverloadSet(name);
    try {
      set->addMethod(routine);
    } catch (const nlException&) {
      delete routine;
      NoltException("Cannot overload function", DocPos());
    }
    return routine;
  }
  if (prev != nullptr) {
    delete routine;
    NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
  }
  addLocalDecl(routine, StackInfo->Owner);
  return routine;
}

void TNoltCompiler::ParseMethodDeclaration(TNoltForwards& forwards) {
  int32_t offset = -1;
  TNoltStackInfo* outer = StackInfo;
  IncStackInfo(new TNoltFrameScope(this, StackInfo, true), offset, false, nullptr);
  std::unique_ptr<TNoltStackInfo> scope(StackInfo);
  TNoltType_Method* header;
  std::string name;
  try {
    // A nested routine reaches the variables of its parent through hidden
    // leading reference parameters of the same names; calls pass the
    // parent's variables.
    std::vector<TNoltParameter> hidden;
    if (outer != nullptr && !StaticDirectiveAhead()) {
      for (int32_t i = 0; i < outer->VarCount(); ++i) {
        TNoltStackVar* var = outer->Vars(i);
        if (var->Name().empty() || dynamic_cast<TNoltStackTempVar*>(var) != nullptr) continue;
        EParameterPassing passing = var->Constant() ? ppConstRef : ppVar;
        scope->addVar(passing, var->VarType, var->Name());
        hidden.push_back({passing, var->VarType, var});
      }
    }
    header = ParseMethodHeader(name, true);
    if (name.empty()) NoltException("Block expected", DocPos());
    // Calls cannot pass Self yet; refusing beats declaring a plain routine.
    if (IsMethodOfObject(header)) NoltException("Methods of types are not supported yet", header->getDocPos());
    if (!hidden.empty()) header = WithHiddenParams(header, hidden);
  } catch (...) {
    StackInfo = outer;
    throw;
  }
  addDelayedExpression(ParseMethodRemainder(header, name, forwards, std::move(scope), outer), true, false);
}

bool TNoltCompiler::StaticDirectiveAhead() {
  TNoltReadingStatePtr state = getState();
  // The header is read again for real, and its hints with it; the saved
  // state brings the option back.
  setCurrentOptions(Options & ~CompilerOptionBit(coHints));
  bool isStatic = false;
  try {
    std::string name;
    ParseMethodHeader(name, false);
    ExpectLoose({tk_sym_SemiColon}, true, false);
    while (!isStatic && isNext({tk_kw_Overload, tk_kw_Override, tk_kw_Forward, tk_kw_External, tk_kw_Static})) {
      isStatic = Tok() == tk_kw_Static;
      ExpectLoose({tk_sym_SemiColon}, true, false);
    }
  } catch (const nlException&) {
    // The real reading reports it.
  }
  setState(*state);
  return isStatic;
}

TNoltTree_Method* TNoltCompiler::ParseMethodRemainder(TNoltType_Method* header, const std::string& name,
                                                      TNoltForwards& forwards, std::unique_ptr<TNoltStackInfo> scope,
                                                      TNoltStackInfo* outer, bool afterHeader) {
  try {
    if (afterHeader) ExpectLoose({tk_sym_SemiColon}, true, false);
    bool overload = false;
    bool forward = false;
    bool external = false;
    bool override = false;
    // A static nested routine got no hidden parameters; nothing else changes.
    while (isNext({tk_kw_Overload, tk_kw_Override, tk_kw_Forward, tk_kw_External, tk_kw_Static})) {
      if (Tok() == tk_kw_External && !OnHandleExternal) NoltException("Block expected", DocPos());
      if (Tok() == tk_kw_Overload && header->MethodDef != mdUnspecified)
        NoltExceptionFmt("Found unexpected token \"%s\"", {TokenKindText(Tok())}, DocPos());
      switch (Tok()) {
        case tk_kw_Overload: overload = true; break;
        case tk_kw_Override: override = true; break;
        case tk_kw_Forward: forward = true; break;
        case tk_kw_Static: break;
        default: external = true; break;
      }
      ExpectLoose({tk_sym_SemiColon}, true, false);
    }
    while (isNext({tk_kw_Deprecated, tk_kw_Experimental, tk_kw_UnImplemented})) {
      ParseHintDirective(header, false, false);
      ExpectLoose({tk_sym_SemiColon}, true, false);
    }
    TNoltGlobalVar* routine =
        override ? OverriddenRoutine(header, name) : DeclareRoutine(header, name, overload, forwards);
    if (external) {
      // The host gives the routine its native address.
      header->setImported(routine, true);
      if (!OnHandleExternal(this, routine)) NoltException("Cannot find parent declaration", DocPos());
      StackInfo = outer;
      Next();
      return nullptr;
    }
    if (forward) {
      for (TNoltGlobalVar* waiting : forwards)
        if (waiting == routine) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
      forwards.push_back(routine);
      StackInfo = outer;
      Next();
      return nullptr;
    }
    Next();
    std::unique_ptr<TNoltTree_StatementList> body(ParseBlockList(true));
    const int32_t last = body ? body->Statements.Count() - 1 : -1;
    if (last < 0 || dynamic_cast<TNoltTree_StatementList*>(body->Statements.getItem(last)) == nullptr)
      Expect(tk_kw_Begin, false, false);
    StackInfo = outer;
    auto routineBody = std::make_unique<TNoltTree_Method>(routine, scope.release(), this, &body->Pos);
    routineBody->setBody(body.release());
    return routineBody.release();
  } catch (...) {
    StackInfo = outer;
    throw;
  }
}

TNoltType_Method* TNoltCompiler::WithHiddenParams(TNoltType_Method* header, const std::vector<TNoltParameter>& hidden) {
  TDocPos pos = header->getDocPos();
  auto* copy = new TNoltType_Method(this, nullptr, header->Res, header->Name(), &pos);
  copy->MethodDef = header->MethodDef;
  for (const TNoltParameter& param : hidden) copy->addParam(param);
  copy->ImplicitParams = static_cast<int32_t>(hidden.size());
  for (int32_t i = 0; i < header->Params->Count(); ++i) copy->addParam(header->Params->getItem(i));
  return static_cast<TNoltType_Method*>(addManagedType(copy));
}
