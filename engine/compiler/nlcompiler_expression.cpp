// The expression parser: an operator-precedence parser over two stacks, one
// of operand nodes and one of operator nodes (nil marks an open
// parenthesis). Operands are pushed as they come; an operator first applies
// the stacked operators that bind at least as tightly, then waits on the
// stack; applying one pops its operands and pushes the finished node.
#include <algorithm>
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_cast.h"
#include "engine/compiler/nltree_invoke.h"
#include "engine/compiler/nltree_invokeproperty.h"
#include "engine/compiler/nltree_openarray.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"

namespace {

// The precedence table: level (1 binds tightest) and associativity (0 left,
// 1 right) per operator.
struct TOperatorRule {
  int8_t Level;
  int8_t Associativity;
};

constexpr TOperatorRule OperatorRule(EOperator op) {
  switch (op) {
    case op_Deref:
    case op_Dot:
    case op_Index:
      return {1, 0};
    case op_Addr:
      return {2, 1};
    case op_NOT:
    case op_UnaryMinus:
    case op_UnaryPlus:
      return {3, 1};
    case op_Power:
      return {4, 1};
    case op_AND:
    case op_DIV:
    case op_Divide:
    case op_MOD:
    case op_Multiply:
    case op_SHL:
    case op_SHR:
      return {5, 0};
    case op_Minus:
    case op_OR:
    case op_Plus:
    case op_XOR:
      return {6, 0};
    case op_cmp_Equal:
    case op_cmp_GreaterThan:
    case op_cmp_GreaterThanOrEqual:
    case op_cmp_LessThan:
    case op_cmp_LessThanOrEqual:
    case op_cmp_NotEqual:
    case op_IN:
    case op_IS:
      return {7, 0};
    case op_Assign:
    case op_AssignDiv:
    case op_AssignMinus:
    case op_AssignMul:
    case op_AssignPlus:
      return {8, 1};
    default:
      return {0, -1};
  }
}

enum EExpectation : int32_t { exStart, exAfterOperand, exAfterOperator };

// The operator stack (nil entries are open parentheses), counting the
// operators it holds: each waits for a right side that holds all that
// follows it, so the tree to come is at least that deep.
class TOperatorStack {
public:
  void push_back(TNoltTree_Operator* op) {
    Items.push_back(op);
    if (op != nullptr) ++Count;
  }
  void pop_back() {
    if (Items.back() != nullptr) --Count;
    Items.pop_back();
  }
  TNoltTree_Operator* back() const { return Items.back(); }
  bool empty() const { return Items.empty(); }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }
  int32_t Operators() const { return Count; }

private:
  std::vector<TNoltTree_Operator*> Items;
  int32_t Count = 0;
};

class TExpressionState {
public:
  // enclosing: the state whose operator takes this expression as its
  // operand (an index), nil for an expression of its own.
  TExpressionState(TNoltCompiler* compiler, const EParserTokenSet& returnOn,
                   const TExpressionState* enclosing = nullptr)
      : C(compiler), ReturnOn(returnOn), Enclosing(enclosing) {}
  ~TExpressionState() {
    for (TNoltTree_ExprBase* node : Operands) delete node;
    for (TNoltTree_Operator* node : Operators) delete node;
  }

  TNoltTree_ExprBase* Parse(bool firstNext, bool doFold);

private:
  TNoltCompiler* C;
  EParserTokenSet ReturnOn;
  // An index is resolved, and folded when that is folded, with the
  // expression it stands in, which reaches its operators' operands all the
  // way down: done here too, a[a[a[...]]] would be done once per level.
  const TExpressionState* Enclosing;
  bool DoFold = true;
  bool FoldedAbove() const { return Enclosing != nullptr && (Enclosing->DoFold || Enclosing->FoldedAbove()); }
  std::vector<TNoltTree_ExprBase*> Operands;
  // The depth of each operand's tree, the operand itself counted.
  std::vector<int32_t> Depths;
  // The deepest expression parsed inside the operand that is being read
  // (arguments, an index, elements): the operand stands one level above it.
  int32_t Pending = 0;
  TOperatorStack Operators;
  EExpectation State = exStart;
  int32_t Depth = 0;
  // A built-in read but not yet pushed: its "(" follows.
  std::unique_ptr<TNoltTree_Invoke> PendingCall;

