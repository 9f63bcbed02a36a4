// Declaration sections: var, const, label and type sections in front of a
// block, and the token helpers they share.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/compiler/nltree_value.h"
#include "engine/compiler/nltree_varlist.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

const EParserTokenSet HintTokens{tk_kw_Deprecated, tk_kw_Experimental, tk_kw_UnImplemented};

// Takes the node an expected type turns expr into. Without one a list
// constructor still settles on its own type, so an untyped constant may be a
// constant set or array.
TNoltTree_ExprBase* Adapted(TNoltTree_ExprBase* expr, TNoltType* expected) {
  auto* adapted = TNoltTree_Base::AsExpr(expr->setExpectedType(expected));
  return adapted != nullptr ? adapted : expr;
}

}  // namespace

void TNoltCompiler::ReportTypeHints(TNoltType* aType) {
  aType->CheckHints([this](std::string_view fmt, TNoltFormatArgs args, const TDocPos& pos) { Hint(fmt, args, pos); },
                    DocPos());
}

// --- Sections.

void TNoltCompiler::ParseLabelBlock() {
  TStringArray names = ParseIdentifierList(true);
  ExpectLoose({tk_sym_SemiColon}, false, true);
  TNoltType* labelType = getGlobalType("!label");
  if (labelType == nullptr) labelType = addGlobalType(addManaged(new TNoltType_Label(this)), "!label");
  for (const std::string& name : names) {
    if (hasDeclaration(name, true, true)) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
    addLocalDecl(labelType->NewGlobalVar(nullptr, name));
  }
}

TNoltTree_VarList* TNoltCompiler::ParseVarBlock(bool oneOnly, const EParserTokenSet& returnOn) {
  EParserTokenSet ends = returnOn;
  for (EParserToken hint : {tk_kw_Deprecated, tk_kw_Experimental, tk_kw_UnImplemented}) ends.Include(hint);
  const bool isConst = Tok() == tk_kw_Const;
  // Constants fold with short-circuit rules; the option comes back afterwards.
  const bool boolEval = isConst && HasOption(coBoolEval);
  if (boolEval) Options &= ~CompilerOptionBit(coBoolEval);
  LastDocPos = getDocPos();
  auto result = std::make_unique<TNoltTree_VarList>(this, &LastDocPos);
  try {
    Next();
    do {
      TNoltType* varType = nullptr;
      TNoltGlobalVar* value = nullptr;
      std::unique_ptr<TNoltTree_ExprBase> init;
      TStringArray names = ParseIdentifierList(false);
      EParserToken tok = Expect(EParserTokenSet{tk_cmp_Equal, tk_op_Assign, tk_sym_Colon}, false, false);
      if (tok == tk_sym_Colon) {
        varType = ParseType(nullptr, false);
        if (isConst) tok = Expect(EParserTokenSet{tk_cmp_Equal, tk_op_Assign}, true, false);
        else {
          EParserTokenSet allowed = ends;
          allowed.Include(tk_cmp_Equal);
          allowed.Include(tk_op_Assign);
          ExpectLoose(allowed, true, false);
          tok = Tok();
        }
      }
      if (tok == tk_cmp_Equal) {
        std::unique_ptr<TNoltTree_ExprBase> expr(EnsureExpression(ParseExpression(ends, true, false)));
        expr.reset(Adapted(expr.release(), varType));
        if (!expr->isConstant()) NoltException("Constant expression expected", expr->Pos);
        Expect(ends, false, false);
        value = expr->Evaluate();
        // The value outlives the expression that made it.
        if (value->List() == nullptr) addManagedDecl(value);
      } else if (tok == tk_op_Assign) {
        if (names.size() > 1)
          NoltException("Runtime default value can only be assigned to one variable", DocPos());
        init.reset(ParseExpression({}, true, true));
        Expect(ends, false, false);
      }
      if (varType == nullptr) {
        if (value != nullptr) varType = value->VarType;
        else if (init != nullptr) varType = init->GetResultType();
        else if (tok == tk_op_Assign) NoltException("Target cannot be assigned to", DocPos());
      }
      if (varType == nullptr) NoltException("Type expected", DocPos());
      for (const std::string& name : names) {
        if (hasDeclaration(name, true, true)) NoltExceptionFmt("Duplicate declaration \"%s\"", {name}, DocPos());
        TNoltVar* var;
        TDocPos pos = DocPos();
        if (GlobalLevel() || isConst) {
          TNoltGlobalVar* global = varType->NewGlobalVar(nullptr, name, &pos);
          addLocalDecl(global, GlobalLevel() ? nullptr : StackInfo);
          var = global;
          if (value != nullptr && NoltCast<TNoltType_Method>(varType) == nullptr)
            varType->EvalConst(op_Assign, global, value, 0);
          else if (value != nullptr)
            result->addVar(var, new TNoltTree_GlobalVar(value, this, &pos), isConst);
        } else {
          var = addStackVar(varType, name);
          var->setDocPos(pos);
          if (value != nullptr)
            result->addVar(var, new TNoltTree_GlobalVar(value, this, &pos), isConst);
        }
        if (HasOption(coHints)) var->Used = 0;
        if (init != nullptr) result->addVar(var, init.release(), isConst);
        // Every variable is listed, so callers see what was declared.
        if (result->Vars.empty() || result->Vars.back().Var != var) result->addVar(var, nullptr, isConst);
        // Writeable until its value is assigned when the code runs.
        var->setFlags(isConst && value != nullptr, !isConst || tok == tk_op_Assign);
        if (HintTokens.Contains(Tok())) ParseHintDirective(var, false, true);
      }
    } while (Next() == tk_Identifier && !oneOnly);
  } catch (...) {
    if (boolEval) Options |= CompilerOptionBit(coBoolEval);
    throw;
  }
  if (boolEval) Options |= CompilerOptionBit(coBoolEval);
  return result.release();
}

