#include "engine/compiler/nltree_operator.h"

#include <cstring>

#include "engine/compiler/nltree_cast.h"
#include "engine/compiler/nltree_if.h"
#include "engine/compiler/nltree_invoke.h"
#include "engine/compiler/nltree_openarray.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_pointer.h"

bool IsAssignOperator(EOperator op) {
  return op == op_Assign || op == op_AssignDiv || op == op_AssignMinus || op == op_AssignMul || op == op_AssignPlus;
}

bool IsBooleanBaseType(ENoltBaseType bt) { return bt >= ntBoolean && bt <= ntLongBool; }

namespace {

bool IsBooleanType(TNoltType* t) { return t != nullptr && IsBooleanBaseType(t->BaseType); }

bool TreeCarrier(TNoltGlobalVar* value) { return NoltCast<TNoltTreeType>(value->VarType) != nullptr; }

// True is the type's highest value (all bits of the wide booleans, 1 for
// Boolean), as comparisons produce it.
TNoltGlobalVar* BooleanConstant(TNoltType* t, bool value) {
  TNoltGlobalVar* var = t->Compiler->addManaged(t->NewGlobalVar());
  int64_t bits = 0;
  if (value) bits = NoltCast<TNoltType_SubRange>(t) ? NoltCast<TNoltType_SubRange>(t)->Range.Hi : 1;
  std::memcpy(var->Ptr, &bits, static_cast<size_t>(t->Size()));
  var->setConstant(true);
  return var;
}

TNoltTree_Operator* Assignment(TNoltTree_Base* source, TNoltTree_Base* target, TNoltTree_ExprBase* value) {
  auto* op = new TNoltTree_Operator(op_Assign, source);
  op->setLeft(target);
  op->setRight(value);
  return op;
}

}  // namespace