  [[noreturn]] void Fail(const char* message) { NoltException(message, C->DocPos()); }

  void PushOperand(TNoltTree_ExprBase* node, int32_t depth = 1);
  // Takes an operand whose own tree is depth deep (anything parsed inside
  // it while it was read counted too); raises when that nests too deeply.
  void Keep(TNoltTree_ExprBase* node, int32_t depth);
  // An expression parsed inside the operand being read.
  template <class T>
  T* Inner(T* node) {
    Pending = std::max(Pending, C->LastExpressionDepth);
    return node;
  }
  void PushOperator(TNoltTree_Operator* node);
  void PushMarker() {
    State = exStart;
    Operators.push_back(nullptr);
    ++Depth;
  }
  TNoltTree_ExprBase* PopOperand(int32_t& depth);
  TNoltTree_ExprBase* PopOperand() {
    int32_t depth;
    return PopOperand(depth);
  }
  void ApplyTop();
  void ApplyBindingAtLeast(EOperator op);
  void CloseParenthesis();
  void IdentifierStep(bool& doNext);
  void CallStep();
  void CastStep(TNoltTree_ExprBase* target);
  void SpecialParameters(TNoltTree_InternalMethod* node);
  void GenericTypeArguments(TNoltTree_InternalMethod* node);
  void TypeOperand();
  void NumberStep();
  void StringStep();
  void OperatorStep();
  void ParseOpenArray();
  bool ParseIndexedProperty(bool& doNext);
  TNoltTree_ExprBase* Finish(bool doFold);
};

void TExpressionState::PushOperand(TNoltTree_ExprBase* node, int32_t depth) {
  std::unique_ptr<TNoltTree_ExprBase> owned(node);
  if (State == exAfterOperand) Fail("Operator expected");
  State = exAfterOperand;
  Keep(owned.release(), depth);
}

void TExpressionState::Keep(TNoltTree_ExprBase* node, int32_t depth) {
  depth = std::max(depth, Pending + 1);
  Pending = 0;
  // Kept first: the state frees it when the check raises.
  Operands.push_back(node);
  Depths.push_back(depth);
  C->CheckNesting(depth);
}

void TExpressionState::PushOperator(TNoltTree_Operator* node) {
  std::unique_ptr<TNoltTree_Operator> owned(node);
  if (IsAssignOperator(node->Op)) {
    State = exStart;
  } else if (State == exAfterOperand) {
    State = node->Op == op_Deref ? exAfterOperand : exAfterOperator;
  } else if (TNoltCompiler::IsPrefixOperator(node->Op)) {
    State = node->Op == op_Deref ? exAfterOperand : exAfterOperator;
  } else {
    Fail("Expression expected");
  }
  Operators.push_back(owned.release());
  // The levels the waiting operators will make: not not not ... is
  // refused where it goes too deep, not where the tree is built.
  C->CheckNesting(Operators.Operators());
}

TNoltTree_ExprBase* TExpressionState::PopOperand(int32_t& depth) {
  depth = 0;
  if (Operands.empty()) return nullptr;
  TNoltTree_ExprBase* node = Operands.back();
  depth = Depths.back();
  Operands.pop_back();
  Depths.pop_back();
  return node;
}

void TExpressionState::ApplyTop() {
  std::unique_ptr<TNoltTree_Operator> op(Operators.back());
  Operators.pop_back();
  int32_t rightDepth = 0, leftDepth;
  if (!TNoltCompiler::IsPrefixOperator(op->Op)) {
    TNoltTree_ExprBase* right = PopOperand(rightDepth);
    if (right == nullptr) NoltException("Invalid evaluation", op->Pos);
    op->setRight(right);
  }
  TNoltTree_ExprBase* left = PopOperand(leftDepth);
  if (left == nullptr) NoltException("Invalid evaluation", op->Pos);
  op->setLeft(left);
  Keep(op.release(), 1 + std::max(leftDepth, rightDepth));
}

