#include "engine/compiler/nlcompiler.h"

#include "engine/compiler/nltree_builtin_labels.h"
#include "engine/compiler/nltree_builtin_memory.h"
#include "engine/compiler/nltree_builtin_flow.h"
#include "engine/compiler/nltree_builtin_ordinal.h"
#include "engine/compiler/nltree_if.h"
#include "engine/compiler/nltree_loop.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_method.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/compiler/nltree_varlist.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_helper.h"

TNoltCompiler::TNoltCompiler(TNoltCodeEmitter* emitter, bool manageEmitter)
    : TNoltCompiler(TDeferBaseDefinitions{}, emitter, manageEmitter) {
  LoadBaseDefinitions();
}

TNoltCompiler::TNoltCompiler(TDeferBaseDefinitions, TNoltCodeEmitter* emitter, bool manageEmitter)
    : TNoltCompilerBase(emitter, manageEmitter),
      FDelayedTree(std::make_unique<TNoltTree_DelayedStatementList>(this, nullptr)),
      FPending(std::make_unique<TNoltPendingDeclarations>(*this)) {
  setOptions(DefaultCompilerOptions);
  RegisterEngineBuiltins(Builtins);
  RegisterOrdinalBuiltins(Builtins);
  RegisterFlowBuiltins(Builtins);
  // Array types look their helper set up when they are made, so the sets
  // must exist before the base definitions declare any array type; their
  // helpers are made at the first member lookup that reaches a set.
  RegisterArrayHelpers(this, [this](const char* setName, std::function<void()> declare) {
    Pending().AddMember(setName, "", std::move(declare));
  });
}

void TNoltCompiler::LoadBaseDefinitions() {
  // A failed load is not retried: what it declared before failing would be
  // declared twice.
  if (FBaseDefinitionsLoaded) return;
  FBaseDefinitionsLoaded = true;
  InitBaseDefinitions();
}

TNoltCompiler::~TNoltCompiler() {
  // The lists go with the base, after the entries' makers.
  FPending->Close();
  EndImporting();
}

TDocPos TNoltCompiler::getDocPos() const { return TNoltPreprocessor::getDocPos(); }

void TNoltCompiler::Hint(const std::string& message, const TDocPos& docPos) {
  TNoltCompilerBase::Hint("%s", {message}, docPos);
}

void TNoltCompiler::Reset() {
  TNoltCompilerBase::Reset();
  EndImporting();
  TNoltPreprocessor::Reset();
  if (FDelayedTree) FDelayedTree->FreeNonGlobal();
}

bool TNoltCompiler::EvaluateCondition(const TDocPos& pos) {
  std::unique_ptr<TNoltTree_ExprBase> condition(ParseExpression(EParserTokenSet{tk_NULL}));
  if (condition == nullptr) NoltException("Invalid evaluation", pos);
  return condition->Evaluate()->ValueToInt() != 0;
}

TNoltGlobalVar* TNoltCompiler::addGlobalVar(TNoltType* varType, const std::string& name, bool constant) {
  TNoltGlobalVar* var = addGlobalVar(varType->NewGlobalVar(nullptr, name), name);
  var->setConstant(constant);
  return var;
}

namespace {

// The main program's top level, where the globals count as local.
bool IsTopLevel(const TNoltStackInfo* scope) {
  if (scope == nullptr || scope->Owner != nullptr) return false;
  auto* frame = NoltCast<const TNoltFrameScope>(scope);
  return frame == nullptr || !frame->IsRoutine;
}

}  // namespace

TNoltDeclaration* TNoltCompiler::getDeclaration(const std::string& name, TNoltStackInfo* stackInfo, bool localOnly,
                                                bool checkWith) {
  TNoltDeclaration* found = TNoltCompilerBase::getDeclaration(name, stackInfo, localOnly, checkWith);
  if (found == nullptr && localOnly && IsTopLevel(stackInfo))
    found = TNoltCompilerBase::getDeclaration(name, nullptr, localOnly, checkWith);
  return found;
}

bool TNoltCompiler::hasDeclaration(const std::string& name, TNoltStackInfo* stackInfo, bool localOnly,
                                   bool checkWith) {
  if (TNoltCompilerBase::hasDeclaration(name, stackInfo, localOnly, checkWith)) return true;
  if (localOnly && IsTopLevel(stackInfo) && TNoltCompilerBase::hasDeclaration(name, nullptr, localOnly, checkWith))
    return true;
  // Duplicate checks are local-only: a script may declare a name that a
  // built-in has, also at the top level, where there is no scope yet.
  return !localOnly && Builtins.Has(name);
}

