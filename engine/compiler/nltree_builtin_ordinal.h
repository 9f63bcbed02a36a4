// Ordinal stepping built-ins. Succ and Pred step an ordinal value (integer,
// character, boolean, enumeration) or a pointer by a count and fold on
// constants; Inc and Dec assign the Succ or Pred of their variable to it.
#pragma once

#include "engine/compiler/nltree_builtin.h"

class TNoltTree_InternalMethod_Succ : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;

  void ClearCache() override { ConstantState = 0; }
  bool isConstant() override;
  TNoltType* GetResultType() override;
  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  void CheckArguments();
};

// Succ with the count negated; the argument list is the parser's again
// afterwards.
class TNoltTree_InternalMethod_Pred : public TNoltTree_InternalMethod_Succ {
public:
  using TNoltTree_InternalMethod_Succ::TNoltTree_InternalMethod_Succ;

  TNoltGlobalVar* Evaluate() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  template <class F>
  auto WithNegatedCount(F&& step);
};

// var := Succ(var[, step]) (up) or Pred; var is read once. "Variable
// expected" unless var can be written.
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