void TExpressionState::ApplyBindingAtLeast(EOperator op) {
  TOperatorRule rule = OperatorRule(op);
  if (rule.Associativity < 0) NoltException("It's impossible!");
  while (!Operators.empty() && Operators.back() != nullptr &&
         rule.Level >= OperatorRule(Operators.back()->Op).Level + rule.Associativity)
    ApplyTop();
}

void TExpressionState::CloseParenthesis() {
  while (!Operators.empty() && Operators.back() != nullptr) ApplyTop();
  if (Operators.empty()) Fail("Found closing parenthesis without matching opening parenthesis");
  Operators.pop_back();
  --Depth;
}

void TExpressionState::IdentifierStep(bool& doNext) {
  std::string name = C->TokString();
  // Owned from the start: reading the next token runs directives, and a
  // failing include raises while the node is still ours.
  std::unique_ptr<TNoltTree_ExprBase> node(C->getExpression(name, C->DocPos()));
  if (node == nullptr) NoltExceptionFmt("Unknown declaration \"%s\"", {name}, C->DocPos());
  if (TreeIs<TNoltTree_VarType>(node.get()) && C->Peek() == tk_sym_ParenthesisOpen) {
    CastStep(node.release());
    doNext = false;
    return;
  }
  if (auto* builtin = NoltCast<TNoltTree_InternalMethod>(node.get())) {
    doNext = false;
    if (C->Next() == tk_sym_ParenthesisOpen) {
      node.release();
      PendingCall.reset(builtin);
      State = exAfterOperand;
      return;
    }
    if (builtin->SpecialParam == spGenericTypes) GenericTypeArguments(builtin);
    else SpecialParameters(builtin);
  }
  PushOperand(node.release());
}

void TExpressionState::CastStep(TNoltTree_ExprBase* target) {
  std::unique_ptr<TNoltTree_ExprBase> owned(target);
  if (State == exAfterOperand) Fail("Operator expected");
  State = exAfterOperand;
  C->Expect(tk_sym_ParenthesisOpen, true, true);
  TDocPos pos = C->DocPos();
  auto cast = std::make_unique<TNoltTree_Cast>(C, &pos);
  cast->setCastTo(owned.release());
  // A cast takes exactly one argument.
  cast->setParam(Inner(C->EnsureExpression(C->ParseExpression({tk_sym_Comma, tk_sym_ParenthesisClose}, false, true))));
  Keep(cast.release(), 1);
  C->Expect(tk_sym_ParenthesisClose, false, true);
}

void TExpressionState::SpecialParameters(TNoltTree_InternalMethod* node) {
  if (ReturnOn.Contains(C->Tok())) return;
  // New T(a, b): a type, then its own arguments.
  if (node->SpecialParam == spTypeArguments && C->Tok() == tk_Identifier) {
    TDocPos pos = C->DocPos();
    TNoltTree_ExprBase* typeNode = C->getExpression(C->TokString(), pos);
    if (typeNode == nullptr) NoltExceptionFmt("Unknown declaration \"%s\"", {C->TokString()}, pos);
    node->addArgument(typeNode);
    if (C->Next() != tk_sym_ParenthesisOpen) return;
    const EParserTokenSet argumentEnd{tk_sym_Comma, tk_sym_ParenthesisClose};
    if (C->Next() != tk_sym_ParenthesisClose) {
      node->addArgument(Inner(C->EnsureExpression(C->ParseExpression(argumentEnd, false, true))));
      while (C->Tok() == tk_sym_Comma)
        node->addArgument(Inner(C->EnsureExpression(C->ParseExpression(argumentEnd, true, true))));
      if (C->Tok() != tk_sym_ParenthesisClose) Fail("Closing parenthesis expected");
    }
    C->Next();
    return;
  }
  // Write x and friends: one expression follows unless the statement ends.
  if (node->SpecialParam != spExpression) return;
  // raise E at L and raise at L: the location follows "at".
  EParserTokenSet ends = ReturnOn;
  ends.Include(tk_kw_At);
  if (C->Tok() != tk_kw_At) node->addArgument(Inner(C->ParseExpression(ends, false, true)));
  if (C->Tok() == tk_kw_At) node->addArgument(Inner(C->ParseExpression(ReturnOn, true, true)));
}