TNoltTree_ExprBase* TNoltCompiler::getExpression(const std::string& name, TNoltStackInfo* scope, const TDocPos& pos,
                                                 bool localOnly) {
  TNoltDeclaration* decl;
  try {
    decl = getDeclaration(name, scope, localOnly, true);
  } catch (const nlMadeDeclarationError&) {
    throw;
  } catch (const nlException& e) {
    NoltReraiseAt(e, pos);
  }
  // A member of a with target: the target, then the member.
  if (auto* with = NoltCast<TNoltWithDeclaration>(decl)) {
    const TNoltWithDeclRec rec = with->WithDeclRec;
    auto* member = new TNoltTree_Operator(op_Dot, this, &pos);
    member->setLeft(new TNoltTree_WithVar(rec.WithVar, rec.WithType, this, &pos));
    member->setRight(new TNoltTree_Field(name, this, &pos));
    return member;
  }
  if (decl != nullptr) {
    decl->Used = 1;
    if (HasOption(coHints) && NoltCast<TNoltVar>(decl) != nullptr)
      decl->CheckHints([this](std::string_view fmt, TNoltFormatArgs args, const TDocPos& at) { Hint(fmt, args, at); },
                       DocPos());
  }
  if (auto* global = NoltCast<TNoltGlobalVar>(decl)) return new TNoltTree_GlobalVar(global, this, &pos);
  if (auto* local = NoltCast<TNoltStackVar>(decl)) return new TNoltTree_ResVar(TResVar::New(local), this, &pos);
  if (auto* aType = NoltCast<TNoltType>(decl)) return new TNoltTree_VarType(aType, this, &pos);
  if (decl == nullptr) return Builtins.Create(name, this, &pos);
  return nullptr;
}

TNoltTree_Base* TNoltCompiler::ParseStatement(bool firstNext, const EParserTokenSet& exprEnd) {
  static constexpr EParserTokenSet blockEnds{tk_kw_End, tk_kw_Except, tk_kw_Finally, tk_kw_Until};
  if (firstNext) Next();
  TNestingLevel level(this);
  switch (Tok()) {
    case tk_NULL:
      return nullptr;
    case tk_kw_Begin:
      return ParseBeginEnd(exprEnd);
    case tk_kw_If:
      return ParseIf(exprEnd);
    case tk_kw_While:
      return ParseWhile(exprEnd);
    case tk_kw_Repeat:
      return ParseRepeat(exprEnd);
    case tk_kw_Case:
      return ParseCase(exprEnd);
    case tk_kw_For:
      return ParseFor(exprEnd);
    case tk_kw_Try:
      return ParseTry(exprEnd);
    case tk_kw_With:
      return ParseWith(exprEnd);
    case tk_kw_Var:
    case tk_kw_Const:
      // Under extendedsyntax a declaration group may stand among the
      // statements; its node declares and initialises in place.
      if (HasOption(coExtendedSyntax)) return ParseVarBlock(true, {tk_sym_SemiColon});
      break;
    case tk_kw_Else:
    case tk_sym_SemiColon:
      ExpectLoose(exprEnd, false, true);
      return nullptr;
    default:
      break;
  }
  if (blockEnds.Contains(Tok())) return nullptr;
  if (Tok() == tk_kw_Label || (Tok() == tk_Identifier && Peek() == tk_sym_Colon && IsLabelVariable(getDeclaration(TokString()))))
    return ParseLabelPlacement(exprEnd);
  std::unique_ptr<TNoltTree_ExprBase> statement(ParseExpression(exprEnd, false, true));
  ExpectLoose(exprEnd, false, true);
  return statement.release();
}

// "label P;" stores the code position in P; "L:" places the declared label
// L before the statement that follows it.
TNoltTree_Base* TNoltCompiler::ParseLabelPlacement(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  std::unique_ptr<TNoltTree_InternalMethod> place(Builtins.Create("label", this, &pos));
  if (Tok() == tk_kw_Label) {
    place->addArgument(ParseExpression(exprEnd, true, true));
    ExpectLoose(exprEnd, false, true);
    return place.release();
  }
  place->addArgument(getExpression(TokString(), pos));
  Next();
  auto list = std::make_unique<TNoltTree_StatementList>(this, &pos);
  list->addStatement(place.release());
  list->addStatement(ParseStatement(true, exprEnd));
  return list.release();
}

TNoltTree_StatementList* TNoltCompiler::ParseStatementList() {
  TDocPos pos = DocPos();
  auto list = std::make_unique<TNoltTree_StatementList>(this, &pos);
  static constexpr EParserTokenSet semicolon{tk_sym_SemiColon};
  static constexpr EParserTokenSet blockEnds{tk_NULL, tk_kw_End, tk_kw_Except, tk_kw_Finally, tk_kw_Until};
  Next();
  int32_t emptyCount = 0;
  for (;;) {
    TNoltTree_Base* statement = ParseStatement(false, semicolon);
    if (auto* op = NoltCast<TNoltTree_Operator>(statement); op != nullptr && op->Op == op_cmp_Equal) {
      TDocPos at = op->Pos;
      delete statement;
      NoltException("Expected assign operator", at);
    }
    if (statement != nullptr) {
      list->addStatement(statement);
      emptyCount = 0;
      continue;
    }
    // With loose semicolons a run of up to ten empty statements goes on.
    bool goesOn = HasOption(coLooseSemicolon) && LastTok() == tk_sym_SemiColon && !blockEnds.Contains(Tok());
    if (!goesOn || ++emptyCount > 10) break;
  }
  return list.release();
}

