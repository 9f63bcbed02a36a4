#include "engine/compiler/nltree_openarray.h"

#include <cstring>
#include <memory>

#include "engine/compiler/nltree_loop.h"
#include "engine/compiler/nltree_operator.h"
#include "engine/compiler/nltree_value.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_record.h"
#include "engine/types/nlvartypes_set.h"

namespace {

TNoltTree_Range* AsRange(TNoltTree_Base* node) { return NoltCast<TNoltTree_Range>(node); }

// A type takes another when a value of the other can be assigned to it.
bool Takes(TNoltType* t, TNoltType* other) { return t != nullptr && other != nullptr && t->AssignableFrom(other); }

TNoltType* ElementTypeOfContainer(TNoltType* t) {
  if (auto* array = NoltCast<TNoltType_DynArray>(t)) return array->ElementType();
  if (auto* set = NoltCast<TNoltType_Set>(t)) return set->Range;
  return nullptr;
}

// The evaluation of a constant node; errors move to the node.
TNoltGlobalVar* EvaluateAt(TNoltTree_ExprBase* node) {
  try {
    return node->Evaluate();
  } catch (const nlException& e) {
    NoltReraiseAt(e, node->Pos);
  }
}

// The value v of a range's bound type, so a range of characters or
// enumeration values fills slots of that type, not of an integer type.
TNoltGlobalVar* OrdinalOf(TNoltCompilerBase* compiler, TNoltType* boundType, int32_t v) {
  if (boundType == nullptr || !boundType->IsOrdinal() || boundType->Size() > 8) return compiler->getConstant(v);
  TNoltGlobalVar* value = compiler->addManaged(boundType->NewGlobalVar());
  const int64_t wide = v;
  std::memcpy(value->Ptr, &wide, static_cast<size_t>(boundType->Size()));
  return value;
}

}  // namespace

TNoltTree_OpenArray::~TNoltTree_OpenArray() {
  for (int32_t i = 0; i < Values.Count(); ++i) FreeChild(Values[i]);
}

void TNoltTree_OpenArray::setToType(TNoltType* t) {
  if (t == ToType) return;
  ToType = t;
  ClearCache();
}

int32_t TNoltTree_OpenArray::addValue(TNoltTree_Base* node) {
  if (node == nullptr) return -1;
  int32_t index = Values.Add(node);
  node->setParent(this);
  ClearCache();
  return index;
}

void TNoltTree_OpenArray::DeleteChild(TNoltTree_Base* node) {
  int32_t i = Values.IndexOf(node);
  if (i >= 0) Values.Delete(i);
}

void TNoltTree_OpenArray::ClearCache() {
  TNoltTree_DestExprBase::ClearCache();
  CastState = 0;
  InvalidIndex = -1;
  Range = {};
}

TNoltType* TNoltTree_OpenArray::GetResultType() {
  if (ToType != nullptr) return ToType;
  if (ResultType != nullptr) return ResultType;
  Range = {};
  TDocPos pos = Pos;
  if (Values.Count() == 0)
    return ResultType = Compiler->addManagedType(
               new TNoltType_DynArray(Compiler->getBaseType(ntVariant), Compiler, "", &pos));
  TNoltType* element = nullptr;
  TNoltType* variant = Compiler->getBaseType(ntVariant);
  for (int32_t i = 0; i < Values.Count(); ++i) {
    TNoltTree_Base* node = Values[i];
    TNoltType* t;
    if (TNoltTree_Range* range = AsRange(node); range != nullptr && range->Hi != nullptr) {
      t = range->Hi->GetResultType();
      auto* sub = NoltCast<TNoltType_SubRange>(t);
      if (sub != nullptr && (element == nullptr || Takes(t, element)))
        return ResultType = Compiler->addManagedType(new TNoltType_Set(sub, Compiler, "", &pos));
      int64_t count = range->Count();
      if (count < 0) Range.Lo = -1;
      else Range.Hi += count;
    } else if (auto* expr = TNoltTree_Base::AsExpr(node); expr != nullptr && !isEmpty(expr)) {
      ++Range.Hi;
      t = expr->GetResultType();
      if (t != nullptr && t->BaseType >= ntUInt8 && t->BaseType <= ntInt32) t = Compiler->getBaseType(ntInt32);
    } else if (isEmpty(node)) {
      continue;
    } else {
      return nullptr;
    }
    if (t == nullptr) return nullptr;
    if (element == nullptr || element->SameType(t, false)) element = element ? element : t;
    else if (t->BaseType > element->BaseType && Takes(t, element)) element = t;
    else if (element->BaseType >= t->BaseType && Takes(element, t)) continue;
    else if (Takes(variant, element) && Takes(variant, t)) element = variant;
    else return nullptr;
  }
  if (element == nullptr) return nullptr;
  if (auto* e = NoltCast<TNoltType_Enum>(element); e != nullptr && e->MemberMap->Count() < 256)
    ResultType = new TNoltType_Set(e, Compiler, "", &pos);
  else if (Range.Lo == -1)
    ResultType = new TNoltType_DynArray(element, Compiler, "", &pos);
  else
    ResultType = new TNoltType_StaticArray(Range.Lo, Range.Hi, element, Compiler, "", &pos);
  return Compiler->addManagedType(ResultType);
}

