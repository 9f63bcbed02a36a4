// The explicit cast T(x): re-labels the value with T when sizes agree, or
// converts it by assignment; constants are cast at compile time.
#pragma once

#include "engine/compiler/nltree.h"

class TNoltTree_Cast : public TNoltTree_DestExprBase {
public:
  using TNoltTree_DestExprBase::TNoltTree_DestExprBase;
  ~TNoltTree_Cast() override;

  TNoltTree_ExprBase* CastTo = nullptr;  // a TNoltTree_VarType
  TNoltTree_ExprBase* Param = nullptr;

  virtual void setCastTo(TNoltTree_ExprBase* node);
  virtual void setParam(TNoltTree_ExprBase* node);

  void DeleteChild(TNoltTree_Base* node) override;
  TNoltType* GetResultType() override;
  bool isConstant() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  // The target type; "It's impossible!" when CastTo is no type node.
  TNoltType* TargetType();
  void ExpectTarget(TNoltType* target);
  // True: re-label; false: convert ("Invalid cast" when it cannot).
  static bool Relabels(TNoltType* target, TNoltType* source);
};
