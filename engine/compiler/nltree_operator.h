// Every unary and binary operator, assignments included. The node does no
// arithmetic itself: the left operand's type folds the operator on constants
// or generates its code; the node chooses operand expected types, lets the
// right side of an assignment write straight into the target, and reports
// misuse at the operator's position.
#pragma once

#include "engine/compiler/nltree.h"

class TNoltTree_OpenArray;

class TNoltTree_Operator : public TNoltTree_DestExprBase {
public:
  TNoltTree_Operator(EOperator op, TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltTree_Operator(EOperator op, const TNoltTree_Base* source);
  ~TNoltTree_Operator() override;

  int32_t RestructureState = 0;  // 0 unknown, 1 no rewrite, 2 short-circuit rewrite pending
  EOperator Op;
  TNoltTree_Base* Left = nullptr;
  TNoltTree_ExprBase* Right = nullptr;
  bool UseOverload = false;

  // The left operand when it is an expression.
  TNoltTree_ExprBase* getLeft() const { return TNoltTree_Base::AsExpr(Left); }
  virtual void setLeft(TNoltTree_Base* node);
  virtual void setRight(TNoltTree_ExprBase* node);
  virtual bool isAssigning();
  virtual bool isInvoking();
  virtual EEvalFlags EvalFlags();

  void setParent(TNoltTree_Base* node) override;
  void DeleteChild(TNoltTree_Base* node) override;
  TNoltTree_Base* FoldConstants(bool doFree) override;
  TNoltTree_Base* setExpectedType(TNoltType* t) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
  void ClearCache() override;
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;

protected:
  int32_t AssigningCache = 0;
  int32_t InvokingCache = 0;
  // A type for operands that have none, handed to the compiler.
  TNoltType* UnknownType();
  // written: the right operand placed its value in the assignment's target.
  // "and"/"or" of booleans: an if node that stores one operand or a constant.
  void RewriteShortCircuit();
  TResVar CompileShortCircuit(int32_t& offset);
  // The open array right of "in" as a constant set of the left value's kind.
  void ToConstantSet(TNoltTree_OpenArray* array, const TResVar& left);
  // A script overload "!op_" + the operator's name, called with both operands.
  bool LiteralForOverload(TNoltType* leftType);
  // ExpectChild of the right operand, unless an overload keeps it a literal.
  // The left operand's type comes in: asking the left operand again would
  // cost twice per level of a long chain whose types do not resolve.
  bool ExpectRight(TNoltType* t, TNoltType* leftType);
  // The type the right operand is asked for: the left operand's, except
  // that an index is an integer whatever it indexes.
  TNoltType* RightExpected(TNoltType* leftType);
  TResVar CompileOverload(int32_t& offset);
  TResVar CompileRight(const TResVar& left, int32_t& offset, bool& written);
};

bool IsAssignOperator(EOperator op);
bool IsBooleanBaseType(ENoltBaseType bt);
