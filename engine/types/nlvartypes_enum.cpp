#include "engine/types/nlvartypes_enum.h"

#include <cctype>
#include <cstring>

#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_ordinal.h"

namespace {

bool IsSignedInt(ENoltBaseType bt) { return bt == ntInt8 || bt == ntInt16 || bt == ntInt32 || bt == ntInt64; }

ENoltBaseType BoundType(int64_t v) {
  if (v < 0) return v >= -128 ? ntInt8 : v >= -32768 ? ntInt16 : v >= INT32_MIN ? ntInt32 : ntInt64;
  if (v < 128) return ntInt8;
  if (v < 256) return ntUInt8;
  if (v <= 32767) return ntInt16;
  if (v <= 65535) return ntUInt16;
  if (v <= INT32_MAX) return ntInt32;
  if (v <= UINT32_MAX) return ntUInt32;
  return ntInt64;
}

bool IsComparison(EOperator op) { return op >= op_cmp_Equal && op <= op_cmp_NotEqual; }

}  // namespace

ENoltBaseType DetermineRangeIntType(int64_t lo, int64_t hi) {
  ENoltBaseType l = BoundType(lo), h = BoundType(hi);
  if (l == h) return l;
  const bool sameSize = BaseTypeSizes[l] == BaseTypeSizes[h];
  ENoltBaseType result = l >= h || sameSize ? l : h;
  if (sameSize || IsSignedInt(l) != IsSignedInt(h)) {
    ENoltBaseType from = IsSignedInt(l) ? l : h;
    const bool signedKind = IsSignedInt(from);
    const int64_t wanted = BaseTypeSizes[result] + 1;
    result = signedKind ? ntInt64 : ntUInt64;
    for (int bt = from; bt <= ntInt64; ++bt)
      if (IsSignedInt(static_cast<ENoltBaseType>(bt)) == signedKind && BaseTypeSizes[bt] >= wanted) {
        result = static_cast<ENoltBaseType>(bt);
        break;
      }
  }
  return result;
}

// --- Subranges.

TNoltType_SubRange::TNoltType_SubRange(TNoltRange range, TNoltCompilerBase* compiler, TNoltType* valueType,
                                       const std::string& name, PDocPos docPos)
    : TNoltType(ntUnknown, compiler, name, docPos), Range(range), ValueType(valueType) {
  if (ValueType == nullptr && compiler != nullptr) ValueType = compiler->getBaseType(DetermineRangeIntType(range.Lo, range.Hi));
  if (ValueType != nullptr) BaseType = ValueType->BaseType;
}

void TNoltType_SubRange::CopyInto(TNoltType_SubRange* clone, bool deepCopy) {
  InitClone(clone, deepCopy);
  clone->BaseType = BaseType;
  clone->CopyHints(*this);
}

TNoltType* TNoltType_SubRange::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_SubRange(Range, Compiler, ValueType, Name(), &pos);
  CopyInto(clone, deepCopy);
  return clone;
}

void TNoltType_SubRange::ClearCache() {
  TNoltType::ClearCache();
  // The array is the compiler's managed declaration; it is only forgotten.
  ValueArrayCache = nullptr;
}

std::string TNoltType_SubRange::ToStringSource(TNoltGlobalVar* toString) {
  auto* set = toString ? NoltCast<TNoltType_OverloadedMethod>(toString->VarType) : nullptr;
  if (set == nullptr || Compiler == nullptr || ValueType == nullptr) return "";
  const int32_t i = set->getMethodIndex({ValueType}, Compiler->getBaseType(ntAnsiString));
  return i >= 0 ? "begin Result := System.ToString[" + std::to_string(i) + "](Param0); end;" : "";
}

TNoltGlobalVar* TNoltType_SubRange::MakeValueArray(TNoltType* elementType, const std::vector<int64_t>& values) {
  auto* arrayType = static_cast<TNoltType_DynArray*>(Compiler->addManagedType(new TNoltType_DynArray(elementType, Compiler)));
  TNoltGlobalVar* array = Compiler->addManaged(arrayType->NewGlobalVar());
  arrayType->VarSetLength(array, static_cast<int64_t>(values.size()));
  auto* data = static_cast<uint8_t*>(LoadManaged(array->Ptr));
  const int64_t width = elementType->Size();
  for (size_t k = 0; k < values.size(); ++k)
    std::memcpy(data + k * width, &values[k], static_cast<size_t>(std::min<int64_t>(width, 8)));
  return ValueArrayCache = array;
}