TNoltTree_StatementList* TNoltCompiler::ParseBlockList(bool stopAfterBeginEnd) {
  // Routines declared inside routines nest.
  TNestingLevel level(this);
  LastDocPos = getDocPos();
  auto result = std::make_unique<TNoltTree_StatementList>(this, &LastDocPos);
  const EParserTokenSet blockEnd =
      stopAfterBeginEnd ? EParserTokenSet{tk_sym_SemiColon} : EParserTokenSet{tk_sym_SemiColon, tk_op_Dot};
  TNoltForwards forwards;
  bool done = false;
  while (!done) {
    TNoltTree_Base* node = nullptr;
    switch (Tok()) {
      case tk_NULL: done = true; break;
      case tk_kw_Begin:
        node = ParseBeginEnd(blockEnd);
        // Text after the closing "." is not read.
        done = stopAfterBeginEnd || LastTok() == tk_op_Dot;
        break;
      case tk_kw_Const:
      case tk_kw_Var: node = ParseVarBlock(false, {tk_sym_SemiColon}); break;
      case tk_kw_Function:
      case tk_kw_Operator:
      case tk_kw_Procedure:
      case tk_kw_Property: ParseMethodDeclaration(forwards); break;
      case tk_kw_Label: ParseLabelBlock(); break;
      case tk_kw_Type: ParseTypeBlock(); break;
      default: {
        static constexpr EParserTokenSet blockEnds{tk_kw_End, tk_kw_Except, tk_kw_Finally, tk_kw_Until};
        if (!HasOption(coExtendedSyntax) || stopAfterBeginEnd || blockEnds.Contains(Tok()))
          NoltException("Block expected", DocPos());
        node = ParseStatement(false, {tk_sym_SemiColon});
      }
    }
    if (node != nullptr) result->addStatement(node);
  }
  if (!forwards.empty())
    NoltExceptionFmt("Forwarded declaration \"%s\" not resolved", {forwards.front()->Name()},
                     forwards.front()->VarType->getDocPos());
  if (result->Statements.Count() == 0) return nullptr;
  return result.release();
}
