// Built-in routines: call nodes of their own, looked up by name in the
// compiler's registry when no declaration of the name is visible. Each
// checks its arguments and compiles to calls of ordinary routines.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/compiler/nltree_invoke.h"

enum ESpecialParam : int32_t { spNone, spExpression, spTypeArguments, spGenericTypes };

class TNoltTree_InternalMethod : public TNoltTree_Invoke {
public:
  TNoltTree_InternalMethod(TNoltCompilerBase* compiler, const TDocPos* pos);

  ESpecialParam SpecialParam = spNone;

  // Built-ins compute their caches once.
  void ClearCache() override {}
  // A built-in types its own result; an expected type chooses no overload.
  TNoltTree_Base* setExpectedType(TNoltType*) override { return this; }
};

// Hangs a generated node that lives on the stack under an owner while it
// compiles, so that walks up the tree (to an except part, to a loop) pass
// through the owner; the node is taken down again before it is destroyed,
// so it never tells the owner it leaves. Declare it after the node.
class TNoltStackChild {
public:
  TNoltStackChild(TNoltTree_Base& node, TNoltTree_Base* owner) : FNode(node) { node.Parent = owner; }
  ~TNoltStackChild() { FNode.Parent = nullptr; }
  TNoltStackChild(const TNoltStackChild&) = delete;
  TNoltStackChild& operator=(const TNoltStackChild&) = delete;

private:
  TNoltTree_Base& FNode;
};

using TNoltInternalMethodFactory = std::function<TNoltTree_InternalMethod*(TNoltCompilerBase*, const TDocPos*)>;

// Names match without regard to letter case.
class TNoltBuiltinRegistry {
public:
  void Add(const std::string& name, TNoltInternalMethodFactory factory);
  // A built-in whose node class T is made from the compiler and position.
  template <class T>
  void Add(const std::string& name) {
    Add(name, [](TNoltCompilerBase* c, const TDocPos* p) -> TNoltTree_InternalMethod* { return new T(c, p); });
  }
  // Nil when the name is no built-in.
  TNoltTree_InternalMethod* Create(const std::string& name, TNoltCompilerBase* compiler, const TDocPos* pos) const;
  bool Has(const std::string& name) const;

private:
  std::unordered_map<std::string, TNoltInternalMethodFactory> FFactories;  // by lower-case name
};

// Registers the engine's built-ins.
void RegisterEngineBuiltins(TNoltBuiltinRegistry& registry);

// Write(a, ...): one "_Write" call per argument, non-strings through
// "ToString" first.
class TNoltTree_InternalMethod_Write : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Write(TNoltCompilerBase* compiler, const TDocPos* pos);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// WriteLn(a, ...): Write, then "_WriteLn".
class TNoltTree_InternalMethod_WriteLn : public TNoltTree_InternalMethod_Write {
public:
  using TNoltTree_InternalMethod_Write::TNoltTree_InternalMethod_Write;
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// ToStr(a, ...): the arguments' texts joined; every non-AnsiString argument
// goes through "ToString" first.
class TNoltTree_InternalMethod_ToStr : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_ToStr(TNoltCompilerBase* compiler, const TDocPos* pos);
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};

// Assert(condition[, message]): "_Assert" while the assertions option is
// on; without it no code at all, so the arguments are not evaluated.
class TNoltTree_InternalMethod_Assert : public TNoltTree_InternalMethod {
public:
  TNoltTree_InternalMethod_Assert(TNoltCompilerBase* compiler, const TDocPos* pos);
  TNoltType* GetResultType() override { return nullptr; }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override;
};
