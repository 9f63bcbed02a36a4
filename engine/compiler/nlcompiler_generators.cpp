// Helper routines written on demand, one per argument type combination:
// the text form of a type, and the array routines.
#include <memory>

#include "engine/compiler/nlcompiler.h"
#include "engine/compiler/nltree_invoke.h"
#include "engine/compiler/nltree_method.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_statement.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_object.h"
#include "engine/types/nlvartypes_record.h"
#include <typeinfo>

namespace {

// Finalises the value its operand stands for, without freeing the memory
// that holds it.
class TNoltTree_FinalizeValue : public TNoltTree_Base {
public:
  TNoltTree_FinalizeValue(TNoltTree_ExprBase* operand, TNoltCompilerBase* compiler)
      : TNoltTree_Base(compiler, nullptr) {
    SetChild(Operand, operand);
  }
  ~TNoltTree_FinalizeValue() override { FreeChild(Operand); }
  void DeleteChild(TNoltTree_Base* child) override {
    if (child == Operand) Operand = nullptr;
  }
  using TNoltTree_Base::Compile;
  TResVar Compile(int32_t& offset) override {
    TResVar value = Operand->Compile(offset);
    Compiler->FinalizeVar(value, offset, &Pos);
    value.Spill();
    return TResVar{};
  }

private:
  TNoltTree_ExprBase* Operand = nullptr;
};

}  // namespace

TNoltType_OverloadedMethod* TNoltCompiler::NewHelperOverloadSet(THelperGenerator generator) {
  auto* set = new TNoltType_OverloadedMethod(this);
  set->OnMissingOverload = [this, generator](TNoltType_OverloadedMethod* sender, TNoltType* objectType,
                                             const TNoltTypeArray& params, TNoltType* result) {
    return (this->*generator)(sender, objectType, params, result);
  };
  set->ExactMatch = true;
  addManagedDecl(set);
  return set;
}

void TNoltCompiler::AddHelperSets() {
#define NOLT_ADD_SET(setName, generator)                                                   \
  {                                                                                        \
    TNoltGlobalVar* setVar = NewHelperOverloadSet(&TNoltCompiler::generator)->NewSetVar(setName); \
    addGlobalVar(setVar, "");                                                              \
    setVar->setFlags(false, false);                                                        \
  }
  NOLT_HELPER_GENERATORS(NOLT_ADD_SET)
#undef NOLT_ADD_SET
}

TNoltGlobalVar* TNoltCompiler::GenerateToString(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                const TNoltTypeArray& params, TNoltType* result) {
  if (sender == nullptr || params.size() != 1 || params[0] == nullptr) return nullptr;
  TNoltType* text = getBaseType(ntAnsiString);
  if (result != nullptr && result->BaseType != ntAnsiString) return nullptr;
  auto* method = static_cast<TNoltType_Method*>(addManagedType(new TNoltType_Method(this, nullptr, text)));
  method->addParam({ppConstRef, params[0], nullptr});
  // Until its body is compiled a lookup (a recursive one too) finds this.
  TNoltGlobalVar* placeholder = method->NewRoutineVar(reinterpret_cast<void*>(&UnknownToString));
  method->setName("_ToString");
  placeholder->VarType->setName("_ToString");
  sender->addMethod(placeholder, false);
  std::string body = params[0]->ToStringSource(getGlobalVar("ToString"));
  if (body.empty() && sender->ExactMatch) {
    // A type without a text of its own (a subrange, an alias) uses the
    // member that accepts it or its base type.
    sender->ExactMatch = false;
    placeholder->setList(nullptr);
    int32_t index;
    try {
      index = sender->getMethodIndex({params[0]}, text);
      if (index < 0 && getBaseType(params[0]->BaseType) != nullptr)
        index = sender->getMethodIndex({getBaseType(params[0]->BaseType)}, text);
    } catch (...) {
      sender->ExactMatch = true;
      delete placeholder;
      throw;
    }
    sender->ExactMatch = true;
    if (index < 0) {
      delete placeholder;
      return nullptr;
    }
    body = "begin Result := System.ToString[" + std::to_string(index) + "](Param0); end;";
    sender->addMethod(placeholder, false);
  }
  if (body.empty()) {
    placeholder->setList(nullptr);
    delete placeholder;
    return nullptr;
  }
  const std::string directives =
      "{$ASSERTIONS ON}{$BOOLEVAL ON}{$CONSTADDRESS ON}{$RANGECHECKS ON}{$AUTOINVOKE OFF}{$LOOSESEMICOLON OFF}"
      "{$EXTENDEDSYNTAX OFF}{$HINTS OFF}\n";
  return addGlobalFunc(method, "ToString", "override;" + directives + body + "\n", nullptr);
}

