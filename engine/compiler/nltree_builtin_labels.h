// label, goto and raise. A label variable holds a code offset (zero while
// the label is not placed); label(P) on a pointer variable stores the offset
// after the assignment; goto jumps to such an offset through the pending
// finally blocks; raise raises a message, re-raises the exception being
// handled, or raises at a given source location.
#pragma once

#include "engine/compiler/nltree_builtin.h"

class TNoltTree_InternalMethod_Label : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Label(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_InternalMethod_Goto : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Goto(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// raise; raise E; raise at L; raise E at L.
class TNoltTree_InternalMethod_Raise : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Raise(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Whether decl is a variable of the label type.
bool IsLabelVariable(TNoltDeclaration* decl);

void RegisterLabelBuiltins(TNoltBuiltinRegistry& registry);