void TExpressionState::GenericTypeArguments(TNoltTree_InternalMethod* node) {
  // TMap<K, V>: the types between "<" and ">" are the arguments.
  if (C->Tok() != tk_cmp_LessThan) Fail("Closing parenthesis expected");
  const EParserTokenSet argumentEnd{tk_cmp_GreaterThan, tk_sym_Comma};
  do {
    node->addArgument(Inner(C->EnsureExpression(C->ParseExpression(argumentEnd, true, true))));
  } while (C->Tok() == tk_sym_Comma);
  if (C->Tok() != tk_cmp_GreaterThan) Fail("Closing parenthesis expected");
  C->Next();
}

void TExpressionState::TypeOperand() {
  // "type" and a type written out: the type itself as a value.
  TDocPos pos = C->DocPos();
  TNoltType* type = C->ParseType(nullptr, false);
  PushOperand(new TNoltTree_VarType(type, C, &pos));
}

void TExpressionState::CallStep() {
  ApplyBindingAtLeast(op_Index);
  std::unique_ptr<TNoltTree_Invoke> call(PendingCall.release());
  int32_t calleeDepth = 1;
  if (call == nullptr) {
    TNoltTree_ExprBase* callee = PopOperand(calleeDepth);
    std::unique_ptr<TNoltTree_ExprBase> owned(callee);
    if (callee == nullptr) Fail("Invalid evaluation");
    if (auto* folded = TNoltTree_Base::AsExpr(owned.release()->FoldConstants(true))) callee = folded;
    owned.reset(callee);
    bool changed;
    owned.reset(C->ResolveOperand(owned.release(), false, false, changed));
    // Checked once the receiver is resolved: Make.P( reaches the property
    // only after Make has become a call.
    if (IsProperty(owned->GetResultType())) Fail("Cannot invoke property like this");
    callee = owned.release();
    TDocPos pos = C->DocPos();
    // System.WriteLn and friends fold into the built-in node itself.
    if (auto* builtin = NoltCast<TNoltTree_InternalMethod>(callee)) call.reset(builtin);
    else call = std::make_unique<TNoltTree_Invoke>(callee, C, &pos);
  }
  const EParserTokenSet argumentEnd{tk_sym_Comma, tk_sym_ParenthesisClose};
  if (C->Next() != tk_sym_ParenthesisClose) {
    call->addArgument(Inner(C->EnsureExpression(C->ParseExpression(argumentEnd, false, true))));
    while (C->Tok() == tk_sym_Comma)
      call->addArgument(Inner(C->EnsureExpression(C->ParseExpression(argumentEnd, true, true))));
    if (C->Tok() != tk_sym_ParenthesisClose) Fail("Closing parenthesis expected");
  }
  // The call stands where its callee stood.
  Keep(call.release(), calleeDepth + 1);
  State = exAfterOperand;
}

void TExpressionState::NumberStep() {
  TDocPos pos = C->DocPos();
  EParserToken tok = C->Tok();
  // A sign stacked before an operand that is still due; after an operand
  // the literal is misplaced and PushOperand says so.
  bool negative = State != exAfterOperand && !Operators.empty() && Operators.back() != nullptr &&
                  Operators.back()->Op == op_UnaryMinus;
  // Hexadecimal and binary literals arrive as the decimal text of their value.
  std::string text = tok == tk_typ_Float || tok == tk_typ_Integer ? C->TokString() : std::to_string(C->Tokenizer()->TokenUInt());
  if (negative) {
    text = "-" + text;
    delete Operators.back();
    Operators.pop_back();
    // The sign was an operator; the literal takes the operand place it left.
    State = exAfterOperator;
  }
  if (tok == tk_typ_Float) PushOperand(new TNoltTree_Float(text, C, &pos));
  else PushOperand(new TNoltTree_Integer(text, C, &pos));
}

