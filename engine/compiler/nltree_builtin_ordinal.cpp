#include "engine/compiler/nltree_builtin_ordinal.h"

#include <memory>

#include "engine/compiler/nltree_cast.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/foundation/nleval.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_enum.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

bool IsSteppable(TNoltType* t) { return t != nullptr && t->IsOrdinal(true); }

bool IsStringBaseType(ENoltBaseType bt) { return bt >= ntShortString && bt <= ntUnicodeString; }
bool HasOrdinalBounds(ENoltBaseType bt) { return (bt >= ntUInt8 && bt <= ntInt64) || (bt >= ntBoolean && bt <= ntWideChar) || bt == ntSmallEnum || bt == ntLargeEnum; }
// Read while the script runs: the length or high index stored with the value.
bool IsRunTimeSized(ENoltBaseType bt) { return (IsStringBaseType(bt) && bt != ntShortString) || bt == ntDynArray; }

// The sum as a value of the argument's own type: booleans, characters and
// enumerations count as the unsigned integer of their size.
std::unique_ptr<TNoltTree_Cast> StepTree(TNoltType* ownType, TNoltTree_ExprBase* value, TNoltTree_ExprBase* count,
                                         const TNoltTree_Base* source) {
  auto cast = std::make_unique<TNoltTree_Cast>(source->Compiler, nullptr);
  cast->setCastTo(new TNoltTree_VarType(ownType, source));
  auto* sum = new TNoltTree_Operator(op_Plus, source);
  sum->setLeft(value);
  sum->setRight(count);
  cast->setParam(sum);
  return cast;
}

}  // namespace

// --- The type questions.

void TNoltTree_InternalMethod_TypeQuery::CheckArgument() {
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
}

TNoltType* TNoltTree_InternalMethod_TypeQuery::ArgumentType() {
  if (Arguments.Count() != 1 || isEmpty(Arguments[0])) return nullptr;
  TNoltType* t = Arguments[0]->GetResultType();
  if (auto* typeType = NoltCast<TNoltType_Type>(t)) return typeType->TType;
  return t;
}

bool TNoltTree_InternalMethod_TypeQuery::ArgumentIsType() {
  return Arguments.Count() == 1 && NoltCast<TNoltType_Type>(Arguments[0]->GetResultType()) != nullptr;
}

void TNoltTree_InternalMethod_TypeQuery::NotAtRuntime() { NoltException("Cannot be evaluated at runtime", Pos); }

TNoltGlobalVar* TNoltTree_InternalMethod_TypeQuery::Evaluate() {
  if (ConstantValue == nullptr) {
    CheckArgument();
    ConstantValue = Answer();
  }
  return ConstantValue;
}

TResVar TNoltTree_InternalMethod_TypeQuery::Compile(int32_t&) {
  CheckArgument();
  // Folding gave up quietly; the reason it could not answer is the error.
  Evaluate();
  NotAtRuntime();
}

TNoltGlobalVar* TNoltTree_InternalMethod_SizeOf::Answer() {
  // The argument is never compiled: SizeOf(F()) does not call F.
  TNoltType* t = ArgumentType();
  if (t == nullptr) NoltException("Invalid evaluation", Pos);
  return Compiler->getConstant(t->Size(), ntInt64);
}