// --- Members built as syntax trees.

TNoltGlobalVar* TNoltCompiler::AddTreeMember(TNoltType_OverloadedMethod* sender, TNoltType_Method* method,
                                             const std::function<void(TNoltStackInfo*, TNoltTree_StatementList*)>& fill) {
  auto scope = std::make_unique<TNoltFrameScope>(this, nullptr, true);
  // Added before the body exists, so that a request from inside finds it.
  TNoltGlobalVar* routine = method->NewRoutineVar(TCodePos{});
  method->setName(sender->Name());
  routine->VarType->setName(sender->Name());
  sender->addMethod(routine, false);
  auto body = std::make_unique<TNoltTree_StatementList>(this, nullptr);
  fill(scope.get(), body.get());
  auto node = std::make_unique<TNoltTree_Method>(routine, scope.release(), this, nullptr);
  node->setBody(body.release());
  // The member stays in its set for the compiler's life, so its body is
  // compiled by every compile, like the source-built members.
  addDelayedExpression(node.release(), true, true);
  return routine;
}

TNoltGlobalVar* TNoltCompiler::GenerateDispose(TNoltType_OverloadedMethod* sender, TNoltType*,
                                               const TNoltTypeArray& params, TNoltType* result) {
  if (sender == nullptr || params.size() != 1 || params[0] == nullptr || result != nullptr ||
      !params[0]->NeedFinalization())
    return nullptr;
  auto* method = static_cast<TNoltType_Method*>(addManagedType(new TNoltType_Method(this)));
  method->addParam({ppVar, params[0], nullptr});
  return AddTreeMember(sender, method, [this, &params](TNoltStackInfo* scope, TNoltTree_StatementList* body) {
    TNoltStackVar* var = scope->addVar(ppVar, params[0], "!AVar");
    body->addStatement(new TNoltTree_FinalizeValue(new TNoltTree_ResVar(TResVar::New(var), this, nullptr), this));
  });
}

TNoltGlobalVar* TNoltCompiler::GenerateDisposeObject(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                     const TNoltTypeArray& params, TNoltType* result) {
  auto* object = params.size() == 1 ? NoltCast<TNoltType_Object>(params[0]) : nullptr;
  if (sender == nullptr || object == nullptr || result != nullptr) return nullptr;
  auto* method = static_cast<TNoltType_Method*>(addManagedType(new TNoltType_Method(this)));
  method->addParam({ppConstRef, object, nullptr});
  return AddTreeMember(sender, method, [this, object](TNoltStackInfo* scope, TNoltTree_StatementList* body) {
    TNoltStackVar* var = scope->addVar(ppConstRef, object, "!AVar");
    TResVar self = TResVar::New(var);
    self.setWriteable(true);
    auto member = [&](const std::string& name) {
      auto* dot = new TNoltTree_Operator(op_Dot, this, nullptr);
      dot->setLeft(new TNoltTree_ResVar(self, this, nullptr));
      dot->setRight(new TNoltTree_Field(name, this, nullptr));
      return dot;
    };
    if (object->HasSubDeclaration("Destroy", cpAll))
      body->addStatement(new TNoltTree_Invoke(member("Destroy"), this, nullptr));
    for (int32_t i = 0; i < object->FieldMap->Count(); ++i)
      if (object->FieldMap->getItemI(i).FieldType->NeedFinalization())
        body->addStatement(new TNoltTree_FinalizeValue(member(object->FieldMap->getKey(i)), this));
  });
}

