// SetLength, Copy, Delete and Insert of strings and arrays. Each calls the
// run-time routine for the kind of its string or array argument; arrays go
// as raw pointers with their length, element size and the element type's
// copy and dispose routines. Omitted positions and counts are passed as
// empty arguments, so the routines' default values apply.
#pragma once

#include "engine/compiler/nltree_builtin.h"

// SetLength(S, N); SetLength(A, N1, N2, ...) resizes nested arrays by a
// loop over each level.
class TNoltTree_InternalMethod_SetLength : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;

private:
  void CompileNested(const TResVar& array, const TResVar& length, int32_t& offset);
};

// Copy(X[, Start[, Count]]): a ShortString copies to an AnsiString, a
// static array to a dynamic array of its element type.
class TNoltTree_InternalMethod_Copy : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

class TNoltTree_InternalMethod_Delete : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Insert(Item, X[, Position[, Count]]): Item is one element, an array of
// X's type or a static array of its element type; Count elements from
// Position on are replaced.
class TNoltTree_InternalMethod_Insert : public TNoltTree_InternalMethod {
public:
  using TNoltTree_InternalMethod::TNoltTree_InternalMethod;
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// A Length node over an array already compiled, folded to a literal when
// the length is known (static arrays).
TNoltTree_ExprBase* LengthOf(const TResVar& array, const TNoltTree_Base* source);
// The element type's copy ("_Assign") and dispose ("_Dispose") routines as
// pointers; nil where the element needs no managed handling.
TResVar ElementCopyRoutine(TNoltCompilerBase* compiler, TNoltType* elementType);
TResVar ElementDisposeRoutine(TNoltCompilerBase* compiler, TNoltType* elementType);
// The type of a copy of a value of type t: a ShortString copies to an
// AnsiString, a static array to a dynamic array; nil for no array.
TNoltType* CopyResultType(TNoltCompilerBase* compiler, TNoltType* t);
// A dynamic array type of the element type, handed to the compiler.
TNoltType* NewDynArrayType(TNoltCompilerBase* compiler, TNoltType* elementType);

void RegisterEditingBuiltins(TNoltBuiltinRegistry& registry);
