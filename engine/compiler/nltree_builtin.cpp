#include "engine/compiler/nltree_builtin.h"

#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nlstrings.h"

TNoltTree_InternalMethod::TNoltTree_InternalMethod(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_Invoke(static_cast<TNoltTree_ExprBase*>(nullptr), compiler, pos) {}

void TNoltBuiltinRegistry::Add(const std::string& name, TNoltInternalMethodFactory factory) {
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

template <class T>
TNoltInternalMethodFactory Factory() {
  return [](TNoltCompilerBase* compiler, const TDocPos* pos) { return new T(compiler, pos); };
}

bool IsStringType(TNoltType* t) {
  return t->BaseType == ntShortString || t->BaseType == ntAnsiString || t->BaseType == ntWideString ||
         t->BaseType == ntUnicodeString;
}

}  // namespace

void RegisterEngineBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add("Write", Factory<TNoltTree_InternalMethod_Write>());
  registry.Add("WriteLn", Factory<TNoltTree_InternalMethod_WriteLn>());
}

// --- Write and WriteLn.

TNoltTree_InternalMethod_Write::TNoltTree_InternalMethod_Write(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SpecialParam = spExpression;
  auto* write = dynamic_cast<TNoltGlobalVar*>(compiler->GlobalDeclarations->Get("_Write", cpAll));
  if (write != nullptr)
    if (auto* set = dynamic_cast<TNoltType_OverloadedMethod*>(write->VarType); set != nullptr && set->Count() > 0)
      write = set->Member(0);
  if (write != nullptr) setMethodExpr(new TNoltTree_GlobalVar(write, compiler, pos));
}

TResVar TNoltTree_InternalMethod_Write::Compile(int32_t& offset) {
  if (Arguments.Count() < 1) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  std::vector<TNoltTree_ExprBase*> args = Arguments.ExportToArray();
  Arguments.Clear();
  TResVar result;
  try {
    for (TNoltTree_ExprBase*& arg : args) {
      TNoltType* argType = isEmpty(arg) ? nullptr : arg->GetResultType();
      if (argType != nullptr && !IsStringType(argType)) {
        auto* call = new TNoltTree_Invoke("ToString", arg);
        call->addArgument(arg);
        call->Parent = this;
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
  if (Arguments.Count() > 0) TNoltTree_InternalMethod_Write::Compile(offset);
  TNoltTree_Invoke newLine("_WriteLn", this);
  return newLine.Compile(offset);
}
