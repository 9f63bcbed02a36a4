// The contract every syntax-tree node follows: parent and ownership, the two
// ways to create a node, constant folding, the expected-type hint, and
// compiling into a result variable. Expression nodes cache their constness,
// result type and constant value; destination nodes may write their result
// straight into a location their parent hands them.
#pragma once

#include <cstdint>

#include "engine/foundation/nlmessages.h"
#include "engine/types/nlvartypes_compiler.h"

class TNoltTree_ExprBase;
class TNoltTree_OpenArray;

class TNoltTree_Base : public TNoltBaseDeclClass {
public:
  TNoltTree_Base(TNoltCompilerBase* compiler, const TDocPos* pos);
  // On behalf of source: its compiler, position and options.
  explicit TNoltTree_Base(const TNoltTree_Base* source);
  ~TNoltTree_Base() override;

  TNoltTree_Base* Parent = nullptr;
  TNoltCompilerBase* Compiler;
  ECompilerOptionSet CompilerOptions;
  TDocPos Pos;

  TDocPos getDocPos() const override { return Pos; }
  bool HasOption(ECompilerOption o) const { return CompilerOptions & CompilerOptionBit(o); }

  // A different old parent is told first that this node leaves it.
  virtual void setParent(TNoltTree_Base* node);
  virtual void DeleteChild(TNoltTree_Base* /*node*/) {}

  // The parser's placeholder for a missing expression or statement.
  static bool isEmpty(const TNoltTree_Base* node);

  // The node as an expression or as a list literal, or nil. Asked at every
  // operand the compiler looks at: virtual calls, not type tests.
  virtual TNoltTree_ExprBase* AsExpr() { return nullptr; }
  virtual TNoltTree_OpenArray* AsOpenArray() { return nullptr; }
  static TNoltTree_ExprBase* AsExpr(TNoltTree_Base* node) { return node ? node->AsExpr() : nullptr; }
  static TNoltTree_OpenArray* AsOpenArray(TNoltTree_Base* node) { return node ? node->AsOpenArray() : nullptr; }

  // The node to use in place of this one.
  virtual TNoltTree_Base* FoldConstants(bool doFree);
  virtual TNoltTree_Base* setExpectedType(TNoltType* /*t*/) { return this; }
  virtual TResVar Compile(int32_t& offset);
  TResVar Compile() {
    int32_t offset = -1;
    return Compile(offset);
  }
  // True when v is a typed value not on the value stack; lock more locks
  // are put on its temporary.
  virtual bool CompileToTemporary(int32_t& offset, TResVar& v, int32_t lock = 1);

protected:
  // Points slot at the node a child's setExpectedType answered with. A
  // different answer has already freed or detached the old child.
  template <class T>
  bool ExpectChild(T*& slot, TNoltType* t) {
    if (slot == nullptr) return false;
    TNoltTree_Base* answer = slot->setExpectedType(t);
    if (answer == slot) return false;
    slot = NoltCast<T>(answer);
    if (answer) answer->Parent = this;
    return true;
  }
  // Replaces a child slot by the child's folded form; the old child is freed
  // by folding when it is replaced.
  template <class T>
  void FoldChild(T*& slot) {
    if (slot == nullptr) return;
    TNoltTree_Base* folded = slot->FoldConstants(true);
    slot = NoltCast<T>(folded);
    if (folded) folded->Parent = this;
  }
  // Frees child unless it has been handed to another parent.
  void FreeChild(TNoltTree_Base* child);
  // The slot setter protocol: free a different old child, adopt the new.
  template <class T>
  void SetChild(T*& slot, T* node) {
    if (slot != node) {
      T* old = slot;
      slot = nullptr;
      FreeChild(old);
    }
    slot = node;
    if (node) node->setParent(this);
  }
};

class TNoltTree_ExprBase : public TNoltTree_Base {
public:
  TNoltTree_ExprBase(TNoltCompilerBase* compiler, const TDocPos* pos) : TNoltTree_Base(compiler, pos) {}
  explicit TNoltTree_ExprBase(const TNoltTree_Base* source) : TNoltTree_Base(source) {}

  TNoltTree_ExprBase* AsExpr() override { return this; }

  int32_t ConstantState = 0;  // 0 unknown, 1 not constant, 2 constant
  TNoltType* ResultType = nullptr;
  TNoltGlobalVar* ConstantValue = nullptr;

  TNoltTree_Base* FoldConstants(bool doFree) override;
  virtual void ClearCache();
  virtual bool isConstant() { return ConstantState == 2; }
  virtual TNoltType* GetResultType() { return ResultType; }
  virtual TNoltGlobalVar* Evaluate();

protected:
  void SetConstantState(bool constant) { ConstantState = constant ? 2 : 1; }
};

class TNoltTree_DestExprBase : public TNoltTree_ExprBase {
public:
  using TNoltTree_ExprBase::TNoltTree_ExprBase;

  TResVar Dest;

  bool CompileToTemporary(int32_t& offset, TResVar& v, int32_t lock = 1) override;
  // The old destination is spilled without unlocking.
  virtual void setDest(const TResVar& v);
};

// Carries a node inside a constant, so that an evaluation can answer with a
// tree instead of a value.
class TNoltTreeType : public TNoltType {
public:
  TNoltTreeType(TNoltTree_Base* tree, TNoltCompilerBase* compiler = nullptr);
  ~TNoltTreeType() override;

  TNoltTree_Base* Tree;
  TNoltTree_Base* TakeTree() {
    TNoltTree_Base* tree = Tree;
    Tree = nullptr;
    return tree;
  }
  using TNoltType::ResultType;
  TNoltType* ResultType(EOperator, TNoltType*, EEvalFlags) override { return nullptr; }
};

// A pending jump a statement fixes up once its target is known.
struct TNoltFlowStatement {
  int32_t CodeOffset = 0;
  TDocPos DocPos;
  bool JumpSafe = false;
  friend bool operator==(const TNoltFlowStatement&, const TNoltFlowStatement&) = default;
};

using TNoltExprList = TNoltList<TNoltTree_ExprBase*>;
using TNoltStatementList = TNoltList<TNoltTree_Base*>;
using TNoltFlowStatementList = TNoltList<TNoltFlowStatement>;

// Typed checks that read better than dynamic_cast at the call sites.
template <class T>
T* TreeAs(TNoltTree_Base* node) {
  return NoltCast<T>(node);
}
template <class T>
bool TreeIs(const TNoltTree_Base* node) {
  return NoltCast<const T>(node) != nullptr;
}

// The result type of an expression node; nil for anything else.
TNoltType* ExprResultType(TNoltTree_Base* node);

// The overload of the global routine set name that the overload choice
// picks for these argument and result types, typed as a plain pointer; the
// nil constant when there is no such set or nothing fits.
TResVar FindMethodPointer(TNoltCompilerBase* compiler, const std::string& name, const TNoltTypeArray& paramTypes,
                          TNoltType* resultType);
// Whether the global set name has an overload with exactly these parameter
// types and this result type.
bool HasMethodOverload(TNoltCompilerBase* compiler, const std::string& name, const TNoltTypeArray& paramTypes,
                       TNoltType* resultType);