TNoltGlobalVar* TNoltCompiler::GenerateAssign(TNoltType_OverloadedMethod* sender, TNoltType*,
                                              const TNoltTypeArray& params, TNoltType* result) {
  if (sender == nullptr || params.size() != 2 || params[0] == nullptr || params[1] == nullptr || result != nullptr ||
      !params[1]->AssignableFrom(params[0]) ||
      !(params[1]->NeedFinalization() || params[0]->NeedInitialization()))
    return nullptr;
  auto* method = static_cast<TNoltType_Method*>(addManagedType(new TNoltType_Method(this)));
  method->addParam({ppConstRef, params[0], nullptr});
  method->addParam({ppOut, params[1], nullptr});
  return AddTreeMember(sender, method, [this, &params](TNoltStackInfo* scope, TNoltTree_StatementList* body) {
    TNoltStackVar* src = scope->addVar(ppConstRef, params[0], "!Src");
    TNoltStackVar* dst = scope->addVar(ppOut, params[1], "!Dst");
    auto* assign = new TNoltTree_Operator(op_Assign, this, nullptr);
    assign->setLeft(new TNoltTree_ResVar(TResVar::New(dst), this, nullptr));
    assign->setRight(new TNoltTree_ResVar(TResVar::New(src), this, nullptr));
    body->addStatement(assign);
  });
}

// --- Members written as source. Each text is the body for the member's
// header: the parameters are Param0, Param1 ... and the result Result; TType
// names the element type of Param0, TOther that of Param1 and TResult the
// result type. Locals start at zero (the base options initialise memory),
// which stands for the default value of a type. One member calls another
// through its set (System._ArraySum ...), whatever the script declares.

namespace {

const char* const SortSource = R"nolt({$RANGECHECKS OFF}
const
  Gaps: array[0..16] of Int32 = [835387, 392925, 184011, 85764, 39744, 18298, 8359, 3785, 1695, 701, 301, 132, 57,
    23, 10, 4, 1];
var
  g, Gap, i, j, Lo, Len: SizeInt;
  Temp: TType;
begin
  Lo := Low(Param0);
  Len := High(Param0) - Low(Param0) + 1;
  for g := 0 to 16 do
  begin
    Gap := Gaps[g];
    if (Gap > Len) then
      Continue;
    for i := Lo + Gap to High(Param0) do
    begin
      Temp := Param0[i];
      j := i;
{$IFPARAM Param1}
      while (j >= Lo + Gap) and (Param1(Param0[j - Gap], Temp) > 0) do
{$ELSE}
      while (j >= Lo + Gap) and (Param0[j - Gap] > Temp) do
{$ENDIF}
      begin
        Param0[j] := Param0[j - Gap];
        j := j - Gap;
      end;
      Param0[j] := Temp;
    end;
  end;
end;
)nolt";

const char* const RangeSource = R"nolt(begin
  Result := High(Param0) - Low(Param0) + 1;
  if (Result > 0) then
  begin
    Param1 := @Param0[Low(Param0)];
    Param2 := @Param0[High(Param0)];
  end;
end;
)nolt";

// Min and Max differ in the comparison only.
const char* const ExtremeSource = R"nolt({$RANGECHECKS OFF}
var
  i: SizeInt;
  Zero: TType;
begin
  Result := Zero;
  if (Length(Param0) > 0) then
    Result := Param0[Low(Param0)];
  for i := Low(Param0) + 1 to High(Param0) do
    if (Param0[i] %s Result) then
      Result := Param0[i];
end;
)nolt";

const char* const UniqueSource = R"nolt({$RANGECHECKS OFF}
var
  NewLen, i, k: SizeInt;
  Kept: Boolean;
begin
  Result := Copy(Param0);
  if (Length(Result) >= 2) then
  begin
    for i := 0 to High(Result) do
    begin
      Kept := False;
      for k := 0 to NewLen - 1 do
        if (Result[k] = Result[i]) then
        begin
          Kept := True;
          Break;
        end;
      if not Kept then
      begin
        Result[NewLen] := Result[i];
        NewLen := NewLen + 1;
      end;
    end;
    SetLength(Result, NewLen);
  end;
end;
)nolt";