TNoltType* TNoltTree_OpenArray::ElementTypeOf(int32_t index) {
  if (auto* record = NoltCast<TNoltType_Record>(ToType)) {
    if (index >= record->FieldMap->Count()) return nullptr;
    return record->FieldMap->getItemI(index).FieldType;
  }
  return ElementTypeOfContainer(ToType);
}

bool TNoltTree_OpenArray::canCast() {
  if (CastState != 0) return CastState == 2;
  CastState = 2;
  if (ToType == nullptr) ToType = Dest.HasType() ? Dest.VarType : GetResultType();
  bool isRecord = NoltCast<TNoltType_Record>(ToType) != nullptr;
  if (ToType == nullptr || (!isRecord && ElementTypeOfContainer(ToType) == nullptr)) return (CastState = 1) == 2;
  bool hasRanges = false;
  for (int32_t i = 0; i < Values.Count(); ++i) {
    if (isEmpty(Values[i])) continue;
    TNoltType* element = ElementTypeOf(i);
    if (element == nullptr) return (CastState = 1) == 2;
    if (auto* expr = TNoltTree_Base::AsExpr(Values[i])) {
      // Nested constructors adapt and may fold into a constant node.
      if (ExpectChild(expr, element)) Values.setItem(i, expr);
      if (!Takes(element, expr->GetResultType())) {
        InvalidIndex = i;
        return (CastState = 1) == 2;
      }
    } else if (TNoltTree_Range* range = AsRange(Values[i])) {
      hasRanges = true;
      if (range->Lo == nullptr || range->Hi == nullptr || !Takes(element, range->Lo->GetResultType()) ||
          !Takes(element, range->Hi->GetResultType())) {
        InvalidIndex = i;
        return (CastState = 1) == 2;
      }
    }
  }
  if (auto* array = NoltCast<TNoltType_StaticArray>(ToType)) {
    bool constant = isConstant();
    if ((!constant || Range.Lo != 0) && hasRanges) CastState = 1;
    else if (constant && array->Hi - array->Lo != Range.Hi) CastState = 1;
  }
  return CastState == 2;
}

bool TNoltTree_OpenArray::isConstant() {
  if (ConstantState != 0) return TNoltTree_DestExprBase::isConstant();
  // Decided before canCast runs its static-array check through this.
  ConstantState = 1;
  if (ToType == nullptr) return false;
  int64_t count = 0;
  bool constant = true;
  for (int32_t i = 0; i < Values.Count() && constant; ++i) {
    TNoltTree_Base* node = Values[i];
    if (isEmpty(node)) continue;
    if (auto* expr = TNoltTree_Base::AsExpr(node); expr != nullptr && expr->isConstant()) {
      ++count;
    } else if (TNoltTree_Range* range = AsRange(node); range != nullptr && range->Count() >= 0) {
      count += range->Count();
    } else {
      constant = false;
    }
  }
  Range = constant ? decltype(Range){0, count - 1} : decltype(Range){-1, Range.Hi};
  SetConstantState(constant);
  if (constant && !canCast()) SetConstantState(false);
  return TNoltTree_DestExprBase::isConstant();
}

