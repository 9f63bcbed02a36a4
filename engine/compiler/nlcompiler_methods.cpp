// Routine declarations: the header (plain, Type.Name or an operator, the
// parameter groups with their passing kinds and defaults, and the result),
// the directives, where the routine is declared (a scope, an overload set
// or the members of a type), overrides with inherited, and the body.
#include <algorithm>
#include <cstring>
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
    if (NoltCast<TNoltStackVar>(decl) != nullptr) continue;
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
      auto* ofType = NoltCast<TNoltType>(getDeclaration(name));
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
          TNoltTree_ExprBase* parsed =
              EnsureExpression(ParseExpression({tk_sym_ParenthesisClose, tk_sym_SemiColon}, true, false));
          // The default is a value of the parameter's type: [] of a set
          // parameter is the empty set, not an empty array.
          if (TNoltTree_Base* typed = parsed->setExpectedType(paramType); typed != parsed)
            parsed = TNoltTree_Base::AsExpr(typed);
          std::unique_ptr<TNoltTree_ExprBase> expr(parsed);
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
  // Hints about the parameter point at its declaration.
  var->setDocPos(DocPos());
  if (HasOption(coHints)) var->Used = 0;
}

namespace {

bool IsWaiting(const TNoltCompiler::TNoltForwards& forwards, TNoltGlobalVar* routine) {
  for (TNoltGlobalVar* waiting : forwards)
    if (waiting == routine) return true;
  return false;
}

bool SameResult(TNoltType_Method* a, TNoltType_Method* b) {
  return (a->Res == nullptr) == (b->Res == nullptr) && (a->Res == nullptr || a->Res->SameType(b->Res, false));
}

}  // namespace

TNoltDeclaration* TNoltCompiler::RoutineHomeLookup(const std::string& name) {
  TNoltStackInfo* home = StackInfo->Owner;
  // A method of a type meets only the type's own members.
  if (auto* members = NoltCast<TNoltDeclStack>(home)) return members->Declaration->ManagedDecls()->Get(name, cpNone);
  return getDeclaration(name, home, true, false);
}

TNoltGlobalVar* TNoltCompiler::DeclareRoutine(TNoltType_Method* header, const std::string& name, bool overload,
                                              bool forward, TNoltForwards& forwards, bool imported) {
  TDocPos pos = header->getDocPos();
  TNoltDeclaration* prev = RoutineHomeLookup(name);
  auto* prevVar = NoltCast<TNoltGlobalVar>(prev);
  auto* prevSet = prevVar ? NoltCast<TNoltType_OverloadedMethod>(prevVar->VarType) : nullptr;
  // A routine declared forward gets its body; in an overload set it is the
  // member of the same parameters.
  TNoltGlobalVar* waiting = nullptr;
  if (prevSet != nullptr) {
    for (int32_t i = 0; i < prevSet->Count() && waiting == nullptr; ++i)
      if (IsWaiting(forwards, prevSet->Member(i)) && prevSet->MemberType(i)->EqualParams(header, false, true))
        waiting = prevSet->Member(i);
  } else if (IsWaiting(forwards, prevVar)) {
    waiting = prevVar;
  }
  if (waiting != nullptr) {
    if (forward) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
    auto* waitingType = static_cast<TNoltType_Method*>(waiting->VarType);
    if (!waitingType->EqualParams(header, false, false) || !SameResult(waitingType, header))
      NoltException("Forwarded declaration doesn't match", pos);
    forwards.erase(std::find(forwards.begin(), forwards.end(), waiting));
    return waiting;
  }
  std::unique_ptr<TNoltGlobalVar> routine(imported ? header->NewRoutineVar(nullptr, name, &pos)
                                                   : header->NewRoutineVar(TCodePos{}, name, &pos));
  routine->setFlags(false, false);
  if (overload || header->MethodDef != mdUnspecified) {
    TNoltType_OverloadedMethod* set = prevSet != nullptr ? prevSet : NewLocalOverloadSet(header, name, prevVar);
    if (set->MethodDef != header->MethodDef)
      NoltExceptionFmt("Cannot overload \"%s\" with a \"%s\"",
                       {MethodDefToString(set->MethodDef), MethodDefToString(header->MethodDef)}, DocPos());
    try {
      set->addMethod(routine.get());
    } catch (const nlException&) {
      NoltException("Cannot overload function", DocPos());
    }
    return routine.release();
  }
  if (prev != nullptr) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
  try {
    // A type refuses a method named like one of its fields.
    addLocalDecl(routine.get(), StackInfo->Owner);
  } catch (const nlException& e) {
    NoltReraiseAt(e, DocPos());
  }
  return routine.release();
}

