// Break, Continue, FallThrough, Exit and Halt: written like calls, compiled
// to jumps. Break and Continue name their loop counted outwards (Break(2)
// leaves two loops); FallThrough goes on with the next case branch's
// statement; Exit leaves the routine (or the program), Halt the program,
// both running the finally blocks on the way.
#pragma once

#include "engine/compiler/nltree_builtin.h"

class TNoltTree_InternalMethod_Break : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

protected:
  // Jumps to the target levels loops out; false when there are fewer.
  virtual bool JumpOut(int32_t levels, int32_t& offset);
  virtual const char* NoTargetMessage() const { return "Cannot break out of this statement"; }
};

class TNoltTree_InternalMethod_Continue : public TNoltTree_InternalMethod_Break {
public:
  using TNoltTree_InternalMethod_Break::TNoltTree_InternalMethod_Break;

protected:
  bool JumpOut(int32_t levels, int32_t& offset) override;
  const char* NoTargetMessage() const override { return "Cannot use continue in this context"; }
};

class TNoltTree_InternalMethod_FallThrough : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Exit and Exit(value): value becomes the function's Result.
class TNoltTree_InternalMethod_Exit : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_InternalMethod_Halt : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

void RegisterFlowBuiltins(TNoltBuiltinRegistry& registry);
