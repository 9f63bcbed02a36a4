/*
 * Maps lower-cased names to factories of built-in call nodes and implements the nodes that print,
 * convert to text and assert. RegisterEngineBuiltins fills the registry, Create makes a node for a
 * name, and the node's Compile later turns its arguments into calls of ordinary routines. Write
 * and ToStr replace arguments by "ToString" calls in their own argument lists, so compiling
 * changes the tree. WriteLn builds on Write, and Assert hands over to the inherited call once its
 * option is on.
 */
#include "engine/compiler/nltree_builtin.h"

#include <memory>

#include "engine/compiler/nltree_builtin_arrays.h"
#include "engine/compiler/nltree_builtin_editing.h"
#include "engine/compiler/nltree_builtin_labels.h"
#include "engine/compiler/nltree_builtin_memory.h"
#include "engine/compiler/nltree_builtin_queries.h"
#include "engine/compiler/nltree_builtin_sort.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlstrings.h"

// The cast picks the base constructor that takes a method expression. It starts out null here; a
// subclass that calls a fixed routine supplies it through setMethodExpr.
TNoltTree_InternalMethod::TNoltTree_InternalMethod(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_Invoke(static_cast<TNoltTree_ExprBase*>(nullptr), compiler, pos) {}

void TNoltBuiltinRegistry::Add(const std::string& name, TNoltInternalMethodFactory factory) {
  // Assigning through the index operator means that a second registration of a name replaces the
  // first, so the order of registration decides when two names clash.
  FFactories[NoltLowerCase(name)] = std::move(factory);
}

TNoltTree_InternalMethod* TNoltBuiltinRegistry::Create(const std::string& name, TNoltCompilerBase* compiler,
                                                       const TDocPos* pos) const {
  auto it = FFactories.find(NoltLowerCase(name));
  return it == FFactories.end() ? nullptr : it->second(compiler, pos);
}

bool TNoltBuiltinRegistry::Has(const std::string& name) const {
  return FFactories.contains(NoltLowerCase(name));
}

namespace {

bool IsStringType(TNoltType* t) {
  return t->BaseType == ntShortString || t->BaseType == ntAnsiString || t->BaseType == ntWideString ||
         t->BaseType == ntUnicodeString;
}

}  // namespace

void RegisterEngineBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_Write>("Write");
  registry.Add<TNoltTree_InternalMethod_WriteLn>("WriteLn");
  registry.Add<TNoltTree_InternalMethod_ToStr>("ToStr");
  registry.Add<TNoltTree_InternalMethod_Assert>("Assert");
  RegisterQueryBuiltins(registry);
  RegisterLabelBuiltins(registry);
  RegisterMemoryBuiltins(registry);
  RegisterEditingBuiltins(registry);
  RegisterArrayBuiltins(registry);
  RegisterSortBuiltins(registry);
}

// --- Write and WriteLn.

TNoltTree_InternalMethod_Write::TNoltTree_InternalMethod_Write(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
  // "_Write" may be a plain global or a set of overloads. For a set, the first member becomes the
  // method expression; when nothing is found, the expression stays unset.
  auto* write = NoltCast<TNoltGlobalVar>(compiler->GlobalDeclarations->Get("_Write", cpAll));
  if (write != nullptr)
    if (auto* set = NoltCast<TNoltType_OverloadedMethod>(write->VarType); set != nullptr && set->Count() > 0)
      write = set->Member(0);
  if (write != nullptr) setMethodExpr(new TNoltTree_GlobalVar(write, compiler, pos));
}

TResVar TNoltTree_InternalMethod_Write::Compile(int32_t& offset) {
  if (Arguments.Count() < 1) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  std::vector<TNoltTree_ExprBase*> args = Arguments.ExportToArray();
  // The list is emptied because the inherited Compile passes all of Arguments to one call, while
  // each value needs a call of its own. Write(5, S) with a string S compiles _Write(ToString(5)),
  // then _Write(S). Clear has to let go of the nodes without freeing them, since args adds them
  // again.
  Arguments.Clear();
  TResVar result;
  try {
    for (TNoltTree_ExprBase*& arg : args) {
      TNoltType* argType = isEmpty(arg) ? nullptr : arg->GetResultType();
      if (argType != nullptr && !IsStringType(argType)) {
        auto* call = new TNoltTree_Invoke("ToString", arg);
        call->addArgument(arg);
        call->Parent = this;
        // The wrapper takes the argument's place in args, so both the normal and the failing exit
        // put the wrapper, not the bare argument, back into Arguments.
        arg = call;
      }
      Arguments.Clear();
      Arguments.Add(arg);
      result = TNoltTree_Invoke::Compile(offset);
    }
  } catch (...) {
    Arguments.Clear();
    for (TNoltTree_ExprBase* arg : args) Arguments.Add(arg);
    throw;
  }
  Arguments.Clear();
  for (TNoltTree_ExprBase* arg : args) Arguments.Add(arg);
  return result;
}