TNoltTree_Base* TNoltTree_OpenArray::setExpectedType(TNoltType* t) {
  TNoltType* old = ToType;
  TNoltType* wanted = t ? t : GetResultType();
  setToType(wanted);
  if (ToType != old && canCast()) {
    auto* dyn = NoltCast<TNoltType_DynArray>(ToType);
    if (dyn != nullptr && NoltCast<TNoltType_StaticArray>(ToType) == nullptr && isConstant() && Range.Lo == 0 &&
        Range.Hi >= 0) {
      // A constant list wanted as a dynamic array is a constant static array.
      TDocPos pos = Pos;
      setToType(Compiler->addManagedType(
          new TNoltType_StaticArray(Range.Lo, Range.Hi, dyn->ElementType(), Compiler, "", &pos)));
    }
    return FoldConstants(true);
  }
  setToType(old);
  return this;
}

void TNoltTree_OpenArray::FillConstant(TNoltGlobalVar* value) {
  if (auto* array = NoltCast<TNoltType_StaticArray>(ToType)) {
    int64_t index = array->Lo;
    auto store = [&](TNoltGlobalVar* element, TNoltTree_Base* at) {
      try {
        std::unique_ptr<TNoltGlobalVar> slot(ToType->EvalConst(op_Index, value, Compiler->getConstant(index), 0));
        array->ElementType()->EvalConst(op_Assign, slot.get(), element, 0);
      } catch (const nlException& e) {
        NoltReraiseAt(e, at->Pos);
      }
      ++index;
    };
    for (int32_t i = 0; i < Values.Count(); ++i) {
      TNoltTree_Base* node = Values[i];
      if (auto* expr = TNoltTree_Base::AsExpr(node); expr != nullptr && !isEmpty(expr)) {
        store(EvaluateAt(expr), node);
      } else if (TNoltTree_Range* range = AsRange(node)) {
        int32_t lo = static_cast<int32_t>(EvaluateAt(range->Lo)->ValueToInt());
        int32_t hi = static_cast<int32_t>(EvaluateAt(range->Hi)->ValueToInt());
        TNoltType* boundType = range->Lo->GetResultType();
        for (int32_t v = lo; v <= hi; ++v) store(OrdinalOf(Compiler, boundType, v), node);
      } else {
        NoltException("Invalid cast", node->Pos);
      }
    }
    if (index != array->Hi + 1) NoltException("Expression is not a valid range", Pos);
  } else if (ElementTypeOfContainer(ToType) != nullptr) {
    auto add = [&](TNoltGlobalVar* element) {
      std::unique_ptr<TNoltGlobalVar> sum(ToType->EvalConst(op_Plus, value, element, 0));
      ToType->EvalConst(op_Assign, value, sum.get(), 0);
    };
    for (int32_t i = 0; i < Values.Count(); ++i) {
      TNoltTree_Base* node = Values[i];
      if (auto* expr = TNoltTree_Base::AsExpr(node); expr != nullptr && !isEmpty(expr)) {
        add(EvaluateAt(expr));
      } else if (TNoltTree_Range* range = AsRange(node)) {
        int32_t lo = static_cast<int32_t>(EvaluateAt(range->Lo)->ValueToInt());
        int32_t hi = static_cast<int32_t>(EvaluateAt(range->Hi)->ValueToInt());
        for (int32_t v = lo; v <= hi; ++v) add(Compiler->getConstant(v));
      } else {
        NoltException("Invalid cast", isEmpty(node) ? node->Pos : Pos);
      }
    }
  } else if (auto* record = NoltCast<TNoltType_Record>(ToType)) {
    if (Values.Count() > record->FieldMap->Count()) NoltException("Expression is not a valid range", Pos);
    for (int32_t i = 0; i < Values.Count(); ++i) {
      TNoltTree_Base* node = Values[i];
      if (isEmpty(node)) continue;
      auto* expr = TNoltTree_Base::AsExpr(node);
      if (expr == nullptr) NoltException("Invalid cast", node->Pos);
      TNoltGlobalVar* element = EvaluateAt(expr);
      try {
        TNoltGlobalVar* name = Compiler->getConstant(record->FieldMap->getKey(i), ntAnsiString);
        TNoltGlobalVar* field = ToType->EvalConst(op_Dot, value, name, 0);
        std::unique_ptr<TNoltGlobalVar> owned(field != nullptr && field->List() == nullptr ? field : nullptr);
        field->VarType->EvalConst(op_Assign, field, element, 0);
      } catch (const nlException& e) {
        NoltReraiseAt(e, node->Pos);
      }
    }
  } else {
    NoltException("Invalid cast", Pos);
  }
}

