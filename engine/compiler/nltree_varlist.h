// The variables of one var or const section with the values they receive
// when the code runs; compiling it assigns those values in text order.
#pragma once

#include <memory>
#include <vector>

#include "engine/compiler/nltree.h"

class TNoltTree_VarList : public TNoltTree_Base {
public:
  using TNoltTree_Base::TNoltTree_Base;

  struct TEntry {
    TNoltVar* Var;
    std::unique_ptr<TNoltTree_ExprBase> Value;  // nil: nothing to assign
    bool ReadOnly;                              // read-only once its value is assigned
  };
  std::vector<TEntry> Vars;

  void addVar(TNoltVar* var, TNoltTree_ExprBase* value, bool readOnly);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
