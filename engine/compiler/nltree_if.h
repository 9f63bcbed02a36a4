// The if statement (and the short-circuit form of "and" and "or"): the
// condition, a jump over the body when it is false, and an else part.
#pragma once

#include "engine/compiler/nltree.h"

class TNoltTree_If : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_If() override;

  int32_t StartBodyOffset = 0;
  TNoltTree_ExprBase* Condition = nullptr;
  TNoltTree_Base* Body = nullptr;
  TNoltTree_Base* ElseBody = nullptr;

  void setCondition(TNoltTree_ExprBase* node) { SetChild(Condition, node); }
  void setBody(TNoltTree_Base* node) { SetChild(Body, node); }
  void setElse(TNoltTree_Base* node) { SetChild(ElseBody, node); }
  void DeleteChild(TNoltTree_Base* node) override;

  // The condition as a boolean; empty when it has no usable type. A
  // condition `not X` on a boolean X compiles as X and sets
  // ConditionInverted: the jumps then test X the other way round.
  virtual void CompileCondition(int32_t& offset, TResVar& cond);
  bool ConditionInverted = false;
  virtual TResVar CompileBody(int32_t& offset);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