TNoltTree_Operator::TNoltTree_Operator(EOperator op, TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_DestExprBase(compiler, pos), Op(op) {}

TNoltTree_Operator::TNoltTree_Operator(EOperator op, const TNoltTree_Base* source)
    : TNoltTree_DestExprBase(source), Op(op) {}

TNoltTree_Operator::~TNoltTree_Operator() {
  FreeChild(Left);
  FreeChild(Right);
}

void TNoltTree_Operator::setLeft(TNoltTree_Base* node) {
  if (Left != node) ClearCache();
  SetChild(Left, node);
  if (node != nullptr && getLeft() == nullptr && RestructureState == 0) RestructureState = 1;
}

void TNoltTree_Operator::setRight(TNoltTree_ExprBase* node) {
  if (Right != node) ClearCache();
  SetChild(Right, node);
}

void TNoltTree_Operator::setParent(TNoltTree_Base* node) {
  if (node != Parent) ClearCache();
  TNoltTree_DestExprBase::setParent(node);
}

void TNoltTree_Operator::DeleteChild(TNoltTree_Base* node) {
  if (node == Left) Left = nullptr;
  if (node == Right) Right = nullptr;
  ClearCache();
}

void TNoltTree_Operator::ClearCache() {
  RestructureState = 0;
  AssigningCache = 0;
  InvokingCache = 0;
  TNoltTree_DestExprBase::ClearCache();
}

bool TNoltTree_Operator::isAssigning() {
  if (AssigningCache == 0) {
    auto* parent = NoltCast<TNoltTree_Operator>(Parent);
    bool assigning = false;
    if (!isEmpty(parent)) {
      assigning = parent->Left == this ? IsAssignOperator(parent->Op) : parent->isAssigning();
    }
    AssigningCache = assigning ? 2 : 1;
  }
  return AssigningCache == 2;
}

bool TNoltTree_Operator::isInvoking() {
  if (InvokingCache == 0) {
    // The operand that yields a call's routine is a call target, and so is
    // an operator such as the overload index over it.
    auto* call = NoltCast<TNoltTree_Invoke>(Parent);
    auto* parent = NoltCast<TNoltTree_Operator>(Parent);
    bool invoking = call != nullptr ? call->MethodExpr == this || call->ResolvedIdent == this
                                    : parent != nullptr && parent->isInvoking();
    InvokingCache = invoking ? 2 : 1;
  }
  return InvokingCache == 2;
}

EEvalFlags TNoltTree_Operator::EvalFlags() {
  EEvalFlags flags = efCheckConstIndex;
  if (HasOption(coRangeChecks)) flags |= efCheckIndex;
  if (HasOption(coConstAddress)) flags |= efAddressOfConst;
  if (isAssigning()) flags |= efAssignTarget;
  if (isInvoking()) flags |= efCallTarget;
  return flags;
}

TNoltType* TNoltTree_Operator::UnknownType() { return Compiler->addManagedType(new TNoltType(ntUnknown, Compiler)); }

TNoltTree_Base* TNoltTree_Operator::setExpectedType(TNoltType* t) {
  if (isEmpty(this) || t == nullptr) return this;
  if (!isEmpty(Left)) {
    auto* pointer = NoltCast<TNoltType_Pointer>(ExprResultType(Left));
    if (Op == op_Deref && pointer != nullptr && !pointer->HasType()) {
      // Dereferencing an untyped pointer reads a value of the wanted type.
      TNoltTree_Base* operand = Left;
      Left = nullptr;
      operand->Parent = nullptr;
      auto* cast = new TNoltTree_Cast(Compiler, &operand->Pos);
      cast->CompilerOptions = CompilerOptions;
      cast->setCastTo(new TNoltTree_VarType(Compiler->getPointerType(t, false), this));
      cast->setParam(TNoltTree_Base::AsExpr(operand));
      setLeft(cast);
      return this;
    }
    if (ExpectChild(Left, t)) ClearCache();
    if (!isEmpty(Right)) {
      TNoltType* leftType = ExprResultType(Left);
      if (ExpectRight(RightExpected(leftType), leftType)) ClearCache();
      // Told the same type twice, the right operand would only repeat its
      // work, and down a chain of right operands (a + (b + (c + ...)))
      // that doubles at every level. An index wants an index, whatever
      // the element is wanted as.
      if (leftType == t || Op == op_Index) return this;
    }
  }
  if (!isEmpty(Right) && ExpectRight(t, ExprResultType(Left))) ClearCache();
  return this;
}

TNoltType* TNoltTree_Operator::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  // The short-circuit form is an if node in the left slot.
  if (TreeIs<TNoltTree_If>(Left)) return ResultType = Compiler->getBaseType(ntLongBool);
  TNoltType* leftType = ExprResultType(Left);
  TNoltType* rightType = nullptr;
  if (Right != nullptr) {
    if (ExpectRight(RightExpected(leftType), leftType)) ClearCache();
    rightType = Right ? Right->GetResultType() : nullptr;
  }
  if (leftType == nullptr) leftType = UnknownType();
  if (Op == op_IN && TreeIs<TNoltTree_OpenArray>(Right)) {
    // "x in [...]" becomes a constant set of x's kind when compiled.
    TNoltType* overloadResult = nullptr;
    UseOverload = FindOperatorOverload(Compiler, Op, leftType, rightType, overloadResult);
    RestructureState = 1;
    return ResultType = UseOverload ? overloadResult : Compiler->getBaseType(ntLongBool);
  }
  auto* rightVar = NoltCast<TNoltTree_GlobalVar>(Right);
  TNoltType* result = rightVar != nullptr
                          ? leftType->ResultType(Op, static_cast<TNoltVar*>(rightVar->GlobalVar), EvalFlags())
                          : leftType->ResultType(Op, rightType, EvalFlags());
  if (result == nullptr && FindOperatorOverload(Compiler, Op, leftType, rightType, result)) UseOverload = true;
  if (result != nullptr && !UseOverload) {
    bool shortCircuit = Left != nullptr && Right != nullptr && HasOption(coBoolEval) && IsBooleanType(result) &&
                        (Op == op_AND || Op == op_OR) && IsBooleanType(leftType) && IsBooleanType(rightType);
    RestructureState = shortCircuit ? 2 : 1;
  }
  ResultType = result;
  return ResultType;
}

bool TNoltTree_Operator::isConstant() {
  if (ConstantState == 0) {
    bool constant;
    auto* leftVar = NoltCast<TNoltTree_GlobalVar>(Left);
    auto* rightVar = NoltCast<TNoltTree_GlobalVar>(Right);
    if (isEmpty(Left)) {
      constant = false;
    } else if (leftVar != nullptr && leftVar->GlobalVar != nullptr && leftVar->GlobalVar->VarType != nullptr &&
               (Right == nullptr || rightVar != nullptr)) {
      constant = leftVar->GlobalVar->VarType->IsFoldable(Op, leftVar->GlobalVar,
                                                         rightVar ? rightVar->GlobalVar : nullptr);
    } else {
      TNoltTree_ExprBase* left = getLeft();
      constant = left != nullptr && left->isConstant() && (Right == nullptr || Right->isConstant());
    }
    SetConstantState(constant);
  }
  return TNoltTree_DestExprBase::isConstant();
}

