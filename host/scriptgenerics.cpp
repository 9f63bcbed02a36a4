#include "host/scriptgenerics.h"

#include <memory>

#include "core/vartype_string.h"
#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_method.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_helper.h"
#include "engine/types/nlvartypes_pointer.h"

// --- The method builder.

TNoltMethodBuilder::TNoltMethodBuilder(TGenericRecordType* selfType, std::vector<TNoltType*> extraDeclarations)
    : Compiler(dynamic_cast<TNoltCompiler*>(selfType->Compiler)),
      ExtraDeclarations(std::move(extraDeclarations)),
      SelfType(selfType) {
  if (Compiler == nullptr) NoltRaiseImpossible();
}

void TNoltMethodBuilder::AddParam(const std::string& name, TNoltType* varType, EParameterPassing kind) {
  Parameters.push_back({name, varType, kind});
}

void TNoltMethodBuilder::Reset() {
  Name.clear();
  Body.clear();
  Parameters.clear();
  ResultType = nullptr;
  IsProperty = false;
  IsOverload = false;
}

void TNoltMethodBuilder::Build(bool autoReset) {
  auto* method = static_cast<TNoltType_MethodOfType*>(
      Compiler->addManagedType(new TNoltType_MethodOfType(Compiler, SelfType, nullptr, ResultType, Name)));
  if (IsProperty) method->MethodDef = mdProperty;
  for (const TParam& param : Parameters) method->addParam({param.Kind, param.VarType, nullptr});
  CompileMethod(method, (IsOverload ? "overload;\n" : "") + CallerFramedBody(Body));
  if (autoReset) Reset();
}

void TNoltMethodBuilder::CompileMethod(TNoltType_MethodOfType* method, const std::string& text) {
  const std::string document = std::string("!") + SelfType->ClassName() + "::" + Name;
  // The pushed state (options included) comes back however the parse ends.
  struct TRestore {
    TNoltCompiler* C;
    TNoltPushedDocumentPtr Pushed;
    ~TRestore() { C->popTokenizer(std::move(Pushed)); }
  } restore{Compiler, Compiler->pushTokenizer(text, document, true)};
  // Only the current options: the defaults later documents start from stay
  // as the host set them.
  Compiler->setCurrentOptions(GeneratedMethodOptions);

  TNoltStackInfo* outer = Compiler->StackInfo;
  int32_t offset = -1;
  Compiler->IncStackInfo(new TNoltFrameScope(Compiler, outer, true), offset, false, nullptr);
  std::unique_ptr<TNoltStackInfo> scope(Compiler->StackInfo);
  try {
    for (const TParam& param : Parameters) Compiler->DeclareParameter(param.Name, Name, param.Kind, param.VarType);
    if (ResultType != nullptr) Compiler->DeclareParameter("Result", Name, ppOut, ResultType);
    for (TNoltType* extra : ExtraDeclarations) {
      TNoltType* alias = extra->Clone(false);
      alias->setName(extra->Name());
      scope->addDeclaration(alias);
    }
  } catch (...) {
    Compiler->StackInfo = outer;
    throw;
  }
  TNoltCompiler::TNoltForwards noForwards;
  std::unique_ptr<TNoltTree_Base> node(
      Compiler->ParseMethodRemainder(method, Name, noForwards, std::move(scope), outer, false));
  Compiler->CheckAfterCompile();
  if (node == nullptr) NoltException("Block expected");
  Compiler->addDelayedExpression(node.release(), true, true);
}

// --- The generic base.

TGenericMethod::TGenericMethod(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SetConstantState(true);
  SpecialParam = spGenericTypes;
}

TNoltType* TGenericMethod::GetParamType(int32_t index) {
  auto* typeType = dynamic_cast<TNoltType_Type*>(Arguments[index]->GetResultType());
  if (typeType == nullptr || typeType->TType == nullptr) NoltException("It's impossible!", Pos);
  return typeType->TType;
}

void TGenericMethod::ExpectTypeArguments(int32_t count) {
  if (Arguments.Count() != count)
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {count}, Pos);
}