const char* const IndexOfSource = R"nolt({$RANGECHECKS OFF}
var
  i: SizeInt;
begin
  Result := -1;
  for i := Low(Param1) to High(Param1) do
    if (Param1[i] = Param0) then
    begin
      Result := i;
      Exit;
    end;
end;
)nolt";

const char* const IndicesOfSource = R"nolt({$RANGECHECKS OFF}
var
  i, Count, Size: SizeInt;
begin
  for i := Low(Param1) to High(Param1) do
    if (Param1[i] = Param0) then
    begin
      if (Count = Size) then
      begin
        Size := 4 + (Size * 2);
        SetLength(Result, Size);
      end;
      Result[Count] := i;
      Count := Count + 1;
    end;
  SetLength(Result, Count);
end;
)nolt";

const char* const ModeSource = R"nolt({$RANGECHECKS OFF}
type
  TRun = record
    Value: TType;
    Hits: SizeInt;
  end;
var
  Arr: array of TType;
  i: SizeInt;
  Current, Best: TRun;
begin
  if (Length(Param0) = 0) then
  begin
    Result := Best.Value;
    Exit;
  end;
  Arr := Sorted(Param0);
  Current.Value := Arr[0];
  Current.Hits := 1;
  Best := Current;
  for i := 1 to High(Arr) do
  begin
    if (Arr[i] = Current.Value) then
      Current.Hits := Current.Hits + 1
    else
    begin
      Current.Value := Arr[i];
      Current.Hits := 1;
    end;
    if (Current.Hits > Best.Hits) then
      Best := Current;
  end;
  Result := Best.Value;
end;
)nolt";

const char* const SumSource = R"nolt({$RANGECHECKS OFF}
var
  i: SizeInt;
  Zero: TResult;
begin
  Result := Zero;
  for i := Low(Param0) to High(Param0) do
    Result := Result + Param0[i];
end;
)nolt";

const char* const MeanSource = R"nolt({$RANGECHECKS OFF}
var
  Zero: TResult;
begin
  Result := Zero;
  if (Length(Param0) > 0) then
    Result := System._ArraySum(Param0) / Length(Param0);
end;
)nolt";

const char* const MedianSource = R"nolt({$RANGECHECKS OFF}
var
  Arr: array of TType;
  Mid: Double;
begin
  if (Length(Param0) < 1) then
    raise 'ArrayMedian requires at least one value';
  Arr := Sorted(Param0);
  Mid := (Length(Arr) - 1) / 2;
  Result := (Arr[Trunc(Mid)] + Arr[Ceil(Mid)]) / 2;
end;
)nolt";

const char* const VarianceSource = R"nolt({$RANGECHECKS OFF}
var
  Mean, Square, Deviation: Double;
  i: SizeInt;
begin
  Result := 0;
  if (Length(Param0) = 0) then
    Exit;
  Mean := System._ArrayMean(Param0);
  for i := Low(Param0) to High(Param0) do
  begin
    Deviation := Param0[i] - Mean;
    Square := Square + Deviation * Deviation;
  end;
  Result := Square / Length(Param0);
end;
)nolt";

const char* const StdevSource = R"nolt(begin
  Result := Sqrt(System._ArrayVariance(Param0));
end;
)nolt";

// Difference and Intersection keep the elements of Param0 that Param1 lacks
// or has.
const char* const FilterSource = R"nolt({$RANGECHECKS OFF}
var
  i, Count, Size: SizeInt;
  Val: TType;
begin
  Size := High(Param0) - Low(Param0) + 1;
  if (%s) and (Length(Param1) < Size) then
    Size := High(Param1) - Low(Param1) + 1;
  SetLength(Result, Size);
  for i := Low(Param0) to High(Param0) do
  begin
    Val := Param0[i];
    if (System._ArrayIndexOf(Val, Param1) %s -1) then
    begin
      Result[Count] := Val;
      Count := Count + 1;
    end;
  end;
  SetLength(Result, Count);
end;
)nolt";

const char* const SymDifferenceSource = R"nolt({$RANGECHECKS OFF}
var
  i, Count: SizeInt;
  Val: TType;
  Other: TOther;