TNoltType_OverloadedMethod* TNoltCompiler::NewLocalOverloadSet(TNoltType_Method* header, const std::string& name,
                                                               TNoltGlobalVar* prev) {
  if (prev == nullptr && RoutineHomeLookup(name) != nullptr)
    NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
  if (prev != nullptr && !IsMethodType(prev->VarType))
    NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
  auto* set = static_cast<TNoltType_OverloadedMethod*>(addManagedType(new TNoltType_OverloadedMethod(this, name)));
  set->MethodDef = header->MethodDef;
  std::unique_ptr<TNoltGlobalVar> setVar(set->NewSetVar(name));
  setVar->setFlags(false, false);
  // A single routine declared before becomes the set's first member.
  if (prev != nullptr) {
    prev->setList(nullptr);
    set->addMethod(prev);
  }
  addLocalDecl(setVar.get(), StackInfo->Owner);
  setVar.release();
  return set;
}

TNoltGlobalVar* TNoltCompiler::OverrideRoutine(TNoltType_Method* header, const std::string& name,
                                               TNoltParameterVar* self) {
  TDocPos pos = header->getDocPos();
  auto* members = NoltCast<TNoltDeclStack>(StackInfo->Owner);
  auto* prev = NoltCast<TNoltGlobalVar>(RoutineHomeLookup(name));
  // A method of a type may also replace one the type inherits.
  const bool local = prev != nullptr;
  if (!local && members != nullptr)
    prev = NoltCast<TNoltGlobalVar>(members->Declaration->ManagedDecls()->Get(name, cpAll));
  if (prev != nullptr)
    if (auto* set = NoltCast<TNoltType_OverloadedMethod>(prev->VarType)) prev = set->getMethod(header);
  if (prev == nullptr || prev->Constant() || prev->Writeable() || !IsMethodType(prev->VarType))
    NoltException("Cannot find parent declaration", DocPos());
  auto* prevType = static_cast<TNoltType_Method*>(prev->VarType);
  if (!prevType->EqualParams(header, false, false) || !SameResult(prevType, header) ||
      IsMethodOfObject(prevType) != IsMethodOfObject(header))
    NoltException("Forwarded declaration doesn't match", pos);
  if (StackInfo->hasDeclaration("inherited", cpNone, false))
    NoltExceptionFmt("Duplicate declaration \"%s\"", {"inherited"}, DocPos());
  TNoltType_Method* inheritedType = InheritedType(header, self);
  if (!local) {
    // The inherited member stays as it is: inherited reads its code where
    // it is kept, and the type gets a member of its own that hides it.
    auto* older = new TNoltGlobalVar(inheritedType, prev->Ptr, false, "inherited", &pos);
    inheritedType->setImported(older, prevType->BaseType == ntImportedMethod);
    older->setFlags(false, false);
    addLocalDecl(older, StackInfo);
    TNoltGlobalVar* routine = header->NewRoutineVar(TCodePos{}, name, &pos);
    routine->setFlags(false, false);
    members->Declaration->ManagedDecls()->addDeclaration(routine);
    return routine;
  }
  // The earlier implementation moves to a routine of its own, reachable
  // here as inherited; the routine keeps its variable, so every call made
  // of it so far runs the new body.
  TNoltGlobalVar* older = inheritedType->NewRoutineVar(TCodePos{}, "inherited", &pos);
  inheritedType->setImported(older, prevType->BaseType == ntImportedMethod);
  std::memcpy(older->Ptr, prev->Ptr, sizeof(TCodePos));
  older->setFlags(false, false);
  TNoltTree_DelayedStatementList* delayed = DelayedTree();
  for (int32_t i = 0; i < delayed->Statements.Count(); ++i)
    if (auto* body = NoltCast<TNoltTree_Method>(delayed->Statements.getItem(i)); body && body->Method == prev)
      body->Method = older;
  addLocalDecl(older, StackInfo);
  // A native routine replaced by a script body becomes a script routine.
  header->setImported(prev, false);
  return prev;
}

