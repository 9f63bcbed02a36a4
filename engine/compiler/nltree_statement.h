// Statement lists: a begin ... end block compiled statement by statement.
#pragma once

#include "engine/compiler/nltree.h"

class TNoltTree_StatementList : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;
  ~TNoltTree_StatementList() override;

  // Entries may be nil (an empty statement).
  TNoltStatementList Statements{nullptr, dpAccept, false};

  virtual int32_t addStatement(TNoltTree_Base* statement, bool prepend = false);
  void DeleteChild(TNoltTree_Base* child) override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