void TExpressionState::StringStep() {
  TDocPos pos = C->DocPos();
  auto pieceOf = [this] {
    if (C->Tok() == tk_typ_Char) return std::string(1, static_cast<char>(C->Tokenizer()->TokChar()));
    std::string text = C->TokString();
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
  };
  std::string text = pieceOf();
  bool joined = false;
  const EParserTokenSet literals{tk_typ_String, tk_typ_HereString, tk_typ_Char};
  while (literals.Contains(C->Peek())) {
    EParserToken before = C->Tok();
    C->Next();
    // A doubled quote inside a literal arrives as two adjacent literals.
    if (before == tk_typ_String && C->Tok() == tk_typ_String) text += '\'';
    else if (before == tk_typ_HereString && C->Tok() == tk_typ_HereString) text += '"';
    text += pieceOf();
    joined = true;
  }
  if (text.size() == 1 && !joined) PushOperand(new TNoltTree_Char(static_cast<uint8_t>(text[0]), C, &pos));
  else PushOperand(new TNoltTree_String(text, C, &pos));
}

void TExpressionState::OperatorStep() {
  EOperator op = ParserTokenToOperator(C->Tok());
  if (op == op_Index && State != exAfterOperand) {
    ParseOpenArray();
    return;
  }
  // A plus or minus where an operand is due is a sign: at the start, after
  // an opening parenthesis and after any operator (a or -b, x xor -1).
  if ((op == op_Minus || op == op_Plus) && State != exAfterOperand) {
    if (op == op_Plus) return;
    op = op_UnaryMinus;
  }
  if (State != exAfterOperand && !TNoltCompiler::IsPrefixOperator(op)) Fail("Expression expected");
  for (;;) {
    ApplyBindingAtLeast(op);
    TDocPos pos = C->DocPos();
    PushOperator(new TNoltTree_Operator(op, C, &pos));
    if (op == op_Dot) {
      if (C->Next() != tk_Identifier) NoltExceptionFmt("%s expected", {TokenToString(tk_Identifier)}, C->DocPos());
      TDocPos fieldPos = C->DocPos();
      PushOperand(new TNoltTree_Field(C->TokString(), C, &fieldPos));
    } else if (op == op_Index) {
      // The index is an operand of its own, as deep as it was parsed.
      TNoltCompiler::TNestingLevel level(C);
      TExpressionState index(C, EParserTokenSet{}, this);
      TNoltTree_ExprBase* value = C->EnsureExpression(index.Parse(true, true));
      PushOperand(value, std::max(1, C->LastExpressionDepth));
      // a[i, j] is a[i][j].
      if (C->Tok() == tk_sym_Comma) continue;
      C->Expect(tk_sym_BracketClose, false, false);
    }
    return;
  }
}

