#include "engine/compiler/nltree_cast.h"

#include <typeinfo>

#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_method.h"

TNoltTree_Cast::~TNoltTree_Cast() {
  FreeChild(CastTo);
  FreeChild(Param);
}

void TNoltTree_Cast::setCastTo(TNoltTree_ExprBase* node) {
  if (node != CastTo) ClearCache();
  SetChild(CastTo, node);
}

void TNoltTree_Cast::setParam(TNoltTree_ExprBase* node) {
  if (node != Param) ClearCache();
  SetChild(Param, node);
}

void TNoltTree_Cast::DeleteChild(TNoltTree_Base* node) {
  if (node == CastTo) CastTo = nullptr;
  if (node == Param) Param = nullptr;
  ClearCache();
}

TNoltType* TNoltTree_Cast::GetResultType() {
  if (auto* target = NoltCast<TNoltTree_VarType>(CastTo)) ResultType = target->VarType;
  return ResultType;
}

TNoltType* TNoltTree_Cast::TargetType() {
  auto* target = NoltCast<TNoltTree_VarType>(CastTo);
  if (target == nullptr) NoltException("It's impossible!", Pos);
  return target->VarType;
}

void TNoltTree_Cast::ExpectTarget(TNoltType* target) {
  if (ExpectChild(Param, target)) ClearCache();
}

bool TNoltTree_Cast::isConstant() {
  if (ConstantState == 0) {
    auto* target = NoltCast<TNoltTree_VarType>(CastTo);
    if (target != nullptr && !isEmpty(Param)) ExpectTarget(target->VarType);
    SetConstantState(target != nullptr && !isEmpty(Param) && Param->isConstant());
  }
  return TNoltTree_DestExprBase::isConstant();
}

bool TNoltTree_Cast::Relabels(TNoltType* target, TNoltType* source) {
  if (source == nullptr) return true;
  if (source->SameType(target, true) || source->Size() == target->Size()) {
    ENoltBaseType bt = target->BaseType;
    bool managed = bt == ntAnsiString || bt == ntWideString || bt == ntUnicodeString || bt == ntDynArray;
    // Currency counts ten-thousandths: its storage read as another number
    // of the same size, or that number's read as Currency, is off by the
    // scale or means nothing at all.
    auto isNumber = [](ENoltBaseType b) { return b >= ntUInt8 && b <= ntDouble; };
    ENoltBaseType sb = source->BaseType;
    bool scaled = (bt == ntCurrency) != (sb == ntCurrency) && isNumber(bt) && isNumber(sb);
    return !((managed || scaled) && target->AssignableFrom(source));
  }
  if (!target->AssignableFrom(source) && !(target->IsOrdinal() && source->IsOrdinal())) NoltException("Invalid cast");
  return false;
}

namespace {

// Ordinals that do not accept each other convert as integers of their sizes.
struct TIntegerView {
  TNoltType* Target;
  TNoltType* Source;
};

TIntegerView IntegerView(TNoltCompilerBase* c, TNoltType* target, TNoltType* source) {
  if (target->AssignableFrom(source)) return {target, source};
  return {c->getBaseType(target->IntegerBaseType()), c->getBaseType(source->IntegerBaseType())};
}

// A routine cast to a routine type that leaves open how it is called (a
// plain "function" type) keeps the calling kind of the routine, so that the
// result can be invoked.
TNoltType* WithCallKind(TNoltCompilerBase* c, TNoltType* target, TNoltType* source) {
  auto* method = NoltCast<TNoltType_Method>(target);
  const bool callable =
      source != nullptr && (source->BaseType == ntScriptMethod || source->BaseType == ntImportedMethod);
  if (method == nullptr || typeid(*method) != typeid(TNoltType_Method) || method->BaseType != ntPointer ||
      !callable || NoltCast<TNoltType_Method>(source) == nullptr)
    return target;
  TNoltType* kind = c->addManagedType(method->Clone(false));
  kind->BaseType = source->BaseType;
  return kind;
}

}  // namespace

TNoltGlobalVar* TNoltTree_Cast::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  TNoltType* target = TargetType();
  try {
    if (target == nullptr || isEmpty(Param)) NoltException("Invalid cast");
    ExpectTarget(target);
    TNoltGlobalVar* value = Param->Evaluate();
    TNoltGlobalVar* result;
    if (Relabels(target, value->VarType)) {
      result = WithCallKind(Compiler, target, value->VarType)->NewGlobalVar(value->Ptr);
    } else {
      TIntegerView view = IntegerView(Compiler, target, value->VarType);
      TNoltType* sourceType = value->VarType;
      result = target->NewGlobalVar();
      result->VarType = view.Target;
      value->VarType = view.Source;
      try {
        view.Target->EvalConst(op_Assign, result, value, 0);
      } catch (...) {
        value->VarType = sourceType;
        delete result;
        throw;
      }
      value->VarType = sourceType;
      result->VarType = target;
    }
    result->setConstant(true);
    ConstantValue = Compiler->addManaged(result);
  } catch (const nlException& e) {
    NoltReraiseAt(e, Pos);
  }
  return ConstantValue;
}

TResVar TNoltTree_Cast::Compile(int32_t& offset) {
  TNoltType* target = TargetType();
  try {
    if (target == nullptr || isEmpty(Param)) NoltException("Invalid cast");
    auto* destParam = NoltCast<TNoltTree_DestExprBase>(Param);
    if (destParam != nullptr) destParam->setDest(Dest);
    ExpectTarget(target);
    destParam = NoltCast<TNoltTree_DestExprBase>(Param);
    TResVar value = Param->Compile(offset);
    if (Relabels(target, value.VarType)) {
      if (destParam == nullptr || destParam->Dest.Location == vlNone) Dest = TResVar{};
      value.VarType = WithCallKind(Compiler, target, value.VarType);
      return value;
    }
    TResVar result;
    if (Dest.Location != vlNone && Dest.HasType() && Dest.VarType->SameType(target, true)) {
      result = Dest;
    } else {
      Dest = TResVar{};
      result = TResVar::New(Compiler->getTempVar(target));
    }
    TIntegerView view = IntegerView(Compiler, target, value.VarType);
    TResVar to = result, from = value;
    to.VarType = view.Target;
    from.VarType = view.Source;
    bool writeable = to.Writeable();
    to.setWriteable(true);
    TResVar none;
    TDocPos pos = Pos;
    view.Target->Eval(op_Assign, none, to, from, 0, offset, &pos);
    to.setWriteable(writeable);
    value.Spill();
    result.VarType = target;
    if (Dest.Location == vlNone) result.setConstant(true);
    return result;
  } catch (const nlException& e) {
    NoltReraiseAt(e, Pos);
  }
}