bool TNoltTree_InternalMethod_Ord::isConstant() {
  if (ConstantState == 0) SetConstantState(Arguments.Count() == 1 && !isEmpty(Arguments[0]) && Arguments[0]->isConstant());
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_Ord::GetResultType() {
  TNoltType* t = ArgumentType();
  ENoltBaseType integer = t ? t->IntegerBaseType() : ntUnknown;
  return integer == ntUnknown ? nullptr : Compiler->getBaseType(integer);
}

TNoltGlobalVar* TNoltTree_InternalMethod_Ord::Answer() {
  TNoltType* target = GetResultType();
  if (target == nullptr) NoltException("Invalid evaluation", Pos);
  TNoltTree_Cast cast(Compiler, &Pos);
  cast.setCastTo(new TNoltTree_VarType(target, this));
  cast.setParam(new TNoltTree_GlobalVar(Arguments[0]->Evaluate(), this));
  return cast.Evaluate();
}

TResVar TNoltTree_InternalMethod_Ord::Compile(int32_t& offset) {
  CheckArgument();
  TNoltType* target = GetResultType();
  if (target == nullptr) NoltException("Invalid evaluation", Pos);
  // In a temporary, not on the value stack: the cast re-labels it in place.
  TResVar value;
  Arguments[0]->CompileToTemporary(offset, value, 0);
  TNoltTree_Cast cast(Compiler, &Pos);
  cast.setDest(Dest);
  cast.setCastTo(new TNoltTree_VarType(target, this));
  cast.setParam(new TNoltTree_ResVar(value, this));
  TResVar result = cast.Compile(offset);
  Dest = cast.Dest;
  return result;
}

TNoltType* TNoltTree_InternalMethod_Low::BoundedType() {
  TNoltType* t = ArgumentType();
  ENoltBaseType bt = t ? t->BaseType : ntUnknown;
  if (!HasOrdinalBounds(bt) && !IsStringBaseType(bt) && bt != ntDynArray && bt != ntStaticArray)
    NoltException("Invalid evaluation", Pos);
  return t;
}

TNoltType* TNoltTree_InternalMethod_Low::GetResultType() {
  TNoltType* t = ArgumentType();
  if (t == nullptr) return nullptr;
  return HasOrdinalBounds(t->BaseType) ? t : Compiler->getBaseType(ntInt64);
}

TNoltGlobalVar* TNoltTree_InternalMethod_Low::Answer() { return BoundedType()->LowConstant(); }

bool TNoltTree_InternalMethod_High::isConstant() {
  if (ConstantState == 0) {
    TNoltType* t = ArgumentType();
    SetConstantState(!(t && !ArgumentIsType() && IsRunTimeSized(t->BaseType)));
  }
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_High::GetResultType() {
  TNoltType* t = ArgumentType();
  if (t != nullptr && t->BaseType == ntShortString) return Compiler->getBaseType(ntUInt8);
  return TNoltTree_InternalMethod_Low::GetResultType();
}

TNoltGlobalVar* TNoltTree_InternalMethod_High::Answer() { return BoundedType()->HighConstant(); }

namespace {

// The run-time length or high index of a string or dynamic array; a
// ShortString's length is its first byte.
TResVar RunTimeSize(TNoltTree_InternalMethod* node, TResVar value, bool high, int32_t& offset) {
  TNoltCompilerBase* compiler = node->Compiler;
  ENoltBaseType bt = value.VarType->BaseType;
  if (bt == ntShortString) {
    node->Dest = NullResVar;
    value.VarType = compiler->getBaseType(ntUInt8);
    return value;
  }
  // The answer goes where the destination says; an assignment reads the
  // destination afterwards to learn whether it was written.
  TResVar result;
  result.VarType = compiler->getBaseType(ntInt64);
  if (node->Dest.Location == vlNone) node->Dest.Location = vlStackVar;
  compiler->getDestVar(node->Dest, result, op_Unknown);
  TNoltOperatorRoutine routine = bt == ntDynArray ? (high ? GetDynArrayHighRoutine() : GetDynArrayLengthRoutine())
                                                  : GetStringLengthRoutine();
  compiler->Emitter->EmitEval(routine, offset, &node->Pos, result, value, NullResVar);
  value.Spill(1);
  return result;
}

}  // namespace

TResVar TNoltTree_InternalMethod_High::Compile(int32_t& offset) {
  if (isConstant() || GetResultType() == nullptr) TNoltTree_InternalMethod_TypeQuery::Compile(offset);
  CheckArgument();
  TResVar value = Arguments[0]->Compile(offset);
  return RunTimeSize(this, value, true, offset);
}

bool TNoltTree_InternalMethod_Length::isConstant() {
  if (ConstantState == 0) {
    TNoltType* t = ArgumentType();
    SetConstantState(t && (t->BaseType == ntSmallEnum || t->BaseType == ntLargeEnum || t->BaseType == ntStaticArray));
  }
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_Length::GetResultType() {
  TNoltType* t = ArgumentType();
  return Compiler->getBaseType(t && t->BaseType == ntShortString ? ntUInt8 : ntInt64);
}

TNoltGlobalVar* TNoltTree_InternalMethod_Length::Answer() {
  if (!isConstant()) NotAtRuntime();
  TNoltType* t = ArgumentType();
  if (auto* e = NoltCast<TNoltType_Enum>(t))
    return Compiler->getConstant(static_cast<int64_t>(e->MemberMap->Count()) - e->GapCount, ntInt64);
  if (auto* a = NoltCast<TNoltType_StaticArray>(t)) return Compiler->getConstant(a->Count(), ntInt64);
  NoltException("Invalid evaluation", Pos);
}

TResVar TNoltTree_InternalMethod_Length::Compile(int32_t& offset) {
  CheckArgument();
  TResVar value = Arguments[0]->Compile(offset);
  if (value.HasType() && (value.VarType->BaseType == ntSmallSet || value.VarType->BaseType == ntLargeSet))
    return MemberCount(value, offset);
  if (!value.HasType() || !(IsStringBaseType(value.VarType->BaseType) || value.VarType->BaseType == ntDynArray))
    NoltException("Invalid evaluation", Pos);
  return RunTimeSize(this, value, false, offset);
}

TResVar TNoltTree_InternalMethod_Length::MemberCount(const TResVar& set, int32_t& offset) {
  Dest = NullResVar;
  auto* count = new TNoltTree_Invoke("BitCount", this);
  count->addArgument(new TNoltTree_ResVar(set, this));
  count->addArgument(new TNoltTree_Integer(set.VarType->Size(), this));
  TNoltTree_Cast asLength(Compiler, &Pos);
  asLength.setCastTo(new TNoltTree_VarType(GetResultType(), this));
  asLength.setParam(count);
  return asLength.Compile(offset);
}

// --- PType.

TNoltTree_InternalMethod_PType::TNoltTree_InternalMethod_PType(TNoltCompilerBase* compiler, const TDocPos* pos)
    : TNoltTree_InternalMethod(compiler, pos) {
  SetConstantState(true);
}

TNoltType* TNoltTree_InternalMethod_PType::GetResultType() {
  if (ResultType == nullptr && Arguments.Count() == 1 && !isEmpty(Arguments[0])) {
    TNoltType* t = Arguments[0]->GetResultType();
    if (auto* typeType = NoltCast<TNoltType_Type>(t)) t = typeType->TType;
    if (auto* pointer = NoltCast<TNoltType_Pointer>(t)) ResultType = pointer->PType;
  }
  return ResultType;
}

TNoltGlobalVar* TNoltTree_InternalMethod_PType::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  if (Arguments.Count() != 1 || isEmpty(Arguments[0]))
    NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  if (GetResultType() == nullptr) NoltException("Pointer type expected", Pos);
  ConstantValue = Compiler->getTypeVar(ResultType);
  return ConstantValue;
}

TResVar TNoltTree_InternalMethod_PType::Compile(int32_t&) {
  // Folding replaced every PType used as a type; one left here stands where
  // a value is wanted, as in WriteLn(PType(P)). A failing PType's own reason
  // comes first.
  Evaluate();
  NoltException("Variable expected", Pos);
}

// --- Succ and Pred.

void TNoltTree_InternalMethod_Succ::CheckArguments() {
  int32_t count = Arguments.Count();
  if (count < 1 || count > 2) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  for (int32_t i = 0; i < count; ++i)
    if (isEmpty(Arguments[i])) NoltExceptionFmt("No default value for parameter %d found", {i + 1}, Pos);
}

bool TNoltTree_InternalMethod_Succ::isConstant() {
  if (ConstantState == 0) {
    int32_t count = Arguments.Count();
    bool constant = count >= 1 && count <= 2;
    for (int32_t i = 0; constant && i < count; ++i)
      constant = !isEmpty(Arguments[i]) && Arguments[i]->isConstant();
    SetConstantState(constant);
  }
  return ConstantState == 2;
}

TNoltType* TNoltTree_InternalMethod_Succ::GetResultType() {
  int32_t count = Arguments.Count();
  if (ResultType == nullptr && count >= 1 && count <= 2 && !isEmpty(Arguments[0])) {
    ResultType = Arguments[0]->GetResultType();
    if (auto* typeType = NoltCast<TNoltType_Type>(ResultType)) ResultType = typeType->TType;
  }
  return ResultType;
}

TNoltGlobalVar* TNoltTree_InternalMethod_Succ::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  CheckArguments();
  TNoltGlobalVar* count = Arguments.Count() == 2 ? Arguments[1]->Evaluate() : Compiler->getConstant(1);
  TNoltGlobalVar* value = Arguments[0]->Evaluate();
  if (value == nullptr || !IsSteppable(value->VarType)) NoltException("Invalid evaluation", Pos);
  if (value->VarType->BaseType == ntPointer) {
    TNoltTree_Operator index(op_Index, this);
    index.setLeft(new TNoltTree_GlobalVar(value, this));
    index.setRight(new TNoltTree_GlobalVar(count, this));
    ConstantValue = index.Evaluate();
    return ConstantValue;
  }
  // The same storage read as the integer the type counts in.
  TNoltType* integer = Compiler->getBaseType(value->VarType->IntegerBaseType());
  TNoltGlobalVar* asInteger = Compiler->addManaged(integer->NewGlobalVar(value->Ptr));
  auto step = StepTree(value->VarType, new TNoltTree_GlobalVar(asInteger, this), new TNoltTree_GlobalVar(count, this),
                       this);
  ConstantValue = step->Evaluate();
  return ConstantValue;
}

TResVar TNoltTree_InternalMethod_Succ::Compile(int32_t& offset) {
  CheckArguments();
  TResVar count, value;
  try {
    // Both in temporaries: on the value stack they would lie in the wrong
    // order for the sum.
    if (Arguments.Count() == 2) Arguments[1]->CompileToTemporary(offset, count, 0);
    else count = TResVar::New(Compiler->getConstant(1));
    Arguments[0]->CompileToTemporary(offset, value, 0);
    if (!IsSteppable(value.VarType)) NoltException("Invalid evaluation", Pos);
    TResVar result;
    if (value.VarType->BaseType == ntPointer) {
      TNoltTree_Operator index(op_Index, this);
      index.setDest(Dest);
      index.setLeft(new TNoltTree_ResVar(value.IncLock(), this));
      index.setRight(new TNoltTree_ResVar(count.IncLock(), this));
      result = index.Compile(offset);
      Dest = index.Dest;
    } else {
      TResVar asInteger = value;
      asInteger.VarType = Compiler->getBaseType(value.VarType->IntegerBaseType());
      auto step = StepTree(value.VarType, new TNoltTree_ResVar(asInteger.IncLock(), this),
                           new TNoltTree_ResVar(count.IncLock(), this), this);
      step->setDest(Dest);
      result = step->Compile(offset);
      Dest = step->Dest;
    }
    value.Spill(1);
    count.Spill(1);
    return result;
  } catch (...) {
    value.Spill(1);
    count.Spill(1);
    throw;
  }
}

template <class F>
auto TNoltTree_InternalMethod_Pred::WithNegatedCount(F&& step) {
  int32_t count = Arguments.Count();
  if (count == 1) {
    auto* minusOne = new TNoltTree_GlobalVar(Compiler->getConstant(-1), this);
    addArgument(minusOne);
    struct TRestore {
      TNoltTree_Base* Node;
      ~TRestore() {
        Node->setParent(nullptr);  // out of the list while still whole
        delete Node;
      }
    } restore{minusOne};
    return step();
  }
  if (count != 2 || isEmpty(Arguments[1])) return step();
  TNoltTree_ExprBase* parsed = Arguments[1];
  auto negate = std::make_unique<TNoltTree_Operator>(op_UnaryMinus, this);
  negate->setLeft(parsed);  // leaves the argument list
  TNoltTree_ExprBase* negated = TreeAs<TNoltTree_ExprBase>(negate->FoldConstants(false));
  addArgument(negated);
  struct TRestore {
    TNoltTree_InternalMethod_Pred* Self;
    TNoltTree_ExprBase* Parsed;
    TNoltTree_ExprBase* Negated;
    std::unique_ptr<TNoltTree_Operator>& Negate;
    ~TRestore() {
      Negated->setParent(nullptr);
      if (Negated != Negate.get()) delete Negated;
      Self->addArgument(Parsed);  // taken from the operator back into the list
    }
  } restore{this, parsed, negated, negate};
  return step();
}

TNoltGlobalVar* TNoltTree_InternalMethod_Pred::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  return WithNegatedCount([this] { return TNoltTree_InternalMethod_Succ::Evaluate(); });
}

