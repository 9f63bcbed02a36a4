// Routine headers: the name (plain, Type.Name or an operator), the
// parameter groups with their passing kinds and defaults, and the result.
#include <memory>

#include "engine/compiler/nlcompiler.h"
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

TNoltType_Method* TNoltCompiler::ParseMethodHeader(std::string& name, bool addToScope) {
  TNoltTokenizerBase* t = Tokenizer();
  name.clear();
  TDocPos pos = TokenPos();
  const EParserToken keyword = Tok();
  auto result = std::make_unique<TNoltType_Method>(this, nullptr, nullptr, "", &pos);
  if (keyword == tk_kw_Operator) result->MethodDef = mdOperator;
  else if (keyword == tk_kw_Property) result->MethodDef = mdProperty;
  const bool isFunction = keyword == tk_kw_Function || keyword == tk_kw_Operator;
  EOperator op = op_Unknown;

  const EParserToken peek = t->PeekNoTrivia();
  const bool operatorName = keyword == tk_kw_Operator && peek >= tk_cmp_Equal && peek <= tk_op_XOR;
  if (peek == tk_Identifier || operatorName) {
    Next();
    if (keyword == tk_kw_Operator) {
      op = ParserTokenToOperator(Tok());
      if (!IsOverloadable(op)) NoltExceptionFmt("Cannot overload operator \"%s\"", {t->TokenText()}, TokenPos());
      name = std::string("!op_") + NoltOperatorNames[op];
    } else {
      name = t->TokenText();
    }
    if (isNext({tk_op_Dot})) {
      t->Expect(tk_Identifier, true, false);
      auto* ofType = dynamic_cast<TNoltType*>(getDeclaration(name));
      if (ofType == nullptr && name != "System") NoltException("Type expected", TokenPos());
      name = t->TokenText();
      if (ofType != nullptr) {
        auto method = std::make_unique<TNoltType_MethodOfType>(this, ofType, nullptr, nullptr, "", &pos);
        method->MethodDef = result->MethodDef;
        result.reset(method.release());
      }
    } else if (keyword == tk_kw_Property) {
      NoltException("Property has to be of a type", TokenPos());
    }
  }

  if (isNext({tk_sym_ParenthesisOpen})) {
    bool first = true;
    for (;;) {
      EParserToken tok = Next();
      if (tok == tk_NULL) break;
      if (tok == tk_sym_ParenthesisClose) {
        // A ";" just before ")" is refused.
        if (!first) t->Expect(tk_sym_SemiColon, false, false);
        break;
      }
      first = false;
      EParameterPassing passing = PassingOf(tok);
      TStringArray names = ParseIdentifierList(passing != ppNormal);
      EParserToken after = t->ExpectOneOf({tk_sym_Colon, tk_sym_ParenthesisClose, tk_sym_SemiColon}, false, false);
      TNoltType* paramType = nullptr;
      TNoltVar* defaultValue = nullptr;
      if (after == tk_sym_Colon) {
        paramType = ParseType(nullptr, true);
        if (t->ExpectOneOf({tk_cmp_Equal, tk_sym_ParenthesisClose, tk_sym_SemiColon}, true, false) == tk_cmp_Equal) {
          if (result->MethodDef == mdProperty) NoltException("Properties do not support default parameters", TokenPos());
          std::unique_ptr<TNoltTree_ExprBase> expr(
              EnsureExpression(ParseExpression({tk_sym_ParenthesisClose, tk_sym_SemiColon}, true, false)));
          TNoltGlobalVar* value = expr->Evaluate();
          if ((passing == ppVar || passing == ppOut) && !value->Writeable())
            NoltException("Variable expected", expr->Pos);
          if (value->List() == nullptr) addManagedDecl(value);
          defaultValue = value;
          t->ExpectOneOf({tk_sym_ParenthesisClose, tk_sym_SemiColon}, false, false);
        }
      } else if (passing == ppNormal || passing == ppConst) {
        // Only reference parameters may go without a type.
        t->Expect(tk_sym_Colon, false, false);
      }
      for (size_t i = 0; i < names.size(); ++i) result->addParam({passing, paramType, defaultValue});
      if (Tok() == tk_sym_ParenthesisClose) break;
    }
  } else if (name.empty() || HasOption(coMethodDeclarationParentheses)) {
    if (HasOption(coMethodDeclarationParentheses)) {
      Next();
      NoltException("Missing parentheses in function declaration", TokenPos());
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
  if (isFunction || (keyword == tk_kw_Property && t->PeekNoTrivia() == tk_sym_Colon)) {
    t->Expect(tk_sym_Colon, true, false);
    result->Res = ParseType(nullptr, false);
  }
  (void)addToScope;
  result->setName(name);
  return static_cast<TNoltType_Method*>(addManagedType(result.release()));
}
