// The statement parsers: statement lists, begin-end blocks and the
// structured statements. Every parser owns its node until it returns it, so
// a failed parse leaves no partial tree behind.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_loops.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_try.h"
#include "engine/compiler/nltree_value.h"

namespace {

const EParserTokenSet SemiColonEnd{tk_sym_SemiColon};
const EParserTokenSet BlockEnds{tk_NULL, tk_kw_End, tk_kw_Except, tk_kw_Finally, tk_kw_Until};

EParserTokenSet With(EParserTokenSet set, EParserToken extra) {
  set.Include(extra);
  return set;
}

}  // namespace

void TNoltCompiler::CheckStatementEnd(const EParserTokenSet& tokens, bool before, bool after) {
  TNoltTokenizerBase* t = Tokenizer();
  if (before) Next();
  if (tokens.Contains(t->Tok)) {
    if (after) Next();
  } else if (!HasOption(coLooseSemicolon)) {
    NoltExceptionFmt("Found unexpected token \"%s\"", {TokenKindText(t->Tok)}, TokenPos());
  }
}

TNoltTree_Base* TNoltCompiler::ParseExpressionOrRange(const EParserTokenSet& exprEnd, bool firstNext,
                                                      bool doFold) {
  std::unique_ptr<TNoltTree_ExprBase> lo(ParseExpression(With(exprEnd, tk_sym_DotDot), firstNext, doFold));
  if (Tok() != tk_sym_DotDot) return lo.release();
  TDocPos pos = TokenPos();
  std::unique_ptr<TNoltTree_ExprBase> hi(ParseExpression(exprEnd, true, doFold));
  TNoltType* hiType = hi ? hi->GetResultType() : nullptr;
  TNoltType* loType = lo ? lo->GetResultType() : nullptr;
  if (!lo || !hi || hiType == nullptr || hiType->ResultType(op_Assign, loType, efAssignTarget) == nullptr)
    NoltException("Expression is not a valid range", pos);
  auto range = std::make_unique<TNoltTree_Range>(this, &pos);
  range->setLo(lo.release());
  range->setHi(hi.release());
  return range.release();
}

TNoltTree_Base* TNoltCompiler::ParseStatement(bool firstNext, const EParserTokenSet& exprEnd) {
  EParserTokenSet starters{tk_NULL,      tk_kw_Begin, tk_kw_Case, tk_kw_Else,  tk_kw_For,        tk_kw_If,
                           tk_kw_Repeat, tk_kw_Try,   tk_kw_While, tk_kw_With, tk_sym_SemiColon};
  if (firstNext) Next();
  EParserToken tok = Tok();
  if (!starters.Contains(tok)) {
    if (BlockEnds.Contains(tok)) return nullptr;
    std::unique_ptr<TNoltTree_ExprBase> expr(ParseExpression(exprEnd, false, true));
    CheckStatementEnd(exprEnd, false, true);
    return expr.release();
  }
  switch (tok) {
    case tk_NULL: return nullptr;
    case tk_kw_Begin: return ParseBeginEnd(exprEnd);
    case tk_kw_Case: return ParseCase(exprEnd);
    case tk_kw_For: return ParseFor(exprEnd);
    case tk_kw_If: return ParseIf(exprEnd);
    case tk_kw_Repeat: return ParseRepeat(exprEnd);
    case tk_kw_Try: return ParseTry(exprEnd);
    case tk_kw_While: return ParseWhile(exprEnd);
    case tk_kw_With: return ParseWith(exprEnd);
    default:
      // else and ";" stand for an empty statement.
      CheckStatementEnd(exprEnd, false, true);
      return nullptr;
  }
}

TNoltTree_StatementList* TNoltCompiler::ParseStatementList() {
  TDocPos pos = TokenPos();
  auto list = std::make_unique<TNoltTree_StatementList>(this, &pos);
  Next();
  int32_t emptyInARow = 0;
  for (;;) {
    TNoltTree_Base* statement = ParseStatement(false, SemiColonEnd);
    if (auto* op = TreeAs<TNoltTree_Operator>(statement); op && op->Op == op_cmp_Equal) {
      delete statement;
      NoltException("Expected assign operator", pos);
    }
    if (statement != nullptr) {
      list->addStatement(statement);
      emptyInARow = 0;
      continue;
    }
    // Loose semicolons allow a few empty statements in a row.
    bool afterSemiColon = Tokenizer()->LastTok == tk_sym_SemiColon;
    if (HasOption(coLooseSemicolon) && afterSemiColon && !BlockEnds.Contains(Tok()) && ++emptyInARow <= 10)
      continue;
    break;
  }
  return list.release();
}

TNoltTree_Base* TNoltCompiler::ParseBeginEnd(const EParserTokenSet& exprEnd) {
  std::unique_ptr<TNoltTree_StatementList> list(ParseStatementList());
  Tokenizer()->Expect(tk_kw_End, false, true);
  CheckStatementEnd(exprEnd, false, true);
  return list.release();
}

