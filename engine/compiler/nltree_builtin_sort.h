// Sort and Sorted, Reverse and Reversed. Sort calls the sort routine the
// compiler generates per array type (by the elements' ">" or by a compare
// method) or the native weighted sort; the copying forms sort or reverse a
// Copy of their argument.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// Sort(A); Sort(A, Compare); Sort(A, Weights, Ascending).
class TNoltTree_InternalMethod_Sort : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  void CompileWeighted(const TResVar& array, TNoltType* elementType, int32_t& offset);
};

class TNoltTree_InternalMethod_Reverse : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Sorted and Reversed: the in-place built-in applied to a copy.
template <class TInPlace>
class TNoltTree_InternalMethod_OnCopy : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

using TNoltTree_InternalMethod_Sorted = TNoltTree_InternalMethod_OnCopy<TNoltTree_InternalMethod_Sort>;
using TNoltTree_InternalMethod_Reversed = TNoltTree_InternalMethod_OnCopy<TNoltTree_InternalMethod_Reverse>;

void RegisterSortBuiltins(TNoltBuiltinRegistry& registry);