bool TExpressionState::ParseIndexedProperty(bool& doNext) {
  if (State != exAfterOperand || Operands.empty()) return false;
  ApplyBindingAtLeast(op_Index);
  TNoltTree_ExprBase* top = Operands.back();
  if (auto* folded = TNoltTree_Base::AsExpr(top->FoldConstants(true))) top = folded;
  bool changed;
  top = C->ResolveOperand(top, false, false, changed);
  Operands.back() = top;
  bool hasParameters;
  if (!IsProperty(top->GetResultType(), hasParameters)) return false;
  TDocPos pos = C->DocPos();
  int32_t depth;
  PopOperand(depth);
  auto node = std::make_unique<TNoltTree_InvokeProperty>(top, C, &pos);
  if (!hasParameters) {
    // A property without index: the bracket indexes its value.
    Keep(node.release(), depth + 1);
    return false;
  }
  if (C->Next() == tk_sym_BracketClose) Fail("Expected at least one index value");
  const EParserTokenSet indexEnd{tk_sym_BracketClose, tk_sym_Comma};
  for (bool first = true;; first = false) {
    node->addArgument(Inner(C->EnsureExpression(C->ParseExpression(indexEnd, !first, true))));
    if (C->Tok() == tk_sym_BracketClose) break;
    if (C->Tok() != tk_sym_Comma) Fail("Closing bracket expected");
  }
  EParserToken after = C->Peek();
  if (after >= tk_op_Assign && after <= tk_op_AssignPlus) {
    C->Next();
    node->Kind = 1;
    node->AssignOp = ParserTokenToOperator(after);
    node->addArgument(Inner(C->ParseExpression({tk_sym_SemiColon}, true, true)));
    doNext = false;
  }
  Keep(node.release(), depth + 1);
  return true;
}

void TExpressionState::ParseOpenArray() {
  TDocPos pos = C->DocPos();
  auto array = std::make_unique<TNoltTree_OpenArray>(C, &pos);
  const EParserTokenSet elementEnd{tk_sym_BracketClose, tk_sym_Comma};
  if (C->Next() != tk_sym_BracketClose) {
    for (;;) {
      TNoltTree_Base* element = Inner(C->ParseExpressionOrRange(elementEnd, false, true));
      if (element == nullptr) {
        // A skipped place, as in [a, , c].
        TDocPos at = C->DocPos();
        element = new TNoltTree_Base(C, &at);
      }
      array->addValue(element);
      if (C->Tok() == tk_sym_BracketClose) break;
      C->Expect(tk_sym_Comma, false, true);
    }
  }
  PushOperand(array.release());
}

TNoltTree_ExprBase* TExpressionState::Finish(bool doFold) {
  while (!Operators.empty()) {
    if (Operators.back() == nullptr) Fail("Closing parenthesis expected");
    ApplyTop();
  }
  C->LastExpressionDepth = 0;
  if (Operands.empty() && ReturnOn.Contains(C->Tok())) return nullptr;
  if (Operands.size() != 1) Fail("Invalid evaluation");
  bool changed = false;
  int32_t depth;
  TNoltTree_ExprBase* node = PopOperand(depth);
  if (Enclosing == nullptr) node = C->ResolveOperand(node, true, true, changed);
  // Resolving may have wrapped the tree in a call.
  C->LastExpressionDepth = changed ? depth + 1 : depth;
  if (doFold && !FoldedAbove() && !TNoltTree_Base::isEmpty(node)) {
    TNoltTree_Base* folded = node->FoldConstants(true);
    node = TNoltTree_Base::AsExpr(folded);
  }
  return node;
}

TNoltTree_ExprBase* TExpressionState::Parse(bool firstNext, bool doFold) {
  DoFold = doFold;
  bool doNext = firstNext;
  for (;;) {
    EParserToken tok = doNext ? C->Next() : C->Tok();
    doNext = true;
    if (ReturnOn.Contains(tok) && Depth < 1) break;
    switch (tok) {
      case tk_Identifier:
        IdentifierStep(doNext);
        continue;
      case tk_kw_Type:
        TypeOperand();
        continue;
      case tk_sym_ParenthesisClose:
        CloseParenthesis();
        continue;
      case tk_sym_ParenthesisOpen:
        if (State == exAfterOperand) CallStep();
        else PushMarker();
        continue;
      case tk_typ_Float:
      case tk_typ_Integer:
      case tk_typ_Integer_Hex:
      case tk_typ_Integer_Bin:
        NumberStep();
        continue;
      case tk_typ_String:
      case tk_typ_HereString:
      case tk_typ_Char:
        StringStep();
        continue;
      default:
        break;
    }
    if (tok == tk_op_Index && ParseIndexedProperty(doNext)) continue;
    if (tok >= tk_cmp_Equal && tok <= tk_op_XOR) {
      OperatorStep();
      continue;
    }
    break;
  }
  return Finish(doFold);
}

}  // namespace