TNoltGlobalVar* TNoltType_SubRange::ValueArray() {
  if (ValueArrayCache != nullptr || Compiler == nullptr || ValueType == nullptr) return ValueArrayCache;
  std::vector<int64_t> values;
  for (int64_t v = Range.Lo; v <= Range.Hi; ++v) values.push_back(v);
  return MakeValueArray(ValueType, values);
}

TNoltGlobalVar* TNoltType_Enum::ValueArray() {
  if (ValueArrayCache != nullptr || Compiler == nullptr) return ValueArrayCache;
  std::vector<int64_t> values;
  for (int32_t i = 0; i < MemberMap->Count(); ++i)
    if (!MemberMap->getItem(i).empty()) values.push_back(Range.Lo + i);
  return MakeValueArray(this, values);
}

std::string TNoltType_SubRange::TypeText() {
  if (TextCache.empty()) {
    if (ValueType == nullptr) {
      TextCache = std::to_string(Range.Lo) + ".." + std::to_string(Range.Hi);
    } else {
      // The bounds are written with the value type's width.
      int64_t lo = Range.Lo, hi = Range.Hi;
      TextCache = ValueType->ValueToString(&lo) + ".." + ValueType->ValueToString(&hi);
    }
  }
  return TextCache;
}

std::string TNoltType_SubRange::ValueToString(const void* value) {
  if (ValueType != nullptr) return ValueType->ValueToString(value);
  return std::to_string(ValueToInt(value));
}

TNoltGlobalVar* TNoltType_SubRange::LowConstant() {
  if (LowCache == nullptr && Compiler != nullptr && IsOrdinal()) LowCache = Compiler->addManaged(NewGlobalVarOf(Range.Lo));
  return LowCache;
}

TNoltGlobalVar* TNoltType_SubRange::HighConstant() {
  if (HighCache == nullptr && Compiler != nullptr && IsOrdinal())
    HighCache = Compiler->addManaged(NewGlobalVarOf(Range.Hi));
  return HighCache;
}

TNoltGlobalVar* TNoltType_SubRange::NewGlobalVarOf(int64_t value, const std::string& name, PDocPos) {
  if (value < Range.Lo || value > Range.Hi)
    NoltExceptionFmt("Out of type range (value:%d, low:%d, high:%d)", {value, Range.Lo, Range.Hi});
  TNoltGlobalVar* result = NewGlobalVar(nullptr, name);
  int64_t size = BaseTypeSizes[IntegerBaseType()];
  if (size > 0 && result->Ptr != nullptr) std::memcpy(result->Ptr, &value, static_cast<size_t>(size));
  return result;
}

TNoltGlobalVar* TNoltType_SubRange::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                           PDocPos docPos) {
  std::unique_ptr<TNoltGlobalVar> temp(ValueType->NewGlobalVarFromString(str));
  return NewGlobalVarOf(temp->ValueToInt(), name, docPos);
}

// --- Enumerations.

TNoltType_Enum::TNoltType_Enum(TNoltCompilerBase* compiler, TNoltStringList* memberMap, bool scoped,
                               const std::string& name, PDocPos docPos)
    : TNoltType_SubRange(TNoltRange{0, -1}, compiler, nullptr, name, docPos),
      MemberMap(memberMap ? memberMap : new TNoltStringList("", dpAccept, true)),
      Scoped(scoped),
      FreeMemberMap(memberMap == nullptr) {
  ValueType = nullptr;
  Range.Hi = MemberMap->Count() - 1;
  IndexMembers();
  Small = Range.Hi <= 31;
  BaseType = Small ? ntSmallEnum : ntLargeEnum;
}

TNoltType_Enum::~TNoltType_Enum() {
  if (FreeMemberMap) delete MemberMap;
}

