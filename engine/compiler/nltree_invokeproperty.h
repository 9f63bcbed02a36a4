// A property access: a read calls the reading routine with the index
// values; a write calls the writing routine with the value last. A compound
// assignment reads, combines with the plain operator, and writes.
#pragma once

#include "engine/compiler/nltree_invoke.h"

class TNoltTree_InvokeProperty : public TNoltTree_Invoke {
public:
  using TNoltTree_Invoke::TNoltTree_Invoke;

  int32_t Kind = 0;  // 0 read, 1 write (the value is the last argument)
  EOperator AssignOp = op_Assign;

  bool ChangesObject() override { return Kind == 1; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