int32_t TNoltCompiler::OperatorPrecedence(EOperator op) { return OperatorRule(op).Level; }
int32_t TNoltCompiler::OperatorAssociativity(EOperator op) { return OperatorRule(op).Associativity; }

bool TNoltCompiler::IsPrefixOperator(EOperator op) {
  return op == op_Addr || op == op_Deref || op == op_NOT || op == op_UnaryMinus || op == op_UnaryPlus;
}

TNoltTree_ExprBase* TNoltCompiler::ParseExpression(const EParserTokenSet& returnOn, bool firstNext, bool doFold) {
  TNestingLevel level(this);
  TExpressionState state(this, returnOn);
  return state.Parse(firstNext, doFold);
}

namespace {

bool IsRoutineType(TNoltType* t) { return IsMethodType(t) && !IsProperty(t); }

// A routine named alone that the autoinvoke option calls. Where the context
// wants a routine value that the call's result cannot be (an argument for a
// routine-typed parameter), the routine itself stands there instead, as if
// written with "@".
class TNoltTree_AutoInvoke : public TNoltTree_Invoke {
public:
  using TNoltTree_Invoke::TNoltTree_Invoke;

  TNoltTree_Base* setExpectedType(TNoltType* t) override {
    if (!IsRoutineType(t) || Arguments.Count() > 0 || isEmpty(MethodExpr)) return TNoltTree_Invoke::setExpectedType(t);
    TNoltType* result = GetResultType();
    if (result != nullptr && t->AssignableFrom(result)) return TNoltTree_Invoke::setExpectedType(t);
    // The chosen overload may hold the routine as its operand: it comes
    // back to this node before it leaves.
    setResolvedIdent(nullptr);
    TNoltTree_ExprBase* routine = MethodExpr;
    MethodExpr = nullptr;
    routine->Parent = Parent;
    Parent = nullptr;
    delete this;
    return routine;
  }

  TNoltType* RoutineNamedAlone() override {
    if (Arguments.Count() > 0 || isEmpty(MethodExpr)) return nullptr;
    TNoltType* t = MethodExpr->GetResultType();
    return IsRoutineType(t) ? t : nullptr;
  }
};

// Detaches an operator's operand so that freeing the operator keeps it.
template <class T>
T* TakeOperand(TNoltTree_Operator* op, T*& slot) {
  T* node = slot;
  slot = nullptr;
  if (node) node->Parent = nullptr;
  op->ClearCache();
  return node;
}

}  // namespace

TNoltTree_ExprBase* TNoltCompiler::ResolveNode(TNoltTree_ExprBase* node) {
  TNoltType* t = node->GetResultType();
  // Folding turns a routine reached through members or indexes into its
  // constant; other expressions keep the caller's folding choice.
  if (IsMethodType(t))
    if (auto* folded = TNoltTree_Base::AsExpr(node->FoldConstants(true))) node = folded;
  auto* op = NoltCast<TNoltTree_Operator>(node);
  TDocPos pos = node->Pos;
  if (IsProperty(t) && !TreeIs<TNoltTree_Invoke>(node)) return new TNoltTree_InvokeProperty(node, this, &pos);
  if (op != nullptr && IsAssignOperator(op->Op) && IsProperty(ExprResultType(op->Left))) {
    std::unique_ptr<TNoltTree_Operator> owned(op);
    auto* write = new TNoltTree_InvokeProperty(TNoltTree_Base::AsExpr(TakeOperand(op, op->Left)), this, &pos);
    write->Kind = 1;
    write->AssignOp = op->Op;
    TNoltTree_ExprBase* value = TakeOperand(op, op->Right);
    bool changed;
    if (value != nullptr && !IsRoutineType(value->GetResultType())) value = ResolveOperand(value, true, true, changed);
    // Folded as the assignment would have folded it: a member named
    // through a type (an enumeration's value) exists only as a constant.
    if (!TNoltTree_Base::isEmpty(value))
      if (auto* folded = TNoltTree_Base::AsExpr(value->FoldConstants(true))) value = folded;
    write->addArgument(value);
    return write;
  }
  if (node->HasOption(coAutoInvoke) &&
      !(op != nullptr && IsAssignOperator(op->Op)) && IsRoutineType(t) && !TreeIs<TNoltTree_Invoke>(node))
    return new TNoltTree_AutoInvoke(node, this, &pos);
  if (op != nullptr && op->Op == op_Addr && IsRoutineType(ExprResultType(op->Left))) {
    // The address of a routine is the routine itself, never a call of it.
    std::unique_ptr<TNoltTree_Operator> owned(op);
    return TNoltTree_Base::AsExpr(TakeOperand(op, op->Left));
  }
  return node;
}