TNoltTree_Base* TNoltCompiler::ParseIf(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_If>(this, &pos);
  node->setCondition(ParseExpression({tk_kw_Then}, true, true));
  Tokenizer()->Expect(tk_kw_Then, false, false);
  node->setBody(ParseStatement(true, With(exprEnd, tk_kw_Else)));
  if (Tokenizer()->LastTok == tk_kw_Else) node->setElse(ParseStatement(false, exprEnd));
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseWhile(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_While>(this, &pos);
  node->setCondition(ParseExpression({tk_kw_Do}, true, true));
  Tokenizer()->Expect(tk_kw_Do, false, false);
  node->setBody(ParseStatement(true, With(exprEnd, tk_kw_Else)));
  if (Tokenizer()->LastTok == tk_kw_Else) node->setElse(ParseStatement(false, exprEnd));
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseRepeat(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_Repeat>(this, &pos);
  node->setBody(ParseStatementList());
  Tokenizer()->Expect(tk_kw_Until, false, false);
  node->setCondition(ParseExpression(exprEnd, true, true));
  CheckStatementEnd(exprEnd, false, true);
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseTry(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_Try>(this, &pos);
  node->setBody(ParseStatementList());
  Tokenizer()->ExpectOneOf({tk_kw_Except, tk_kw_Finally}, false, false);
  if (Tok() == tk_kw_Except) {
    node->setExcept(ParseStatementList());
    Tokenizer()->ExpectOneOf({tk_kw_End, tk_kw_Finally}, false, false);
  }
  if (Tok() == tk_kw_Finally) node->setFinally(ParseStatementList());
  Tokenizer()->Expect(tk_kw_End, false, true);
  CheckStatementEnd(exprEnd, false, true);
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseCase(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_Case>(this, &pos);
  node->setCondition(ParseExpression({tk_kw_Of}, true, true));
  Tokenizer()->Expect(tk_kw_Of, false, true);
  const EParserTokenSet labelEnd{tk_sym_Colon, tk_sym_Comma};
  while (Tok() != tk_NULL && Tok() != tk_kw_Else && Tok() != tk_kw_End) {
    std::unique_ptr<TNoltTree_Base> label(ParseExpressionOrRange(labelEnd, false, true));
    if (!label) NoltException("Invalid case statement", TokenPos());
    auto branch = std::make_unique<TNoltTree_CaseBranch>(this, &label->Pos);
    for (;;) {
      branch->addValue(label.release());
      Tokenizer()->ExpectOneOf(labelEnd, false, false);
      if (Tok() == tk_sym_Colon) break;
      label.reset(ParseExpressionOrRange(labelEnd, true, true));
      if (!label) NoltException("Invalid case statement", TokenPos());
    }
    branch->setStatement(ParseStatement(true, SemiColonEnd));
    node->addField(branch.release());
  }
  EParserToken closing = Tokenizer()->ExpectOneOf({tk_kw_Else, tk_kw_End}, false, true);
  if (closing == tk_kw_Else) {
    // The else part is one statement.
    node->setElse(ParseStatement(false, SemiColonEnd));
    Tokenizer()->Expect(tk_kw_End, false, true);
  }
  CheckStatementEnd(exprEnd, false, true);
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseFor(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_For>(this, &pos);
  const EParserTokenSet headerEnd{tk_kw_To, tk_kw_DownTo, tk_kw_Do, tk_kw_With};
  std::unique_ptr<TNoltTree_ExprBase> counter(ParseExpression(headerEnd, true, true));
  if (Tok() == tk_kw_To || Tok() == tk_kw_DownTo) {
    node->LoopType = Tok() == tk_kw_To ? ltTo : ltDownTo;
    Next();
    node->setCounter(counter.release());
    TNoltTree_Base* limit = EnsureExpression(ParseExpression({tk_kw_Do, tk_kw_With}, false, true));
    if (TNoltType* counterType = node->Counter->GetResultType()) limit = limit->setExpectedType(counterType);
    node->setLimit(TreeAs<TNoltTree_ExprBase>(limit));
  } else if (auto* in = TreeAs<TNoltTree_Operator>(counter.get()); in && in->Op == op_IN) {
    node->LoopType = ltIn;
    node->setCounter(in->getLeft());
    node->setLimit(in->Right);
  } else {
    NoltException("Variable expected", TokenPos());
  }
  Tokenizer()->ExpectOneOf({tk_kw_Do, tk_kw_With}, false, false);
  if (Tok() == tk_kw_With) {
    node->setStep(ParseExpression({tk_kw_Do}, true, true));
    Tokenizer()->Expect(tk_kw_Do, false, false);
  }
  node->setBody(ParseStatement(true, With(exprEnd, tk_kw_Else)));
  if (Tokenizer()->LastTok == tk_kw_Else) node->setElse(ParseStatement(false, exprEnd));
  return node.release();
}

TNoltTree_Base* TNoltCompiler::ParseWith(const EParserTokenSet& exprEnd) {
  TDocPos pos = TokenPos();
  auto node = std::make_unique<TNoltTree_With>(this, &pos);
  int32_t pushed = 0;
  try {
    while (Tok() == tk_kw_With || Tok() == tk_sym_Comma) {
      TNoltWithDeclRec rec = node->addWith(ParseExpression({tk_sym_Comma, tk_kw_Do}, true, true));
      StackInfo->pushWith(rec);
      ++pushed;
    }
    Tokenizer()->Expect(tk_kw_Do, false, false);
    node->setBody(ParseStatement(true, exprEnd));
  } catch (...) {
    StackInfo->popWith(pushed);
    throw;
  }
  // The targets' members are visible by bare name only inside the body.
  StackInfo->popWith(pushed);
  return node.release();
}
