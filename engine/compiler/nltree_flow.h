// with and case, with its branches and their fall-through jumps.
#pragma once

#include <vector>

#include "engine/compiler/nltree_if.h"
#include "engine/compiler/nltree_jumps.h"

class TNoltTree_With : public TNoltTree_Base {
public:
  static constexpr int32_t MaxTargets = 8;

  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_With() override;

  std::vector<TNoltTree_ExprBase*> WithList;
  // Where each target's value lives while the body compiles; the scope's
  // with stack points into these slots.
  TResVar VarList[MaxTargets];
  TNoltTree_Base* Body = nullptr;

  void setBody(TNoltTree_Base* node) { SetChild(Body, node); }
  // The record the parser puts on the scope's with stack. Takes target,
  // also when it refuses it.
  TNoltWithDeclRec addWith(TNoltTree_ExprBase* target);
  void DeleteChild(TNoltTree_Base* node) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_CaseBranch : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_CaseBranch() override;

  std::vector<TNoltTree_Base*> Values;  // expressions or ranges, owned
  TNoltTree_ExprBase* Condition = nullptr;  // the selector's compiled value
  TNoltTree_Base* Statement = nullptr;
  int32_t JumpToEnd = 0;
  TNoltFlowJumps FallThroughStatements;
  int32_t StartBody = 0;

  int32_t addValue(TNoltTree_Base* value);
  void setCondition(TNoltTree_ExprBase* node) { SetChild(Condition, node); }
  void setStatement(TNoltTree_Base* node) { SetChild(Statement, node); }
  void patchEndJump(int32_t target);
  void patchFallThroughs(int32_t target);
  // Records a FallThrough jump its caller has already emitted.
  void addFallThroughStatement(bool jumpSafe, int32_t codeOffset, PDocPos pos);
  void DeleteChild(TNoltTree_Base* node) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_Case : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_Case() override;

  TNoltTree_ExprBase* Condition = nullptr;
  TNoltTree_Base* ElseBody = nullptr;
  std::vector<TNoltTree_CaseBranch*> Fields;

  void setCondition(TNoltTree_ExprBase* node) { SetChild(Condition, node); }
  void setElse(TNoltTree_Base* node) { SetChild(ElseBody, node); }
  void addField(TNoltTree_CaseBranch* branch);
  void DeleteChild(TNoltTree_Base* node) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