TNoltType_Method* TNoltCompiler::InheritedType(TNoltType_Method* header, TNoltParameterVar* self) {
  TDocPos pos = header->getDocPos();
  auto type = std::make_unique<TNoltType_Method>(this, nullptr, header->Res, header->Name(), &pos);
  type->MethodDef = header->MethodDef;
  // The object goes first, as a method's call passes it.
  int32_t first = 0;
  if (self != nullptr) {
    type->addParam({self->ParType, self->VarType, self});
    type->ImplicitParams = 1;
    first = 1;
  } else {
    type->ImplicitParams = header->ImplicitParams;
  }
  // Called without arguments, inherited passes the routine's own ones on.
  int32_t frameParams = 0;
  for (int32_t i = 0; i < StackInfo->VarCount(); ++i)
    if (auto* param = NoltCast<TNoltParameterVar>(StackInfo->Vars(i)); param && param->Name() != "Result")
      ++frameParams;
  const bool passOn = frameParams == first + header->Params->Count();
  for (int32_t i = 0; i < header->Params->Count(); ++i) {
    TNoltParameter param = header->Params->getItem(i);
    if (passOn && i >= header->ImplicitParams) param.Default = StackInfo->Vars(first + i);
    type->addParam(param);
  }
  return static_cast<TNoltType_Method*>(addManagedType(type.release()));
}

void TNoltCompiler::ParseMethodDeclaration(TNoltForwards& forwards) {
  int32_t offset = -1;
  TNoltStackInfo* outer = StackInfo;
  IncStackInfo(new TNoltFrameScope(this, StackInfo, true), offset, false, nullptr);
  std::unique_ptr<TNoltStackInfo> scope(StackInfo);
  TNoltType_Method* header;
  std::string name;
  TNoltParentVars parentVars;
  try {
    // A nested routine reaches the variables of its parent through hidden
    // leading reference parameters that stand for them, so the parent's
    // names find them; every call passes the caller's own variable (or the
    // parameter standing for it), which lets nested routines call each
    // other and themselves.
    if (outer != nullptr) {
      for (int32_t i = 0; i < outer->VarCount(); ++i) {
        TNoltStackVar* var = outer->Vars(i);
        if (var->Name().empty() || NoltCast<TNoltStackTempVar>(var) != nullptr) continue;
        parentVars.Proxies.push_back(scope->addInheritedVar(var));
        parentVars.Hidden.push_back({parentVars.Proxies.back()->ParType, var->VarType, var});
      }
    }
    header = ParseMethodHeader(name, true);
    if (name.empty()) NoltException("Block expected", DocPos());
  } catch (...) {
    StackInfo = outer;
    throw;
  }
  addDelayedExpression(ParseMethodRemainder(header, name, forwards, std::move(scope), outer, true, parentVars), true,
                       false);
}

