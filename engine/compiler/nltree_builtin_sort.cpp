#include "engine/compiler/nltree_builtin_sort.h"

#include <memory>

#include "engine/compiler/nltree_builtin_editing.h"
#include "engine/compiler/nltree_builtin_ordinal.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_object.h"

namespace {

TNoltType* ElementOf(TNoltType* arrayType) {
  auto* array = NoltCast<TNoltType_DynArray>(arrayType);
  return array ? array->PType : nullptr;
}

// The address of an array's first element: a dynamic array's own value, a
// static array's storage. Strings and objects are refused: their storage
// is not a list of elements of their element type at the variable.
TNoltTree_ExprBase* FirstElement(TNoltTree_Base* source, const TResVar& array) {
  TResVar value = array;
  value.setWriteable(true, false);
  if (array.VarType->BaseType == ntDynArray && NoltCast<TNoltType_Object>(array.VarType) == nullptr) {
    value.VarType = source->Compiler->getBaseType(ntPointer);
    return new TNoltTree_ResVar(value.IncLock(), source);
  }
  if (array.VarType->BaseType == ntStaticArray) {
    auto* address = new TNoltTree_Operator(op_Addr, source);
    address->setLeft(new TNoltTree_ResVar(value.IncLock(), source));
    return address;
  }
  NoltException("Array expected", source->Pos);
}

}  // namespace

// --- Sort.

TResVar TNoltTree_InternalMethod_Sort::Compile(int32_t& offset) {
  Dest = NullResVar;
  int32_t count = Arguments.Count();
  if (count < 1 || count > 3 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TResVar array = Arguments[0]->Compile(offset);
  struct TRelease {
    TResVar* Value;
    ~TRelease() { Value->Spill(1); }
  } release{&array};
  if (!array.HasType() || NoltCast<TNoltType_DynArray>(array.VarType) == nullptr)
    NoltException("Array expected", Pos);
  TNoltType* element = ElementOf(array.VarType);
  if (count == 3) {
    CompileWeighted(array, element, offset);
    return TResVar{};
  }
  TNoltTree_Invoke sort("_ArraySort", this);
  sort.addArgument(new TNoltTree_ResVar(array.IncLock(), Arguments[0]));
  if (count == 1) {
    if (!HasMethodOverload(Compiler, "_ArraySort", {array.VarType}, nullptr))
      RequireOperators(Compiler, {op_cmp_GreaterThan}, element, Pos);
  } else {
    TResVar compare = Arguments[1]->Compile(offset);
    auto* method = NoltCast<TNoltType_Method>(compare.VarType);
    if (method == nullptr) {
      compare.Spill(1);
      NoltException("Invalid compare method", Pos);
    }
    bool fits = method->Params->Count() == 2 && method->Res != nullptr && method->Res->IsOrdinal(false);
    for (int32_t i = 0; fits && i < 2; ++i) fits = method->Params->getItem(i).VarType != nullptr &&
                                                   method->Params->getItem(i).VarType->SameType(element, true);
    if (!fits) {
      compare.Spill(1);
      NoltException("Invalid compare method", method->getDocPos());
    }
    sort.addArgument(new TNoltTree_ResVar(compare, Arguments[1]));
  }
  TResVar done = sort.Compile(offset);
  done.Spill(1);
  return TResVar{};
}

void TNoltTree_InternalMethod_Sort::CompileWeighted(const TResVar& array, TNoltType* element, int32_t& offset) {
  TNoltTree_ExprBase* weightsArg = Arguments[1];
  TNoltTree_ExprBase* ascending = Arguments[2];
  TNoltTree_Invoke sort("_ArraySortWeighted", this);
  sort.addArgument(FirstElement(this, array));
  sort.addArgument(new TNoltTree_Integer(element->Size(), this));
  sort.addArgument(LengthOf(array, this));
  // The routine reorders the weights with the elements: it gets a copy.
  auto* weights = new TNoltTree_InternalMethod_Copy(Compiler, &weightsArg->Pos);
  weights->CompilerOptions = CompilerOptions;
  weights->addArgument(weightsArg);
  sort.addArgument(weights);
  sort.addArgument(ascending);
  TResVar done = sort.Compile(offset);
  done.Spill(1);
}

// --- Reverse.

TResVar TNoltTree_InternalMethod_Reverse::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TResVar array;
  if (!Arguments[0]->CompileToTemporary(offset, array, 0) || !array.HasType()) NoltException("Invalid evaluation", Pos);
  struct TRelease {
    TResVar* Value;
    ~TRelease() { Value->Spill(1); }
  } release{&array};
  ENoltBaseType bt = array.VarType->BaseType;
  if (bt != ntDynArray && bt != ntStaticArray) NoltException("Array expected", Pos);
  TNoltType* element = ElementOf(array.VarType);
  TNoltTree_Invoke reverse("_ArrayReverse", this);
  reverse.addArgument(FirstElement(this, array));
  reverse.addArgument(new TNoltTree_Integer(element->Size(), this));
  if (bt == ntDynArray) {
    auto* high = new TNoltTree_InternalMethod_High(Compiler, &Pos);
    high->addArgument(new TNoltTree_ResVar(array.IncLock(), this));
    reverse.addArgument(high);
  } else {
    reverse.addArgument(new TNoltTree_Integer(static_cast<TNoltType_StaticArray*>(array.VarType)->Count() - 1, this));
  }
  TResVar done = reverse.Compile(offset);
  done.Spill(1);
  return TResVar{};
}

// --- Sorted and Reversed.

template <class TInPlace>
TNoltType* TNoltTree_InternalMethod_OnCopy<TInPlace>::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() >= 1 && !isEmpty(Arguments[0]))
    ResultType = CopyResultType(Compiler, Arguments[0]->GetResultType());
  return ResultType;
}

template <class TInPlace>
TResVar TNoltTree_InternalMethod_OnCopy<TInPlace>::Compile(int32_t& offset) {
  Dest = NullResVar;
  if (GetResultType() == nullptr) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  TNoltTree_InternalMethod_Copy copy(Compiler, &Pos);
  copy.CompilerOptions = CompilerOptions;
  TNoltStackChild hungCopy(copy, this);
  copy.addArgument(Arguments[0]);
  TResVar result = copy.Compile(offset);
  result.setWriteable(true);
  try {
    TInPlace inPlace(Compiler, &Pos);
    inPlace.CompilerOptions = CompilerOptions;
    TNoltStackChild hungInPlace(inPlace, this);
    inPlace.addArgument(new TNoltTree_ResVar(result.IncLock(), this));
    std::vector<TNoltTree_ExprBase*> rest = Arguments.ExportToArray();
    Arguments.Clear();
    for (TNoltTree_ExprBase* arg : rest) inPlace.addArgument(arg);
    inPlace.Compile(offset);
  } catch (...) {
    result.Spill(1);
    throw;
  }
  result.setConstant(true);
  return result;
}

template class TNoltTree_InternalMethod_OnCopy<TNoltTree_InternalMethod_Sort>;
template class TNoltTree_InternalMethod_OnCopy<TNoltTree_InternalMethod_Reverse>;

void RegisterSortBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_Sort>("Sort");
  registry.Add<TNoltTree_InternalMethod_Sorted>("Sorted");
  registry.Add<TNoltTree_InternalMethod_Reverse>("Reverse");
  registry.Add<TNoltTree_InternalMethod_Reversed>("Reversed");
}
