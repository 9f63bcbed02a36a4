#include "engine/compiler/nltree_operator.h"

#include "engine/compiler/nltree_value.h"

bool IsAssignOperator(EOperator op) {
  return op == op_Assign || op == op_AssignDiv || op == op_AssignMinus || op == op_AssignMul || op == op_AssignPlus;
}

bool IsBooleanBaseType(ENoltBaseType bt) { return bt >= ntBoolean && bt <= ntLongBool; }

namespace {

bool IsBooleanType(TNoltType* t) { return t != nullptr && IsBooleanBaseType(t->BaseType); }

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
    auto* parent = dynamic_cast<TNoltTree_Operator*>(Parent);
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
    // Call nodes announce themselves through their own operator children.
    auto* parent = dynamic_cast<TNoltTree_Operator*>(Parent);
    InvokingCache = parent != nullptr && parent->isInvoking() ? 2 : 1;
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
    if (ExpectChild(Left, t)) ClearCache();
    if (!isEmpty(Right) && ExpectChild(Right, ExprResultType(Left))) ClearCache();
  }
  if (!isEmpty(Right) && ExpectChild(Right, t)) ClearCache();
  return this;
}

TNoltType* TNoltTree_Operator::GetResultType() {
  if (ResultType != nullptr) return ResultType;
  TNoltType* leftType = ExprResultType(Left);
  TNoltType* rightType = nullptr;
  if (Right != nullptr) {
    if (ExpectChild(Right, leftType)) ClearCache();
    rightType = Right ? Right->GetResultType() : nullptr;
  }
  if (leftType == nullptr) leftType = UnknownType();
  auto* rightVar = dynamic_cast<TNoltTree_GlobalVar*>(Right);
  TNoltType* result = rightVar != nullptr
                          ? leftType->ResultType(Op, static_cast<TNoltVar*>(rightVar->GlobalVar), EvalFlags())
                          : leftType->ResultType(Op, rightType, EvalFlags());
  if (result != nullptr) {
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
    auto* leftVar = dynamic_cast<TNoltTree_GlobalVar*>(Left);
    auto* rightVar = dynamic_cast<TNoltTree_GlobalVar*>(Right);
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
    ExpectChild(Right, leftValue->VarType);
    if (Op == op_Index && Right != nullptr) ExpectChild(Right, Compiler->getBaseType(ntInt64));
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
    if (value != nullptr && value->List() == nullptr) Compiler->addManagedDecl(value);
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
      ExpectChild(Right, ExprResultType(Left));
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
    case op_IN:
      // Dynamic-array element appends get their element type from the
      // array type itself; other operands are asked for nothing.
      break;
    default:
      expected = left.VarType;
  }
  if (expected != nullptr) ExpectChild(Right, expected);
  auto* destRight = dynamic_cast<TNoltTree_DestExprBase*>(Right);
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

TResVar TNoltTree_Operator::Compile(int32_t& offset) {
  TResVar left;
  if (Left != nullptr) {
    GetResultType();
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