TNoltTree_Method* TNoltCompiler::ParseMethodRemainder(TNoltType_Method* header, const std::string& name,
                                                      TNoltForwards& forwards, std::unique_ptr<TNoltStackInfo> scope,
                                                      TNoltStackInfo* outer, bool afterHeader,
                                                      TNoltParentVars parentVars) {
  TNoltStackInfo* frame = scope.get();
  // A method of a type is declared among the type's members, and its body
  // sees them.
  std::unique_ptr<TNoltDeclStack> members;
  auto leave = [&] {
    frame->Owner = outer;
    StackInfo = outer;
  };
  auto dropParentVars = [&] {
    for (TNoltStackInheritedVar* proxy : parentVars.Proxies) delete proxy;
    parentVars = {};
  };
  std::unique_ptr<TNoltTree_Method> routineBody;
  try {
    auto* ofType = NoltCast<TNoltType_MethodOfType>(header);
    if (ofType != nullptr) {
      if (outer != nullptr && !hasDeclaration(ofType->ObjectType, outer, true, false))
        NoltException("Parent declaration is out of scope", header->getDocPos());
      // The parent's variables are passed to plain nested routines only.
      dropParentVars();
      members = std::make_unique<TNoltDeclStack>(ofType->ObjectType, outer);
      frame->Owner = members.get();
    }
    if (afterHeader) ExpectLoose({tk_sym_SemiColon}, true, false);
    bool isStatic = false, overload = false, doOverride = false, forward = false, external = false;
    while (isNext({tk_kw_Static, tk_kw_Overload, tk_kw_Override, tk_kw_Forward, tk_kw_External})) {
      const EParserToken tok = Tok();
      if (tok == tk_kw_External && !OnHandleExternal) NoltException("Block expected", DocPos());
      if (tok == tk_kw_Overload && header->MethodDef != mdUnspecified)
        NoltExceptionFmt("Found unexpected token \"%s\"", {TokenKindText(tok)}, DocPos());
      bool& flag = tok == tk_kw_Static     ? isStatic
                   : tok == tk_kw_Overload ? overload
                   : tok == tk_kw_Override ? doOverride
                   : tok == tk_kw_Forward  ? forward
                                           : external;
      flag = true;
      // What follows external is the binder's to read (where the routine
      // lives), up to the semicolon.
      if (external) break;
      ExpectLoose({tk_sym_SemiColon}, true, false);
    }
    TNoltParameterVar* self = nullptr;
    if (ofType != nullptr && isStatic) {
      // A static method is a plain routine that lives among the members;
      // its Self is the type, so Self.Name reaches the other members.
      header = WithHiddenParams(header, {});
      if (ofType->ObjectType->MayHaveMembers()) {
        TNoltGlobalVar* typeVar = getTypeVar(ofType->ObjectType);
        TNoltGlobalVar* selfType = typeVar->VarType->NewGlobalVar(nullptr, "Self");
        selfType->setConstant(true);
        addLocalDecl(selfType, frame);
      }
    } else if (ofType != nullptr) {
      self = AddSelfFirst(frame, ofType->SelfParam, ofType->ObjectType);
    } else if (isStatic || external) {
      // Neither reaches the parent's variables.
      dropParentVars();
    } else if (!parentVars.Hidden.empty()) {
      header = WithHiddenParams(header, parentVars.Hidden);
    }
    while (isNext({tk_kw_Deprecated, tk_kw_Experimental, tk_kw_UnImplemented})) {
      ParseHintDirective(header, false, false);
      ExpectLoose({tk_sym_SemiColon}, true, false);
    }
    TNoltGlobalVar* routine =
        doOverride ? OverrideRoutine(header, name, self) : DeclareRoutine(header, name, overload, forward, forwards);
    if (external) {
      // The host gives the routine its native address.
      header->setImported(routine, true);
      if (!OnHandleExternal(this, routine)) NoltException("Cannot find parent declaration", DocPos());
      if (Tok() == tk_kw_External) Next();
      ExpectLoose({tk_sym_SemiColon}, false, false);
      leave();
      Next();
      return nullptr;
    }
    if (forward) {
      forwards.push_back(routine);
      leave();
      Next();
      return nullptr;
    }
    TDocPos pos = header->getDocPos();
    routineBody = std::make_unique<TNoltTree_Method>(routine, scope.release(), this, &pos);
    if (self != nullptr) {
      routineBody->SelfVar = TResVar::New(self);
      if (HasOption(coExplicitSelf)) frame->Owner = outer;
      else members->pushWith({&routineBody->SelfVar, ofType->ObjectType});
    }
    Next();
    std::unique_ptr<TNoltTree_StatementList> body(ParseBlockList(true));
    const int32_t last = body ? body->Statements.Count() - 1 : -1;
    if (last < 0 || NoltCast<TNoltTree_StatementList>(body->Statements.getItem(last)) == nullptr)
      Expect(tk_kw_Begin, false, false);
    leave();
    routineBody->setBody(body.release());
    return routineBody.release();
  } catch (...) {
    leave();
    throw;
  }
}

TNoltGlobalVar* TNoltCompiler::AddNativeMember(TNoltType_MethodOfType* header, const std::string& name, bool overload,
                                               void* code, bool isStatic) {
  // Declared as a method of the type is in a script, from a scope whose
  // owner is the type's members.
  TNoltDeclStack members(header->ObjectType);
  TNoltStackInfo scope(false, &members);
  TNoltStackInfo* saved = StackInfo;
  StackInfo = &scope;
  TNoltForwards none;
  TNoltGlobalVar* routine;
  // A static member is a plain routine that lives among the members.
  TNoltType_Method* declared = isStatic ? WithHiddenParams(header, {}) : header;
  try {
    routine = DeclareRoutine(declared, name, overload, false, none, true);
  } catch (...) {
    StackInfo = saved;
    throw;
  }
  StackInfo = saved;
  std::memcpy(routine->Ptr, &code, sizeof code);
  return routine;
}

TNoltParameterVar* TNoltCompiler::AddSelfFirst(TNoltStackInfo* frame, EParameterPassing passing,
                                               TNoltType* objectType) {
  // The call pushes the object before the arguments.
  TNoltParameterVar* self = frame->addSelfVar(passing, objectType);
  frame->VarStack.MoveItem(frame->VarStack.Count() - 1, 0);
  return self;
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
