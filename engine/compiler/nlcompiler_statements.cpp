// The parsers of try, case, for and with. Every parser owns its node until
// it returns it, so a failed parse leaves no partial tree behind.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_loop.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/compiler/nltree_try.h"
#include "engine/compiler/nltree_value.h"
#include "engine/compiler/nltree_varlist.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_set.h"

namespace {

const EParserTokenSet SemiColonEnd{tk_sym_SemiColon};

}  // namespace

TNoltTree_Base* TNoltCompiler::ParseTry(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_Try>(this, &pos);
  node->setBody(ParseStatementList());
  Expect({tk_kw_Except, tk_kw_Finally}, false, false);
  if (Tok() == tk_kw_Except) {
    node->setExcept(ParseStatementList());
    Expect({tk_kw_End, tk_kw_Finally}, false, false);
  }
  if (Tok() == tk_kw_Finally) node->setFinally(ParseStatementList());
  Expect(tk_kw_End, false, true);
  ExpectLoose(exprEnd, false, true);
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseCase(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_Case>(this, &pos);
  node->setCondition(ParseExpression({tk_kw_Of}, true, true));
  Expect(tk_kw_Of, false, true);
  const EParserTokenSet labelEnd{tk_sym_Colon, tk_sym_Comma};
  while (Tok() != tk_NULL && Tok() != tk_kw_Else && Tok() != tk_kw_End) {
    std::unique_ptr<TNoltTree_Base> label(ParseExpressionOrRange(labelEnd, false, true));
    if (!label) NoltException("Invalid case statement", DocPos());
    auto branch = std::make_unique<TNoltTree_CaseBranch>(this, &label->Pos);
    for (;;) {
      branch->addValue(label.release());
      Expect(labelEnd, false, false);
      if (Tok() == tk_sym_Colon) break;
      label.reset(ParseExpressionOrRange(labelEnd, true, true));
      if (!label) NoltException("Invalid case statement", DocPos());
    }
    branch->setStatement(ParseStatement(true, SemiColonEnd));
    node->addField(branch.release());
  }
  EParserToken closing = Expect({tk_kw_Else, tk_kw_End}, false, true);
  if (closing == tk_kw_Else) {
    // The else part is one statement.
    node->setElse(ParseStatement(false, SemiColonEnd));
    Expect(tk_kw_End, false, true);
  }
  ExpectLoose(exprEnd, false, true);
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseFor(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_For>(this, &pos);
  const EParserTokenSet headerEnd{tk_kw_To, tk_kw_DownTo, tk_kw_Do, tk_kw_With};
  std::unique_ptr<TNoltTree_ExprBase> counter;
  EParserToken form = tk_NULL;
  if (HasOption(coExtendedSyntax) && Peek() == tk_kw_Var) {
    // for var i := 1 to ...: the declaration ends at the keyword of the
    // form, which it has consumed.
    Next();
    TDocPos declPos = DocPos();
    std::unique_ptr<TNoltTree_VarList> decl(ParseVarBlock(true, {tk_kw_To, tk_kw_DownTo, tk_op_IN}));
    if (decl->Vars.size() != 1) NoltException("Variable expected", declPos);
    form = LastTok();
    TNoltVar* var = decl->Vars[0].Var;
    TNoltTree_ExprBase* varNode = nullptr;
    if (auto* global = NoltCast<TNoltGlobalVar>(var)) varNode = new TNoltTree_GlobalVar(global, this, &declPos);
    else varNode = new TNoltTree_ResVar(TResVar::New(static_cast<TNoltStackVar*>(var)), this, &declPos);
    if (decl->Vars[0].Value) {
      auto assign = std::make_unique<TNoltTree_Operator>(op_Assign, this, &declPos);
      assign->setLeft(varNode);
      assign->setRight(decl->Vars[0].Value.release());
      counter.reset(assign.release());
    } else {
      counter.reset(varNode);
    }
    if (form == tk_op_IN) {
      node->LoopType = ltIn;
      node->setCounter(counter.release());
      TNoltTree_ExprBase* container = ParseExpression({tk_kw_Do, tk_kw_With}, false, true);
      if (container == nullptr) NoltException("Invalid evaluation", DocPos());
      ParseForInContainer(node.get(), container);
    } else if (form == tk_kw_To || form == tk_kw_DownTo) {
      ParseForLimit(node.get(), counter.release(), form);
    } else {
      NoltException("Variable expected", declPos);
    }
  } else {
    counter.reset(ParseExpression(headerEnd, true, true));
    if (Tok() == tk_kw_To || Tok() == tk_kw_DownTo) {
      // "for to 3": no counter before the limit.
      if (counter == nullptr) NoltException("Variable expected", DocPos());
      form = Tok();
      Next();
      ParseForLimit(node.get(), counter.release(), form);
    } else if (auto* in = TreeAs<TNoltTree_Operator>(counter.get()); in && in->Op == op_IN) {
      node->LoopType = ltIn;
      node->setCounter(in->getLeft());
      TNoltTree_ExprBase* container = in->Right;
      // Out of the operator first: an expected type may replace the node.
      if (container) container->setParent(nullptr);
      ParseForInContainer(node.get(), container);
    } else {
      NoltException("Variable expected", DocPos());
    }
  }
  Expect({tk_kw_Do, tk_kw_With}, false, false);
  if (Tok() == tk_kw_With) {
    node->setStep(ParseExpression({tk_kw_Do}, true, true));
    Expect(tk_kw_Do, false, false);
  }
  node->setBody(ParseStatement(true, exprEnd + EParserTokenSet{tk_kw_Else}));
  if (LastTok() == tk_kw_Else) node->setElse(ParseStatement(false, exprEnd));
  return node.release();
}

void TNoltCompiler::ParseForLimit(TNoltTree_For* node, TNoltTree_ExprBase* counter, EParserToken form) {
  node->LoopType = form == tk_kw_To ? ltTo : ltDownTo;
  node->setCounter(counter);
  TNoltTree_Base* limit = ParseExpression({tk_kw_Do, tk_kw_With}, false, true);
  // "for i := 1 to do": the limit left out is the parser's error.
  if (limit == nullptr) NoltException("Expression expected", DocPos());
  if (TNoltType* counterType = node->Counter->GetResultType()) limit = limit->setExpectedType(counterType);
  node->setLimit(TreeAs<TNoltTree_ExprBase>(limit));
}

void TNoltCompiler::ParseForInContainer(TNoltTree_For* node, TNoltTree_ExprBase* container) {
  TNoltType* containerType = container ? container->GetResultType() : nullptr;
  if (NoltCast<TNoltType_Set>(containerType)) {
    node->ForInKind = fikSet;
  } else if (auto* named = NoltCast<TNoltType_Type>(containerType);
             NoltCast<TNoltType_SubRange>(containerType) || NoltCast<TNoltType_TypeEnum>(containerType) ||
             (named && NoltCast<TNoltType_SubRange>(named->TType))) {
    // An enumeration, subrange or boolean type, written as a type name.
    node->ForInKind = fikOrdinalType;
  } else if (TNoltType* counterType = node->Counter ? node->Counter->GetResultType() : nullptr) {
    // [1, 2, 3] becomes an array of the counter's type.
    auto* arrayType = addManagedType(new TNoltType_DynArray(counterType, this));
    container = TreeAs<TNoltTree_ExprBase>(container->setExpectedType(arrayType));
  }
  node->setLimit(container);
}

TNoltTree_Base* TNoltCompiler::ParseWith(const EParserTokenSet& exprEnd) {
  TDocPos pos = DocPos();
  auto node = std::make_unique<TNoltTree_With>(this, &pos);
  // The main program's frame opens only when it compiles; until then its
  // with statements keep their names in a scope of their own.
  std::unique_ptr<TNoltStackInfo> ownScope;
  if (StackInfo == nullptr) {
    ownScope = std::make_unique<TNoltStackInfo>(false);
    StackInfo = ownScope.get();
  }
  TNoltStackInfo* scope = StackInfo;
  int32_t pushed = 0;
  auto leaveScope = [&] {
    scope->popWith(pushed);
    if (ownScope) StackInfo = nullptr;
  };
  try {
    while (Tok() == tk_kw_With || Tok() == tk_sym_Comma) {
      TNoltWithDeclRec rec = node->addWith(ParseExpression({tk_sym_Comma, tk_kw_Do}, true, true));
      scope->pushWith(rec);
      ++pushed;
    }
    Expect(tk_kw_Do, false, false);
    node->setBody(ParseStatement(true, exprEnd));
  } catch (...) {
    leaveScope();
    throw;
  }
  // The targets' members are visible by bare name only inside the body.
  leaveScope();
  return node.release();
}