TNoltGlobalVar* TNoltTree_Operator::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  TNoltGlobalVar* leftValue = nullptr;
  if (Left != nullptr) {
    TNoltTree_ExprBase* left = getLeft();
    if (left == nullptr) NoltException("Invalid evaluation", Pos);
    leftValue = left->Evaluate();
  }
  if (IsAssignOperator(Op) && (leftValue == nullptr || !leftValue->Writeable()))
    NoltException("Target cannot be assigned to", Left ? Left->Pos : Pos);
  if (leftValue != nullptr && !isEmpty(Right)) {
    ExpectChild(Right, RightExpected(leftValue->VarType));
  }
  try {
    if ((Op == op_AND || Op == op_OR) && leftValue != nullptr && Right != nullptr && HasOption(coBoolEval) &&
        IsBooleanType(leftValue->VarType) && IsBooleanType(Right->GetResultType())) {
      // The left value alone decides when it is False under "and" or True under "or".
      bool leftTrue = leftValue->ValueToInt() != 0;
      ConstantValue = (Op == op_AND) != leftTrue ? leftValue : Right->Evaluate();
      return ConstantValue;
    }
    TNoltGlobalVar* rightValue = Right ? Right->Evaluate() : nullptr;
    TNoltGlobalVar* value;
    if (leftValue != nullptr && leftValue->VarType != nullptr) {
      value = leftValue->VarType->EvalConst(Op, leftValue, rightValue, EvalFlags());
    } else {
      TNoltType unknown(ntUnknown, Compiler);
      value = unknown.EvalConst(Op, leftValue, rightValue, EvalFlags());
    }
    // A constant carrying a node is unwrapped and freed by folding.
    if (value != nullptr && value->List() == nullptr && !TreeCarrier(value)) Compiler->addManagedDecl(value);
    ConstantValue = value;
  } catch (const nlException& e) {
    NoltReraiseAt(e, Pos);
  }
  return ConstantValue;
}

TNoltTree_Base* TNoltTree_Operator::FoldConstants(bool doFree) {
  if (!isEmpty(this) && !isEmpty(Left)) {
    FoldChild(Left);
    if (!isEmpty(Right)) {
      TNoltType* leftType = ExprResultType(Left);
      ExpectRight(RightExpected(leftType), leftType);
      FoldChild(Right);
    }
    ClearCache();
  }
  return TNoltTree_DestExprBase::FoldConstants(doFree);
}

TResVar TNoltTree_Operator::CompileRight(const TResVar& left, int32_t& offset, bool& written) {
  written = false;
  TNoltType* expected = nullptr;
  switch (Op) {
    case op_Index:
      expected = Compiler->getBaseType(ntInt64);
      break;
    case op_AssignPlus:
    case op_Plus:
      // Dynamic-array element appends get their element type from the
      // array type itself; other operands are asked for nothing.
      break;
    case op_IN:
      if (auto* array = TNoltTree_Base::AsOpenArray(Right)) ToConstantSet(array, left);
      break;
    default:
      expected = left.VarType;
  }
  if (expected != nullptr) ExpectChild(Right, expected);
  auto* destRight = NoltCast<TNoltTree_DestExprBase>(Right);
  if (Op == op_Assign && left.Writeable() && destRight != nullptr && destRight->Dest.Location == vlNone) {
    destRight->setDest(left);
    TResVar value = destRight->Compile(offset);
    if (destRight->Dest.Location != vlNone) {
      // Written straight into the target: no assignment is left to generate.
      Dest = TResVar{};
      destRight->Dest = TResVar{};
      written = true;
    }
    return value;
  }
  return Right->Compile(offset);
}

void TNoltTree_Operator::RewriteShortCircuit() {
  RestructureState = 1;
  FoldChild(Left);
  TNoltType* resultType = ResultType;
  auto* node = new TNoltTree_If(this);
  TNoltTree_Base* cond = Left;
  Left = nullptr;
  cond->Parent = nullptr;
  node->setCondition(TNoltTree_Base::AsExpr(cond));
  TNoltTree_ExprBase* right = Right;
  Right = nullptr;
  right->Parent = nullptr;
  TResVar placeholder;
  placeholder.VarType = resultType;
  placeholder.Location = vlEvalStack;
  placeholder.StackWriteable = true;
  auto target = [&] { return new TNoltTree_ResVar(placeholder, this); };
  auto constant = [&](bool value) { return new TNoltTree_GlobalVar(BooleanConstant(resultType, value), this); };
  // "a and b": b when a holds, else False; "a or b": True when a holds, else b.
  if (Op == op_AND) {
    node->setBody(Assignment(this, target(), right));
    node->setElse(Assignment(this, target(), constant(false)));
  } else {
    node->setBody(Assignment(this, target(), constant(true)));
    node->setElse(Assignment(this, target(), right));
  }
  Left = node;
  node->Parent = this;
  ResultType = resultType;
}