int64_t TNoltType_Enum::addMember(int64_t value, const std::string& name) {
  if (value <= Range.Hi) NoltException("Expression is not a valid range");
  if (name.empty() || hasMemberName(name)) NoltExceptionFmt("Duplicate declaration \"%s\"", {name});
  if (MemberMap->Count() == 0) {
    Range.Lo = value;
  } else {
    for (int64_t gap = Range.Hi + 1; gap < value; ++gap) {
      MemberMap->Add("");
      ++GapCount;
    }
  }
  Range.Hi = value;
  FMemberIndex.emplace(NoltLowerCase(name), MemberMap->Add(name));
  Small = Range.Hi <= 31;
  if (!Small) BaseType = ntLargeEnum;
  ClearCache();
  return value;
}

std::string TNoltType_Enum::TypeText() {
  if (TextCache.empty()) {
    std::string text;
    for (int32_t i = 0; i < MemberMap->Count(); ++i) {
      if (MemberMap->getItem(i).empty()) continue;
      if (!text.empty()) text += ", ";
      text += MemberMap->getItem(i) + "=" + std::to_string(Range.Lo + i);
    }
    TextCache = "(" + text + ")";
  }
  return TextCache;
}

TNoltType* TNoltType_Enum::Clone(bool deepCopy) {
  TNoltStringList* map = MemberMap;
  if (deepCopy) {
    map = new TNoltStringList("", dpAccept, true);
    map->ImportFromArray(MemberMap->ExportToArray());
  }
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Enum(Compiler, map, Scoped, Name(), &pos);
  clone->FreeMemberMap = deepCopy;
  clone->Range = Range;
  clone->Small = Small;
  clone->GapCount = GapCount;
  CopyInto(clone, deepCopy);
  return clone;
}

bool TNoltType_Enum::SameType(TNoltType* other, bool ignoreClass) {
  if (other == this) return true;
  auto* e = NoltCast<TNoltType_Enum>(other);
  if (e == nullptr || e->Small != Small || e->Scoped != Scoped || e->MemberMap->Count() != MemberMap->Count())
    return false;
  for (int32_t i = 0; i < MemberMap->Count(); ++i)
    if (e->MemberMap->getItem(i) != MemberMap->getItem(i)) return false;
  return TNoltType::SameType(other, ignoreClass);
}

std::string TNoltType_Enum::ValueToString(const void* value) {
  try {
    const int64_t v = ValueToInt(value);
    if (BaseType >= ntBoolean && BaseType <= ntLongBool) {
      if (v == 0) return "False";
      return (v < 2 && v > -2) ? "True" : "True(" + std::to_string(v) + ")";
    }
    std::string member = v >= Range.Lo && v <= Range.Hi ? MemberMap->getItem(static_cast<int32_t>(v - Range.Lo)) : "";
    if (!member.empty()) return member;
    return Name().empty() ? "InvalidEnum" : Name() + "(" + std::to_string(v) + ")";
  } catch (...) {
    return "EnumException";
  }
}

std::string TNoltType_Enum::ToStringSource(TNoltGlobalVar*) {
  std::string list;
  for (int32_t i = 0; i < MemberMap->Count(); ++i) {
    if (i > 0) list += ", ";
    const std::string& member = MemberMap->getItem(i);
    list += "string('" + (Scoped && !member.empty() ? Name() + "." : std::string()) + member + "')";
  }
  return NoltFormat(
      "type TEnumToString = private function(constref Arr; Index, Lo, Hi: System.SizeInt): System.string;\n"
      "begin Result := TEnumToString(System._EnumToString)([%s], System.Ord(Param0), %d, %d); end;",
      {list, Range.Lo, Range.Hi});
}

TNoltGlobalVar* TNoltType_Enum::NewGlobalVarFromString(const std::u16string& str, const std::string& name,
                                                       PDocPos docPos) {
  std::string text = UTF16ToUTF8(str);
  if (!text.empty() && (text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))))
    return NewGlobalVarOf(NoltStrToInt64(text), name, docPos);
  return NewGlobalVarOf(Range.Lo + MemberIndex(text), name, docPos);
}

int32_t TNoltType_Enum::MemberIndex(const std::string& name) const {
  if (name.empty()) return -1;
  const auto found = FMemberIndex.find(NoltLowerCase(name));
  return found == FMemberIndex.end() ? -1 : found->second;
}