TNoltTree_Base* TGenericMethod::FoldConstants(bool doFree) {
  if (isEmpty(this) || !isConstant()) return this;
  TNoltType* type;
  try {
    type = GetResultType();
  } catch (const nlException&) {
    // Folding gives up quietly, as for every node: the type reader asks
    // again through Evaluate and reports the error from there.
    return this;
  }
  auto* replacement = new TNoltTree_VarType(type, this);
  replacement->Parent = Parent;
  Parent = nullptr;
  if (doFree) delete this;
  return replacement;
}

TNoltGlobalVar* TGenericMethod::Evaluate() { return Compiler->getTypeVar(GetResultType()); }

TResVar TGenericMethod::Compile(int32_t&) { return TResVar::New(Evaluate()); }

void TGenericMethod::Generate(TGenericRecordType* type) {
  Compiler->addGlobalDeclUnchecked(type);
  TNoltMethodBuilder builder(type, type->ExtraDeclarations());
  for (const TGeneratedMethod& row : type->Methods()) {
    builder.Name = row.Name;
    builder.IsProperty = row.IsProperty;
    builder.IsOverload = row.IsOverload;
    builder.ResultType = row.Result != 0 ? type->TypeOf(row.Result) : nullptr;
    for (const std::string& entry : StringSplit(row.Params, ";")) {
      std::string param = StringTrim(entry);
      if (param.empty()) continue;
      EParameterPassing kind = ppNormal;
      for (auto [word, passing] : {std::pair{"constref ", ppConstRef}, std::pair{"out ", ppOut}})
        if (param.starts_with(word)) {
          kind = passing;
          param = param.substr(std::string_view(word).size());
        }
      const size_t colon = param.find(':');
      builder.AddParam(StringTrim(param.substr(0, colon)), type->TypeOf(StringTrim(param.substr(colon + 1))[0]), kind);
    }
    builder.Body = StringSplit(row.Body, "\n", false);
    builder.Build(true);
  }
  AddToString(type);
}

void TGenericMethod::AddToString(TGenericRecordType* type) {
  auto* method = static_cast<TNoltType_Method*>(Compiler->addManagedType(new TNoltType_Method(Compiler)));
  method->addParam({ppConstRef, type, nullptr});
  method->Res = Compiler->getBaseType(ntAnsiString);
  TNoltGlobalVar* toString =
      Compiler->addGlobalFunc(method, "_ToString", "overload;\nbegin Result := Param0.ToString(); end;", nullptr);
  TNoltGlobalVar* set = Compiler->getGlobalVar("ToString");
  auto* overloads = set != nullptr ? dynamic_cast<TNoltType_OverloadedMethod*>(set->VarType) : nullptr;
  if (overloads == nullptr) NoltRaiseImpossible();
  overloads->addMethod(toString);
}

TNoltType* TGenericRecordType::TypeOf(char letter) {
  switch (letter) {
    case 'I': return Compiler->getBaseType(ntInt32);
    case 'B': return Compiler->getBaseType(ntBoolean);
    case 'S': return Compiler->getBaseType(ntAnsiString);
    default: NoltRaiseImpossible();
  }
}

bool TGenericRecordType::Matches(const TNoltTypeArray& typeArguments) const {
  if (typeArguments.size() != TypeArguments.size()) return false;
  for (size_t i = 0; i < typeArguments.size(); ++i)
    if (!SameTypeArgument(typeArguments[i], TypeArguments[i])) return false;
  return true;
}

bool SameTypeArgument(TNoltType* a, TNoltType* b) { return a == b || (a != nullptr && a->SameType(b, false)); }

TNoltType* ArrayTypeOf(TNoltCompilerBase* compiler, TNoltType* element) {
  for (TNoltDeclaration* decl : compiler->GlobalDeclarations->ExportToArray()) {
    auto* array = dynamic_cast<TNoltType_DynArray*>(decl);
    if (array != nullptr && dynamic_cast<TNoltType_StaticArray*>(array) == nullptr &&
        SameTypeArgument(array->ElementType(), element))
      return array;
  }
  return compiler->addManagedType(new TNoltType_DynArray(element, compiler));
}