TNoltTree_ExprBase* TNoltCompiler::ResolveOperand(TNoltTree_ExprBase* node, bool resolve, bool propagate,
                                                  bool& changed) {
  changed = false;
  if (TNoltTree_Base::isEmpty(node) || TreeIs<TNoltTree_Invoke>(node)) return node;
  if (resolve) {
    TNoltTree_ExprBase* resolved = ResolveNode(node);
    if (resolved != node) {
      changed = propagate;
      return resolved;
    }
  }
  auto* op = NoltCast<TNoltTree_Operator>(node);
  if (op == nullptr) return node;
  bool leftChanged = false, rightChanged = false;
  bool routineTarget = IsAssignOperator(op->Op) && IsRoutineType(ExprResultType(op->Left));
  if (!routineTarget && op->getLeft() != nullptr) {
    auto* left = TNoltTree_Base::AsExpr(TakeOperand(op, op->Left));
    op->setLeft(ResolveOperand(left, true, op->Op != op_Addr && !IsAssignOperator(op->Op), leftChanged));
  }
  if (op->Right != nullptr) {
    TNoltTree_ExprBase* right = TakeOperand(op, op->Right);
    op->setRight(ResolveOperand(right, true, true, rightChanged));
  }
  // A target reached through a call or a property read (GetP.X := 1,
  // a.B.C := 1) is a property only once its receiver has been resolved:
  // the assignment becomes the property's write then.
  if (IsAssignOperator(op->Op) && IsProperty(ExprResultType(op->Left))) {
    changed = propagate;
    return ResolveNode(op);
  }
  if ((leftChanged || rightChanged) && propagate) {
    changed = true;
    return ResolveNode(op);
  }
  return op;
}

TNoltTree_Base* TNoltCompiler::ParseExpressionOrRange(const EParserTokenSet& exprEnd, bool firstNext, bool doFold) {
  EParserTokenSet withRange = exprEnd + EParserTokenSet{tk_sym_DotDot};
  std::unique_ptr<TNoltTree_ExprBase> lo(ParseExpression(withRange, firstNext, doFold));
  if (Tok() != tk_sym_DotDot) return lo.release();
  const int32_t loDepth = LastExpressionDepth;
  TDocPos pos = DocPos();
  auto range = std::make_unique<TNoltTree_Range>(this, &pos);
  range->setLo(EnsureExpression(lo.release()));
  range->setHi(EnsureExpression(ParseExpression(exprEnd, true, doFold)));
  LastExpressionDepth = 1 + std::max(loDepth, LastExpressionDepth);
  return range.release();
}

void TNoltCompiler::CheckNesting(int32_t depth) {
  if (Nesting + depth > MaxNesting) NoltExceptionFmt("Nested too deeply (more than %d levels)", {MaxNesting}, DocPos());
}

TNoltTree_ExprBase* TNoltCompiler::EnsureExpression(TNoltTree_ExprBase* expr) {
  if (expr != nullptr) return expr;
  TDocPos pos = DocPos();
  return new TNoltTree_ExprBase(this, &pos);
}
