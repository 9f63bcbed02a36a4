// Ordinal built-ins: Inc and Dec step a variable in place.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// var += step (up) or var -= step; step nil for 1. "Variable expected"
// unless var can be written.
void CompileOrdinalStep(TNoltTree_Base* source, const TResVar& var, const TResVar* step, bool up, int32_t& offset);

// Inc(x) and Inc(x, n); Dec likewise.
class TNoltTree_InternalMethod_Inc : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  virtual bool Up() const { return true; }
};

class TNoltTree_InternalMethod_Dec : public TNoltTree_InternalMethod_Inc {
public:
  using TNoltTree_InternalMethod_Inc::TNoltTree_InternalMethod_Inc;

protected:
  bool Up() const override { return false; }
};

void RegisterOrdinalBuiltins(TNoltBuiltinRegistry& registry);