TResVar TNoltTree_Operator::CompileShortCircuit(int32_t& offset) {
  auto* node = static_cast<TNoltTree_If*>(Left);
  TResVar result;
  if (Dest.Location != vlNone && Dest.HasType() && Dest.VarType->SameType(ResultType, false)) {
    result = Dest;
  } else {
    Dest = TResVar{};
    result = TResVar::New(Compiler->getTempVar(ResultType));
  }
  bool writeable = result.Writeable();
  result.setWriteable(true);
  for (TNoltTree_Base* branch : {node->Body, node->ElseBody})
    static_cast<TNoltTree_Operator*>(branch)->setLeft(new TNoltTree_ResVar(result.IncLock(), this));
  node->Compile(offset).Spill();
  result.setWriteable(writeable);
  return result;
}

void TNoltTree_Operator::ToConstantSet(TNoltTree_OpenArray* array, const TResVar& left) {
  ENoltBaseType bt = left.HasType() ? left.VarType->BaseType : ntUnknown;
  if (bt >= ntUInt8 && bt <= ntInt64) {
    if (!array->ToByteSet()) NoltException("Invalid constant (Byte) set", Pos);
  } else if (bt == ntAnsiChar) {
    if (!array->ToCharSet()) NoltException("Invalid constant (Char) set", Pos);
  } else if (bt == ntSmallEnum || bt == ntLargeEnum || IsBooleanBaseType(bt)) {
    if (!array->ToEnumSet()) NoltException("Invalid constant set", Pos);
  } else {
    NoltException("Invalid set", Pos);
  }
  FoldChild(Right);
}

// An array literal on the right is normally made a value of the left type;
// an overload that takes it as an array of its own keeps it a literal, which
// the call then casts to the parameter's type.
TNoltType* TNoltTree_Operator::RightExpected(TNoltType* leftType) {
  return Op == op_Index ? Compiler->getBaseType(ntInt64) : leftType;
}

bool TNoltTree_Operator::ExpectRight(TNoltType* t, TNoltType* leftType) {
  return !LiteralForOverload(leftType) && ExpectChild(Right, t);
}

bool TNoltTree_Operator::LiteralForOverload(TNoltType* leftType) {
  auto* literal = TNoltTree_Base::AsOpenArray(Right);
  if (literal == nullptr || literal->ToType != nullptr || leftType == nullptr) return false;
  TNoltType* natural = literal->GetResultType();
  TNoltType* result = nullptr;
  return natural != nullptr && leftType->ResultType(Op, natural, EvalFlags()) == nullptr &&
         FindOperatorOverload(Compiler, Op, leftType, natural, result);
}

TResVar TNoltTree_Operator::CompileOverload(int32_t& offset) {
  Dest = TResVar{};
  auto call = std::make_unique<TNoltTree_Invoke>(std::string("!op_") + NoltOperatorNames[Op], this);
  call->addArgument(getLeft());
  call->addArgument(Right);
  TResVar result = call->Compile(offset);
  // The operands (or what the call replaced them with) come back.
  TNoltTree_ExprBase* left = call->Arguments[0];
  TNoltTree_ExprBase* right = call->Arguments[1];
  call->Arguments.Clear();
  for (TNoltTree_ExprBase* operand : {left, right})
    if (operand) operand->Parent = nullptr;
  setLeft(left);
  setRight(right);
  return result;
}

TResVar TNoltTree_Operator::Compile(int32_t& offset) {
  TResVar left;
  if (Left != nullptr) {
    GetResultType();
    if (RestructureState == 2) RewriteShortCircuit();
    if (TreeIs<TNoltTree_If>(Left)) return CompileShortCircuit(offset);
    if (UseOverload) return CompileOverload(offset);
    left = Left->Compile(offset);
  }
  if (IsAssignOperator(Op) && !left.Writeable()) NoltException("Target cannot be assigned to", Left ? Left->Pos : Pos);
  TResVar right;
  if (Right != nullptr) {
    bool written;
    right = CompileRight(left, offset, written);
    if (written) return left;
  }
  try {
    TResVar l = left.IncLock(), r = right.IncLock();
    TResVar result;
    TDocPos pos = Pos;
    if (left.VarType != nullptr) {
      result = left.VarType->Eval(Op, Dest, l, r, EvalFlags(), offset, &pos);
    } else {
      TNoltType unknown(ntUnknown, Compiler);
      result = unknown.Eval(Op, Dest, l, r, EvalFlags(), offset, &pos);
    }
    l.DecLock();
    r.DecLock();
    return result;
  } catch (const nlException& e) {
    NoltReraiseAt(e, Pos);
  }
}