void TNoltType_Enum::IndexMembers() {
  for (int32_t i = 0; i < MemberMap->Count(); ++i)
    if (!MemberMap->getItem(i).empty()) FMemberIndex.emplace(NoltLowerCase(MemberMap->getItem(i)), i);
}

bool TNoltType_Enum::EvalsAsInteger(EOperator op, TNoltType* right) {
  if (right == nullptr) return false;
  if ((IsComparison(op) || op == op_Assign) && SameType(right, true)) return true;
  return (op == op_Plus || op == op_Minus) && right->BaseType >= ntUInt8 && right->BaseType <= ntInt64;
}

TNoltType* TNoltType_Enum::IntegerType(TNoltType* of) {
  return Compiler ? Compiler->getBaseType(of->IntegerBaseType()) : nullptr;
}

TNoltType* TNoltType_Enum::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (EvalsAsInteger(op, right)) {
    TNoltType* l = IntegerType(this);
    TNoltType* r = IntegerType(right);
    if (l != nullptr && r != nullptr) {
      TNoltType* result = l->ResultType(op, r, flags);
      return result != nullptr && !IsComparison(op) ? this : result;
    }
  }
  return TNoltType::ResultType(op, right, flags);
}

TNoltGlobalVar* TNoltType_Enum::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                          EEvalFlags flags) {
  if (left == nullptr || right == nullptr || !EvalsAsInteger(op, right->VarType))
    return TNoltType::EvalConst(op, left, right, flags);
  if (!IsOrdinal() || !right->HasType() || !right->VarType->IsOrdinal()) NoltException("Invalid evaluation");
  TNoltType* l = IntegerType(this);
  TNoltType* rightType = right->VarType;
  TNoltType* leftType = left->VarType;
  left->VarType = l;
  right->VarType = IntegerType(rightType);
  TNoltGlobalVar* result = nullptr;
  try {
    result = l->EvalConst(op, left, right, flags);
    if (!IsComparison(op) && result != nullptr && result != left) {
      if (result->VarType->IntegerBaseType() != IntegerBaseType()) {
        TNoltGlobalVar* narrowed = l->NewGlobalVar();
        narrowed->setWriteable(true);
        l->EvalConst(op_Assign, narrowed, result, 0);
        narrowed->CopyFlags(result);
        delete result;
        result = narrowed;
      }
      result->VarType = this;
    }
  } catch (...) {
    left->VarType = leftType;
    right->VarType = rightType;
    throw;
  }
  left->VarType = leftType;
  right->VarType = rightType;
  return result;
}

TResVar TNoltType_Enum::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                             int32_t& offset, PDocPos pos) {
  if (!right.HasType() || !EvalsAsInteger(op, right.VarType))
    return TNoltType::Eval(op, dest, left, right, flags, offset, pos);
  if (!IsOrdinal() || !right.VarType->IsOrdinal()) NoltException("Invalid evaluation");
  TNoltType* l = IntegerType(this);
  left.VarType = l;
  right.VarType = IntegerType(right.VarType);
  if (dest.HasType() && dest.VarType->SameType(this, true)) dest.VarType = l;
  TResVar result = l->Eval(op, dest, left, right, flags, offset, pos);
  if (!IsComparison(op) && op != op_Assign && result.HasType()) {
    if (result.VarType->IntegerBaseType() != IntegerBaseType()) {
      TResVar converted;
      converted.VarType = l;
      Compiler->getDestVar(dest, converted, op);
      TResVar none;
      l->Eval(op_Assign, none, converted, result, 0, offset, pos);
      result.Spill(1);
      result = converted;
    }
    result.VarType = this;
  } else if (op == op_Assign) {
    result.VarType = this;
  }
  return result;
}

// --- Booleans.

TNoltType_Boolean::TNoltType_Boolean(TNoltCompilerBase* compiler, const std::string& name, PDocPos docPos)
    : TNoltType_Enum(compiler, nullptr, false, name, docPos) {
  addMember("False");
  addMember("True");
  BaseType = ntBoolean;
}