TNoltGlobalVar* TNoltTree_OpenArray::Evaluate() {
  if (ConstantValue != nullptr) return ConstantValue;
  if (!canCast()) NoltException("Invalid evaluation", Pos);
  std::unique_ptr<TNoltGlobalVar> value(ToType->NewGlobalVar());
  value->setFlags(false, true);
  FillConstant(value.get());
  value->setConstant(true);
  ConstantValue = Compiler->addManaged(value.release());
  return ConstantValue;
}

// A range with bounds known only at run time: a loop adds every value from
// the low to the high bound.
void TNoltTree_OpenArray::AddRangeCompiled(const TResVar& result, TNoltTree_Range* range, int32_t& offset) {
  if (isEmpty(range->Lo) || isEmpty(range->Hi)) NoltException("Invalid cast", range->Pos);
  TNoltType* counterType =
      NoltCast<TNoltType_Set>(ToType) != nullptr ? ElementTypeOfContainer(ToType) : Compiler->getBaseType(ntInt64);
  TResVar counter = TResVar::New(Compiler->getTempVar(counterType));
  counter.setWriteable(true);
  TResVar lo, hi;
  range->Lo->CompileToTemporary(offset, lo, 0);
  range->Hi->CompileToTemporary(offset, hi, 0);
  auto loop = std::make_unique<TNoltTree_For>(range);
  auto* start = new TNoltTree_Operator(op_Assign, range);
  start->setLeft(new TNoltTree_ResVar(counter, range));
  start->setRight(new TNoltTree_ResVar(lo, range));
  loop->setCounter(start);
  loop->setLimit(new TNoltTree_ResVar(hi, range));
  auto* sum = new TNoltTree_Operator(op_Plus, range);
  sum->setLeft(new TNoltTree_ResVar(result, range));
  sum->setRight(new TNoltTree_ResVar(counter, range));
  auto* add = new TNoltTree_Operator(op_Assign, range);
  add->setLeft(new TNoltTree_ResVar(result, range));
  add->setRight(sum);
  loop->setBody(add);
  loop->CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
  loop->Compile(offset);
  lo.Spill();
  hi.Spill();
  counter.Spill();
}