begin
  SetLength(Result, Length(Param0) + Length(Param1));
  for i := Low(Param0) to High(Param0) do
  begin
    Val := Param0[i];
    if (System._ArrayIndexOf(Val, Param1) = -1) then
    begin
      Result[Count] := Val;
      Count := Count + 1;
    end;
  end;
  for i := Low(Param1) to High(Param1) do
  begin
    Other := Param1[i];
    if (System._ArrayIndexOf(Other, Param0) = -1) then
    begin
      Result[Count] := Other;
      Count := Count + 1;
    end;
  end;
  SetLength(Result, Count);
end;
)nolt";

const char* const EqualsNestedSource = R"nolt({$RANGECHECKS OFF}
var
  i, Shift: SizeInt;
begin
  Result := Length(Param0) = Length(Param1);
  Shift := Low(Param1) - Low(Param0);
  if Result then
    for i := Low(Param0) to High(Param0) do
      if not System._ArrayEquals(Param0[i], Param1[i + Shift]) then
      begin
        Result := False;
        Exit;
      end;
end;
)nolt";

const char* const EqualsBytesSource = R"nolt({$RANGECHECKS OFF}
var
  Len1: SizeInt;
begin
  Len1 := High(Param0) - Low(Param0) + 1;
  Result := (Len1 = Length(Param1)) and ((Len1 = 0) or CompareMem(Param0[0], Param1[0], Len1 * SizeOf(TType)));
end;
)nolt";

const char* const EqualsWalkSource = R"nolt({$RANGECHECKS OFF}
var
  i, Shift: SizeInt;
begin
  Result := Length(Param0) = Length(Param1);
  Shift := Low(Param1) - Low(Param0);
  if Result then
    for i := Low(Param0) to High(Param0) do
      if (Param0[i] <> Param1[i + Shift]) then
      begin
        Result := False;
        Exit;
      end;
end;
)nolt";

TNoltType* ElementOf(TNoltType* aType) {
  auto* array = NoltCast<TNoltType_DynArray>(aType);
  return array != nullptr ? array->ElementType() : nullptr;
}

bool IsNumber(TNoltType* aType, ENoltBaseType last) {
  return aType != nullptr && aType->BaseType >= ntUInt8 && aType->BaseType <= last;
}

// Elements equal exactly when their bytes are: no managed parts, no gaps.
bool ComparesBytewise(TNoltType* element) {
  if (element == nullptr || element->NeedInitialization()) return false;
  const ENoltBaseType bt = element->BaseType;
  if ((bt >= ntUInt8 && bt <= ntWideChar) || (bt >= ntSmallEnum && bt <= ntPointer)) return true;
  auto* record = NoltCast<TNoltType_Record>(element);
  if (record == nullptr) return false;
  int64_t fields = 0;
  for (int32_t i = 0; i < record->FieldMap->Count(); ++i) fields += record->FieldMap->getItemI(i).FieldType->Size();
  return fields == record->Size();
}

}  // namespace

TNoltGlobalVar* TNoltCompiler::AddSourceMember(TNoltType_OverloadedMethod* sender,
                                               const std::vector<EParameterPassing>& kinds,
                                               const TNoltTypeArray& params, TNoltType* result,
                                               const std::string& hiddenName, const std::string& text) {
  // Arrays the body only reads are passed by reference: the same values
  // without a copy to finalise.
  std::vector<EParameterPassing> passing = kinds;
  for (size_t i = 0; i < passing.size(); ++i)
    if (passing[i] == ppNormal && ElementOf(params[i]) != nullptr) passing[i] = ppConstRef;
  auto* method = static_cast<TNoltType_Method*>(addManagedType(
      new TNoltType_Method(this, params, passing, std::vector<TNoltGlobalVar*>(params.size(), nullptr), result)));
  THelperTypes names{{"TType", ElementOf(params[0])},
                     {"TOther", params.size() > 1 ? ElementOf(params[1]) : nullptr},
                     {"TResult", result}};
  TNoltGlobalVar* routine = AddSourceRoutine(method, hiddenName, text, nullptr, names);
  method->setName(sender->Name());
  routine->VarType->setName(sender->Name());
  // Out of the global declarations: the hidden name is free for the next.
  sender->addMethod(routine, false);
  return routine;
}