TNoltTree_Base* TNoltCompiler::ParseIf(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_If>(this, &pos);
  node->setCondition(ParseExpression({tk_kw_Then}, true, true));
  Expect(tk_kw_Then, false, false);
  node->setBody(ParseStatement(true, exprEnd + EParserTokenSet{tk_kw_Else}));
  // The body's statement end consumed an "else".
  if (LastTok() == tk_kw_Else) node->setElse(ParseStatement(false, exprEnd));
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseWhile(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_While>(this, &pos);
  node->setCondition(ParseExpression({tk_kw_Do}, true, true));
  Expect(tk_kw_Do, false, false);
  node->setBody(ParseStatement(true, exprEnd + EParserTokenSet{tk_kw_Else}));
  if (LastTok() == tk_kw_Else) node->setElse(ParseStatement(false, exprEnd));
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseRepeat(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_Repeat>(this, &pos);
  node->setBody(ParseStatementList());
  Expect(tk_kw_Until, false, false);
  node->setCondition(ParseExpression(exprEnd, true, true));
  ExpectLoose(exprEnd, false, true);
  return node.release();
}

TNoltTree_StatementList* TNoltCompiler::ParseBeginEnd(const EParserTokenSet& exprEnd) {
  std::unique_ptr<TNoltTree_StatementList> list(ParseStatementList());
  Expect(tk_kw_End, false, true);
  ExpectLoose(exprEnd, false, true);
  return list.release();
}

// --- The System unit.

TNoltType_SystemUnit::TNoltType_SystemUnit(TNoltCompilerBase* compiler) : TNoltType(ntUnknown, compiler) {}

bool TNoltType_SystemUnit::HasMember(const std::string& name) {
  return Compiler != nullptr && Compiler->hasDeclaration(name, nullptr, false, true);
}

TNoltType* TNoltType_SystemUnit::ResultType(EOperator op, TNoltVar* right, EEvalFlags flags) {
  if (op != op_Dot || Compiler == nullptr || right == nullptr || right->BaseType() != ntAnsiString ||
      !IsConstantStringVar(right))
    return TNoltType::ResultType(op, right, flags);
  TNoltDeclaration* decl =
      Compiler->getDeclaration(ConstantStringValue(static_cast<TNoltGlobalVar*>(right)), nullptr, false, true);
  if (auto* var = NoltCast<TNoltVar>(decl)) return var->VarType;
  return NoltCast<TNoltType>(decl);
}

TNoltGlobalVar* TNoltType_SystemUnit::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                                EEvalFlags flags) {
  if (op != op_Dot || right == nullptr || right->BaseType() != ntAnsiString)
    return TNoltType::EvalConst(op, left, right, flags);
  std::string name = ConstantStringValue(right);
  if (TNoltGlobalVar* global = Compiler->getGlobalVar(name)) return global;
  if (auto* compiler = NoltCast<TNoltCompiler>(Compiler)) {
    // Built-ins and types come back as a node carried by a constant; a
    // local of the same name does not hide them here.
    if (TNoltTree_ExprBase* node = compiler->getExpression(name, nullptr, compiler->DocPos(), false)) {
      auto* carrier = new TNoltTreeType(node, Compiler);
      return carrier->NewGlobalVar();
    }
  }
  NoltExceptionFmt("Unknown declaration \"%s\"", {name});
}

// --- Saved global values.

namespace {

// In the list's own order, which stays the same while no global is added.
std::vector<TNoltGlobalVar*> GlobalVariables(TNoltCompilerGlobalDeclList& list) {
  std::vector<TNoltGlobalVar*> vars;
  for (TNoltDeclaration* decl : list.Collection().ExportToArray())
    if (auto* var = NoltCast<TNoltGlobalVar>(decl)) vars.push_back(var);
  return vars;
}

bool AssignableToItself(TNoltType* t) { return t != nullptr && t->ResultType(op_Assign, t, 0) != nullptr; }

}  // namespace

void TNoltCompiler::SaveGlobalVars(TNoltSavedGlobalVars& values) {
  values.clear();
  for (TNoltGlobalVar* var : GlobalVariables(*GlobalDeclarations)) {
    bool copyable = var->Ptr != nullptr && AssignableToItself(var->VarType);
    values.emplace_back(copyable ? NewUnsharedCopy(this, var) : nullptr);
  }
}

void TNoltCompiler::RestoreGlobalVars(const TNoltSavedGlobalVars& values) {
  std::vector<TNoltGlobalVar*> vars = GlobalVariables(*GlobalDeclarations);
  if (vars.size() != values.size()) NoltException("It's impossible!");
  for (size_t i = 0; i < vars.size(); ++i) {
    if (values[i] == nullptr) continue;
    TNoltGlobalVar* var = vars[i];
    const bool writeable = var->Writeable();
    var->setWriteable(true);
    // A copy of the saved value, so that the saved one can be restored again.
    std::unique_ptr<TNoltGlobalVar> copy(NewUnsharedCopy(this, values[i].get()));
    try {
      var->VarType->EvalConst(op_Assign, var, copy.get(), 0);
    } catch (...) {
      var->setWriteable(writeable);
      throw;
    }
    var->setWriteable(writeable);
  }
}