void TNoltTree_OpenArray::FillCompiled(const TResVar& result, int32_t& offset) {
  // Every use takes a lock of its own, which the operation that consumes it
  // releases: the temporary must stay locked until the filled value is used.
  auto resultNode = [&](TNoltTree_Base* source) { return new TNoltTree_ResVar(result.IncLock(), source); };
  auto assign = [&](TNoltTree_Base* target, TNoltTree_ExprBase* value, TNoltTree_Base* source) {
    std::unique_ptr<TNoltTree_Operator> op(new TNoltTree_Operator(op_Assign, source));
    op->CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
    op->setLeft(target);
    op->setRight(value);
    op->Compile(offset).Spill();
  };
  if (auto* array = NoltCast<TNoltType_StaticArray>(ToType)) {
    if (Values.Count() != array->Count()) NoltException("Expression is not a valid range", Pos);
    for (int32_t i = 0; i < Values.Count(); ++i) {
      auto* expr = TNoltTree_Base::AsExpr(Values[i]);
      if (expr == nullptr || isEmpty(expr)) NoltException("Invalid cast", Values[i]->Pos);
      TResVar value = expr->Compile(offset);
      auto* index = new TNoltTree_Operator(op_Index, expr);
      index->CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
      index->setLeft(resultNode(expr));
      index->setRight(new TNoltTree_Integer(array->Lo + i, expr));
      assign(index, new TNoltTree_ResVar(value, expr), expr);
    }
  } else if (ElementTypeOfContainer(ToType) != nullptr) {
    for (int32_t i = 0; i < Values.Count(); ++i) {
      if (TNoltTree_Range* range = AsRange(Values[i])) {
        AddRangeCompiled(result, range, offset);
        continue;
      }
      auto* expr = TNoltTree_Base::AsExpr(Values[i]);
      if (expr == nullptr || isEmpty(expr)) NoltException("Invalid cast", Values[i]->Pos);
      TResVar value = expr->Compile(offset);
      auto* sum = new TNoltTree_Operator(op_Plus, expr);
      sum->setLeft(resultNode(expr));
      sum->setRight(new TNoltTree_ResVar(value, expr));
      assign(resultNode(expr), sum, expr);
    }
  } else if (auto* record = NoltCast<TNoltType_Record>(ToType)) {
    if (Values.Count() > record->FieldMap->Count()) NoltException("Expression is not a valid range", Pos);
    for (int32_t i = 0; i < Values.Count(); ++i) {
      if (isEmpty(Values[i])) continue;
      auto* expr = TNoltTree_Base::AsExpr(Values[i]);
      if (expr == nullptr) NoltException("Invalid cast", Values[i]->Pos);
      TResVar value = expr->Compile(offset);
      auto* field = new TNoltTree_Operator(op_Dot, expr);
      field->setLeft(resultNode(expr));
      field->setRight(new TNoltTree_Field(record->FieldMap->getKey(i), Compiler, &expr->Pos));
      assign(field, new TNoltTree_ResVar(value, expr), expr);
    }
  } else {
    NoltException("Invalid cast", Pos);
  }
}

TResVar TNoltTree_OpenArray::Compile(int32_t& offset) {
  if (!canCast()) {
    if (auto* expr = TNoltTree_Base::AsExpr(Values[InvalidIndex]); expr != nullptr) {
      TNoltType* t = expr->GetResultType();
      if (t == nullptr) NoltExceptionFmt("Unknown declaration in open array (index: %d)", {InvalidIndex}, expr->Pos);
      NoltExceptionFmt("Invalid open array element (%s) (index: %d)", {t->TypeText(), InvalidIndex}, expr->Pos);
    }
    NoltException("Invalid evaluation", Pos);
  }
  Dest = TResVar{};
  TResVar result = TResVar::New(Compiler->getTempVar(ToType));
  result.setWriteable(true);
  TDocPos pos = Pos;
  ToType->FinalizeValue(result, offset, true, &pos);
  CompilerOptions &= ~CompilerOptionBit(coRangeChecks);
  FillCompiled(result, offset);
  result.setConstant(true);
  return result;
}

// --- Sets for "in".

bool TNoltTree_OpenArray::ConstantOrdinals(bool (*accept)(ENoltBaseType), std::vector<int64_t>& values, bool& allOf,
                                           ENoltBaseType exact, TNoltType*& firstType) {
  allOf = true;
  firstType = nullptr;
  if (Values.Count() == 0 || Values.Count() > 256) return false;
  auto constantOf = [&](TNoltTree_ExprBase* expr, int64_t& value) {
    if (expr == nullptr || !expr->isConstant()) return false;
    TNoltType* t = expr->GetResultType();
    if (t == nullptr || !accept(t->BaseType)) return false;
    if (firstType == nullptr) firstType = t;
    allOf = allOf && t->BaseType == exact;
    value = expr->Evaluate()->ValueToInt();
    return true;
  };
  for (int32_t i = 0; i < Values.Count(); ++i) {
    int64_t lo, hi;
    if (TNoltTree_Range* range = AsRange(Values[i])) {
      if (!constantOf(range->Lo, lo) || !constantOf(range->Hi, hi)) return false;
    } else if (!constantOf(TNoltTree_Base::AsExpr(Values[i]), lo)) {
      return false;
    } else {
      hi = lo;
    }
    for (int64_t v = lo; v <= hi; ++v) values.push_back(v);
  }
  return true;
}