TNoltType* TNoltType_Boolean::Clone(bool deepCopy) {
  TDocPos pos = getDocPos();
  auto* clone = new TNoltType_Boolean(Compiler, Name(), &pos);
  CopyInto(clone, deepCopy);
  return clone;
}

TNoltGlobalVar* TNoltType_Boolean::NewGlobalVarOf(int64_t value, const std::string& name, PDocPos docPos) {
  return TNoltType_Enum::NewGlobalVarOf(value != 0 ? Range.Hi : 0, name, docPos);
}

bool TNoltType_Boolean::EvalsAsInteger(EOperator op, TNoltType* right) {
  return right != nullptr && (op == op_Plus || op == op_Minus) && right->BaseType >= ntUInt8 &&
         right->BaseType <= ntInt64;
}

namespace {

TNoltType* BooleanCopy(TNoltCompilerBase* compiler, int64_t size) {
  TNoltType* boolean = compiler ? compiler->getBaseType(ntBoolean) : nullptr;
  if (boolean == nullptr) return nullptr;
  TNoltType* copy = boolean->Clone(false);
  copy->setSize(size);
  return copy;
}

}  // namespace

TNoltType_Bool::TNoltType_Bool(ENoltBaseType baseType, TNoltCompilerBase* compiler, const std::string& name,
                               PDocPos docPos)
    : TNoltType_SubRange(TNoltRange{0, -1}, compiler, BooleanCopy(compiler, BaseTypeSizes[baseType]), name, docPos) {
  const int64_t size = BaseTypeSizes[baseType];
  Range = TNoltRange{0, static_cast<int64_t>((uint64_t{1} << (8 * size)) - 1)};
  BaseType = baseType;
}

TNoltType_Bool::~TNoltType_Bool() { delete ValueType; }

TNoltGlobalVar* TNoltType_Bool::NewGlobalVarOf(int64_t value, const std::string& name, PDocPos docPos) {
  return TNoltType_SubRange::NewGlobalVarOf(value != 0 ? Range.Hi : 0, name, docPos);
}

TNoltType* TNoltType_Bool::ResultType(EOperator op, TNoltType* right, EEvalFlags flags) {
  if (TNoltType* result = TNoltType::ResultType(op, right, flags)) return result;
  if (ValueType == nullptr) return nullptr;
  TNoltType* r = right != nullptr && SameType(right, false) ? ValueType : right;
  TNoltType* result = ValueType->ResultType(op, r, flags);
  return result == ValueType ? this : result;
}

TNoltGlobalVar* TNoltType_Bool::EvalConst(EOperator op, TNoltGlobalVar* left, TNoltGlobalVar* right,
                                          EEvalFlags flags) {
  if (TNoltType::ResultType(op, right ? right->VarType : nullptr, flags) != nullptr || ValueType == nullptr ||
      left == nullptr)
    return TNoltType::EvalConst(op, left, right, flags);
  TNoltType* leftType = left->VarType;
  TNoltType* rightType = right ? right->VarType : nullptr;
  left->VarType = ValueType;
  if (right != nullptr && right->HasType() && SameType(right->VarType, true)) right->VarType = ValueType;
  TNoltGlobalVar* result = nullptr;
  try {
    result = ValueType->EvalConst(op, left, right, flags);
  } catch (...) {
    left->VarType = leftType;
    if (right) right->VarType = rightType;
    throw;
  }
  left->VarType = leftType;
  if (right) right->VarType = rightType;
  if (result != nullptr && result->VarType == ValueType) result->VarType = this;
  return result;
}

TResVar TNoltType_Bool::Eval(EOperator op, TResVar& dest, TResVar left, TResVar right, EEvalFlags flags,
                             int32_t& offset, PDocPos pos) {
  if (TNoltType::ResultType(op, right.VarType, flags) != nullptr || ValueType == nullptr)
    return TNoltType::Eval(op, dest, left, right, flags, offset, pos);
  left.VarType = ValueType;
  if (right.HasType() && SameType(right.VarType, true)) right.VarType = ValueType;
  TResVar result = ValueType->Eval(op, dest, left, right, flags, offset, pos);
  if (result.VarType == ValueType) result.VarType = this;
  return result;
}