TResVar TNoltTree_InternalMethod_WriteLn::Compile(int32_t& offset) {
  // Write raises an error for an empty list, so a bare WriteLn must skip it and emit the line end
  // alone.
  if (Arguments.Count() > 0) TNoltTree_InternalMethod_Write::Compile(offset);
  TNoltTree_Invoke newLine("_WriteLn", this);
  return newLine.Compile(offset);
}

// --- ToStr and Assert.

TNoltTree_InternalMethod_ToStr::TNoltTree_InternalMethod_ToStr(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  ResultType = compiler->getBaseType(ntAnsiString);
}

TResVar TNoltTree_InternalMethod_ToStr::Compile(int32_t& offset) {
  int32_t count = Arguments.Count();
  if (count < 1) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  // The wrappers stay in the list: a second compile finds strings there.
  for (int32_t i = 0; i < count; ++i) {
    TNoltTree_ExprBase* arg = Arguments[i];
    TNoltType* argType = isEmpty(arg) ? nullptr : arg->GetResultType();
    if (argType == nullptr || argType->BaseType == ntAnsiString) continue;
    auto* call = new TNoltTree_Invoke("ToString", arg);
    // The slot gets the wrapper before the wrapper gets the argument, so the argument is never in
    // two lists at once.
    Arguments.setItem(i, call);
    call->Parent = this;
    call->addArgument(arg);
  }
  if (count == 1) {
    auto* single = NoltCast<TNoltTree_DestExprBase>(Arguments[0]);
    if (single == nullptr) {
      // A node without a destination of its own cannot honour the caller's. Clearing Dest tells
      // the caller to use the returned value instead.
      Dest = NullResVar;
      return Arguments[0]->Compile(offset);
    }
    single->setDest(Dest);
    TResVar result = single->Compile(offset);
    // The inner node may have changed or cleared its destination; copying it back keeps the
    // caller's view true.
    Dest = single->Dest;
    return result;
  }
  // The texts are made first, in order, then joined; the chain holds
  // only their results, so the argument nodes stay ToStr's own.
  std::vector<TResVar> texts;
  auto release = [&] {
    for (TResVar& text : texts) text.Spill(1);
  };
  TResVar result;
  try {
    for (int32_t i = 0; i < count; ++i) {
      TResVar text;
      if (isEmpty(Arguments[i]) || !Arguments[i]->CompileToTemporary(offset, text, 0))
        NoltException("Invalid evaluation", isEmpty(Arguments[i]) ? Pos : Arguments[i]->Pos);
      texts.push_back(text);
    }
    // Builds a left-leaning sum: three texts give (t0 + t1) + t2. Each node takes its own lock on
    // a text, so the final release drops just the holds kept in texts. The unique_ptr owns the
    // chain built so far until the next operator takes it as its left side.
    std::unique_ptr<TNoltTree_ExprBase> chain(new TNoltTree_ResVar(texts[0].IncLock(), this));
    for (int32_t i = 1; i < count; ++i) {
      auto* plus = new TNoltTree_Operator(op_Plus, this);
      plus->setLeft(chain.release());
      plus->setRight(new TNoltTree_ResVar(texts[i].IncLock(), this));
      chain.reset(plus);
    }
    // The cast holds because one argument returned earlier: with two or more, the loop ran and the
    // top node is an operator.
    auto* last = static_cast<TNoltTree_Operator*>(chain.get());
    last->setDest(Dest);
    result = last->Compile(offset);
    Dest = last->Dest;
  } catch (...) {
    release();
    throw;
  }
  release();
  return result;
}

TNoltTree_InternalMethod_Assert::TNoltTree_InternalMethod_Assert(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
  if (TNoltGlobalVar* assert = compiler->getGlobalVar("_Assert")) setMethodExpr(new TNoltTree_GlobalVar(assert, this));
}

TResVar TNoltTree_InternalMethod_Assert::Compile(int32_t& offset) {
  if (!HasOption(coAssertions)) return TResVar{};
  return TNoltTree_InternalMethod::Compile(offset);
}