bool TNoltTree_OpenArray::ToSmallSet(bool (*accept)(ENoltBaseType), ENoltBaseType elementBase) {
  std::vector<int64_t> values;
  bool allOf;
  TNoltType* firstType;
  try {
    if (!ConstantOrdinals(accept, values, allOf, elementBase, firstType)) return false;
  } catch (const nlException&) {
    return false;
  }
  for (int64_t v : values)
    if (v < 0 || v > 255) return false;
  TDocPos pos = Pos;
  auto* range = Compiler->addManaged(
      new TNoltType_SubRange(TNoltRange{0, 255}, Compiler, Compiler->getBaseType(elementBase), "", &pos));
  setToType(Compiler->addManagedType(new TNoltType_Set(range, Compiler, "", &pos)));
  if (!allOf) {
    // Elements of other types are rebuilt as constants of the set's base.
    std::vector<TNoltTree_Base*> old = Values.ExportToArray();
    Values.Clear();
    for (TNoltTree_Base* node : old) FreeChild(node);
    for (int64_t v : values) {
      TNoltGlobalVar* constant = elementBase == ntAnsiChar
                                     ? Compiler->getConstant("#" + std::to_string(v), ntAnsiChar)
                                     : Compiler->getConstant(v, ntUInt8);
      addValue(new TNoltTree_GlobalVar(constant, this));
    }
  }
  return true;
}

namespace {
bool IsIntegerBase(ENoltBaseType bt) { return bt >= ntUInt8 && bt <= ntInt64; }
bool IsCharBase(ENoltBaseType bt) { return bt == ntAnsiChar || bt == ntWideChar; }
bool IsEnumBase(ENoltBaseType bt) { return (bt >= ntBoolean && bt <= ntLongBool) || bt == ntSmallEnum || bt == ntLargeEnum; }
}  // namespace

bool TNoltTree_OpenArray::ToByteSet() { return ToSmallSet(IsIntegerBase, ntUInt8); }
bool TNoltTree_OpenArray::ToCharSet() { return ToSmallSet(IsCharBase, ntAnsiChar); }

bool TNoltTree_OpenArray::ToEnumSet() {
  std::vector<int64_t> values;
  bool allOf;
  TNoltType* firstType;
  try {
    if (!ConstantOrdinals(IsEnumBase, values, allOf, ntUnknown, firstType)) return false;
  } catch (const nlException&) {
    return false;
  }
  auto* sub = NoltCast<TNoltType_SubRange>(firstType);
  if (sub == nullptr) return false;
  TDocPos pos = Pos;
  setToType(Compiler->addManagedType(new TNoltType_Set(sub, Compiler, "", &pos)));
  return true;
}

bool TNoltTree_OpenArray::CanCastTo(TNoltTree_OpenArray* node, TNoltType* t, bool strictCount) {
  TNoltType* element = ElementTypeOfContainer(t);
  auto* record = NoltCast<TNoltType_Record>(t);
  if (element == nullptr && record == nullptr) return false;
  if (record != nullptr && strictCount && record->FieldMap->Count() != node->Values.Count()) return false;
  for (int32_t i = 0; i < node->Values.Count(); ++i) {
    TNoltTree_Base* value = node->Values[i];
    if (isEmpty(value)) continue;
    if (record != nullptr) {
      if (i >= record->FieldMap->Count()) return false;
      element = record->FieldMap->getItemI(i).FieldType;
    }
    if (auto* nested = TNoltTree_Base::AsOpenArray(value)) {
      if (CanCastTo(nested, element, strictCount)) continue;
      return false;
    }
    auto* expr = TNoltTree_Base::AsExpr(value);
    if (expr == nullptr || !Takes(element, expr->GetResultType())) return false;
  }
  return true;
}