TResVar TNoltTree_InternalMethod_Pred::Compile(int32_t& offset) {
  return WithNegatedCount([&] { return TNoltTree_InternalMethod_Succ::Compile(offset); });
}

void CompileOrdinalStep(TNoltTree_Base* source, const TResVar& var, const TResVar* step, bool up, int32_t& offset) {
  if (!var.HasType() || !var.Writeable()) NoltException("Variable expected", source->Pos);
  TNoltTree_InternalMethod_Succ* next = up ? new TNoltTree_InternalMethod_Succ(source->Compiler, &source->Pos)
                                           : new TNoltTree_InternalMethod_Pred(source->Compiler, &source->Pos);
  TNoltTree_Operator assign(op_Assign, source);
  assign.setRight(next);
  // Succ releases what it is handed: each value comes with a lock of its own.
  next->addArgument(new TNoltTree_ResVar(var.IncLock(), source));
  if (step) next->addArgument(new TNoltTree_ResVar(step->IncLock(), source));
  assign.setLeft(new TNoltTree_ResVar(var, source));
  // The result is var itself: releasing it would free a loop's own counter.
  assign.Compile(offset);
}

TResVar TNoltTree_InternalMethod_Inc::Compile(int32_t& offset) {
  int32_t count = Arguments.Count();
  if (count < 1 || count > 2) NoltExceptionFmt("Wrong number of parameters found, expected %d", {1}, Pos);
  // The variable is read once: in Inc(A[F()]) F runs once.
  TResVar var = Arguments[0]->Compile(offset);
  TResVar step;
  try {
    if (count == 2) step = Arguments[1]->Compile(offset);
    if (!IsSteppable(var.VarType)) NoltException("Invalid evaluation", Pos);
    CompileOrdinalStep(this, var, count == 2 ? &step : nullptr, Up(), offset);
  } catch (...) {
    step.Spill(1);
    var.Spill(1);
    throw;
  }
  step.Spill(1);
  var.Spill(1);
  return TResVar{};
}

void RegisterOrdinalBuiltins(TNoltBuiltinRegistry& registry) {
  registry.Add<TNoltTree_InternalMethod_SizeOf>("SizeOf");
  registry.Add<TNoltTree_InternalMethod_Ord>("Ord");
  registry.Add<TNoltTree_InternalMethod_Low>("Low");
  registry.Add<TNoltTree_InternalMethod_High>("High");
  registry.Add<TNoltTree_InternalMethod_Length>("Length");
  registry.Add<TNoltTree_InternalMethod_Succ>("Succ");
  registry.Add<TNoltTree_InternalMethod_Pred>("Pred");
  registry.Add<TNoltTree_InternalMethod_Inc>("Inc");
  registry.Add<TNoltTree_InternalMethod_Dec>("Dec");
  registry.Add<TNoltTree_InternalMethod_PType>("PType");
}