TNoltGlobalVar* TNoltCompiler::GenerateArraySort(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                 const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.empty() || params.size() > 2 || ElementOf(params[0]) == nullptr) return nullptr;
  std::vector<EParameterPassing> kinds{ppVar};
  if (params.size() == 2) kinds.push_back(ppNormal);
  return AddSourceMember(sender, kinds, params, nullptr, "!ArraySort", SortSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayRange(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                  const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 3 || ElementOf(params[0]) == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal, ppOut, ppOut}, params, getBaseType(ntInt32), "!ArrayRange",
                         RangeSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayMin(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 1 || ElementOf(params[0]) == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal}, params, ElementOf(params[0]), "!ArrayMin",
                         NoltFormat(ExtremeSource, {"<"}));
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayMax(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 1 || ElementOf(params[0]) == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal}, params, ElementOf(params[0]), "!ArrayMax",
                         NoltFormat(ExtremeSource, {">"}));
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayUnique(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                   const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 1 || ElementOf(params[0]) == nullptr) return nullptr;
  TNoltType* result = params[0];
  // A static array's unique elements are a dynamic array of its elements.
  if (NoltCast<TNoltType_StaticArray>(result) != nullptr)
    result = addManagedType(new TNoltType_DynArray(ElementOf(result), this));
  return AddSourceMember(sender, {ppNormal}, params, result, "!ArrayUnique", UniqueSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayIndexOf(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                    const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 2 || params[0] == nullptr || ElementOf(params[1]) == nullptr)
    return nullptr;
  return AddSourceMember(sender, {ppNormal, ppNormal}, params, getBaseType(ntInt32), "!ArrayIndexOf",
                         IndexOfSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayIndicesOf(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                      const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 2 || params[0] == nullptr || ElementOf(params[1]) == nullptr)
    return nullptr;
  return AddSourceMember(sender, {ppNormal, ppNormal}, params, getGlobalType("TIntegerArray"), "!ArrayIndicesOf",
                         IndicesOfSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayMode(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                 const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 1 || ElementOf(params[0]) == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal}, params, ElementOf(params[0]), "!ArrayMode", ModeSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArraySum(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                const TNoltTypeArray& params, TNoltType*) {
  TNoltType* element = params.size() == 1 ? ElementOf(params[0]) : nullptr;
  if (sender == nullptr || element == nullptr) return nullptr;
  TNoltType* result = element->BaseType >= ntCurrency && element->BaseType <= ntDouble ? getBaseType(ntDouble)
                      : IsNumber(element, ntInt64)                                   ? getBaseType(ntInt64)
                                                                                     : element;
  return AddSourceMember(sender, {ppNormal}, params, result, "!ArraySum", SumSource);
}

TNoltGlobalVar* TNoltCompiler::AddMeanLikeMember(TNoltType_OverloadedMethod* sender, const TNoltTypeArray& params,
                                                 const std::string& hiddenName, const char* text) {
  TNoltType* element = params.size() == 1 ? ElementOf(params[0]) : nullptr;
  if (sender == nullptr || element == nullptr) return nullptr;
  TNoltType* result = IsNumber(element, ntDouble) ? getBaseType(ntDouble) : element;
  return AddSourceMember(sender, {ppNormal}, params, result, hiddenName, text);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayMean(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                 const TNoltTypeArray& params, TNoltType*) {
  return AddMeanLikeMember(sender, params, "!ArrayMean", MeanSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayMedian(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                   const TNoltTypeArray& params, TNoltType*) {
  return AddMeanLikeMember(sender, params, "!ArrayMedian", MedianSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayVariance(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                     const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 1 || ElementOf(params[0]) == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal}, params, getBaseType(ntDouble), "!ArrayVariance", VarianceSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayStdev(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                  const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 1 || ElementOf(params[0]) == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal}, params, getBaseType(ntDouble), "!ArrayStdev", StdevSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayDifference(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                       const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 2 || params[0] == nullptr || params[1] == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal, ppNormal}, params, params[0], "!ArrayDifference",
                         NoltFormat(FilterSource, {"False", "="}));
}

TNoltGlobalVar* TNoltCompiler::GenerateArraySymDifference(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                          const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 2 || params[0] == nullptr || params[1] == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal, ppNormal}, params, params[0], "!ArraySymDifference",
                         SymDifferenceSource);
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayIntersection(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                         const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 2 || params[0] == nullptr || params[1] == nullptr) return nullptr;
  return AddSourceMember(sender, {ppNormal, ppNormal}, params, params[0], "!ArrayIntersection",
                         NoltFormat(FilterSource, {"True", ">"}));
}

TNoltGlobalVar* TNoltCompiler::GenerateArrayEquals(TNoltType_OverloadedMethod* sender, TNoltType*,
                                                   const TNoltTypeArray& params, TNoltType*) {
  if (sender == nullptr || params.size() != 2 || ElementOf(params[0]) == nullptr || params[1] == nullptr)
    return nullptr;
  TNoltType* element = ElementOf(params[0]);
  const char* text = EqualsWalkSource;
  if (NoltCast<TNoltType_DynArray>(element) != nullptr) text = EqualsNestedSource;
  else if (typeid(*params[0]) == typeid(TNoltType_DynArray) && ComparesBytewise(element)) text = EqualsBytesSource;
  return AddSourceMember(sender, {ppNormal, ppNormal}, params, getBaseType(ntBoolean), "!ArrayEquals", text);
}

TNoltGlobalVar* TNoltCompiler::GenerateObjectify(TNoltType_OverloadedMethod*, TNoltType* objectType,
                                                 const TNoltTypeArray&, TNoltType* result) {
  // The wanted type comes as the object type, or as the wanted result.
  if (objectType == nullptr) objectType = result;
  if (objectType == nullptr || typeid(*objectType) != typeid(TNoltType_MethodOfObject)) return nullptr;
  auto* wanted = static_cast<TNoltType_MethodOfObject*>(objectType);
  auto scope = std::make_unique<TNoltFrameScope>(this, nullptr, true);
  // Every request makes a routine of its own, kept by the compiler, not by
  // the set: a value of the wanted type itself, whose code is filled in
  // when the body compiles.
  TNoltGlobalVar* routine = wanted->NewGlobalVar();
  routine->setFlags(false, false);
  addManagedDecl(routine);
  // The object part of the value points at a plain routine of the same
  // parameters: Self reads it as that routine.
  TNoltParameterVar* self = scope->addVar(ppConstRef, getGlobalType("ConstPointer"), "Self");
  auto* plain = static_cast<TNoltType_Method*>(addManagedType(new TNoltType_Method(this, nullptr, wanted->Res)));
  for (int32_t i = 0; i < wanted->Params->Count(); ++i) plain->addParam(wanted->Params->getItem(i));
  TResVar target = TResVar::New(self);
  target.VarType = plain;
  auto call = std::make_unique<TNoltTree_Invoke>(new TNoltTree_ResVar(target, this, nullptr), this, nullptr);
  for (int32_t i = 0; i < wanted->Params->Count(); ++i) {
    const TNoltParameter& param = wanted->Params->getItem(i);
    TNoltParameterVar* arg = scope->addVar(param.ParType, param.VarType, "");
    call->addArgument(new TNoltTree_ResVar(TResVar::New(arg), this, nullptr));
  }
  auto body = std::make_unique<TNoltTree_StatementList>(this, nullptr);
  if (wanted->Res != nullptr) {
    TNoltParameterVar* out = scope->addVar(ppOut, wanted->Res, "");
    auto* assign = new TNoltTree_Operator(op_Assign, this, nullptr);
    assign->setLeft(new TNoltTree_ResVar(TResVar::New(out), this, nullptr));
    assign->setRight(call.release());
    body->addStatement(assign);
  } else {
    body->addStatement(call.release());
  }
  auto node = std::make_unique<TNoltTree_Method>(routine, scope.release(), this, nullptr);
  node->setBody(body.release());
  addDelayedExpression(node.release(), true, false);
  return routine;
}
