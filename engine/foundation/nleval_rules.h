// The result type of every operator on every pair of base types, as one
// constexpr rule set. The result-type table is filled from it at start-up and
// the operator routine templates read it at compile time to know the width
// and kind they write, so table and routines cannot disagree.
#pragma once

#include "engine/foundation/nlbase.h"

namespace nlrules {

constexpr bool IsInteger(ENoltBaseType T) { return T >= ntUInt8 && T <= ntInt64; }
constexpr bool IsUnsigned(ENoltBaseType T) {
  return T == ntUInt8 || T == ntUInt16 || T == ntUInt32 || T == ntUInt64;
}
constexpr bool IsSigned(ENoltBaseType T) { return IsInteger(T) && !IsUnsigned(T); }
constexpr bool IsReal(ENoltBaseType T) { return T == ntCurrency || T == ntSingle || T == ntDouble; }
constexpr bool IsNumber(ENoltBaseType T) { return IsInteger(T) || IsReal(T); }
constexpr bool IsNumberOrVariant(ENoltBaseType T) { return IsNumber(T) || T == ntVariant; }
constexpr bool IsIntegerOrVariant(ENoltBaseType T) { return IsInteger(T) || T == ntVariant; }
constexpr bool IsBoolean(ENoltBaseType T) { return T >= ntBoolean && T <= ntLongBool; }
constexpr bool IsChar(ENoltBaseType T) { return T == ntAnsiChar || T == ntWideChar; }
constexpr bool IsString(ENoltBaseType T) { return T >= ntShortString && T <= ntUnicodeString; }
constexpr bool IsText(ENoltBaseType T) { return IsChar(T) || IsString(T); }
constexpr bool IsWideText(ENoltBaseType T) {
  return T == ntWideChar || T == ntWideString || T == ntUnicodeString;
}
constexpr bool IsMethodRef(ENoltBaseType T) {
  return T == ntDynArray || T == ntScriptMethod || T == ntImportedMethod;
}

// Width in bytes of an integer base type.
constexpr int IntWidth(ENoltBaseType T) {
  switch (T) {
    case ntUInt8: case ntInt8: return 1;
    case ntUInt16: case ntInt16: return 2;
    case ntUInt32: case ntInt32: return 4;
    case ntUInt64: case ntInt64: return 8;
    default: return 0;
  }
}

constexpr ENoltBaseType IntOfWidth(int Width, bool Signed) {
  switch (Width) {
    case 1: return Signed ? ntInt8 : ntUInt8;
    case 2: return Signed ? ntInt16 : ntUInt16;
    case 4: return Signed ? ntInt32 : ntUInt32;
    default: return Signed ? ntInt64 : ntUInt64;
  }
}

constexpr ENoltBaseType Wider(ENoltBaseType A, ENoltBaseType B) {
  return IntWidth(A) >= IntWidth(B) ? A : B;
}

constexpr bool IsComparison(EOperator Op) { return Op >= op_cmp_Equal && Op <= op_cmp_NotEqual; }

// Integer results of + and * (Plus) and of − (Minus).
constexpr ENoltBaseType IntAddMul(ENoltBaseType L, ENoltBaseType R) {
  if (L == ntInt64 || R == ntInt64) return ntInt64;
  if ((IsUnsigned(L) && IsUnsigned(R)) || L == ntUInt64 || R == ntUInt64) return ntUInt64;
  return ntInt64;
}
constexpr ENoltBaseType IntMinus(ENoltBaseType L, ENoltBaseType R) {
  if ((L == ntUInt64 && R != ntInt64) || (R == ntUInt64 && L != ntInt64)) return ntUInt64;
  return ntInt64;
}
constexpr ENoltBaseType IntDivMod(ENoltBaseType L, ENoltBaseType R) {
  return IsUnsigned(L) && IsUnsigned(R) && (L == ntUInt64 || R == ntUInt64) ? ntUInt64 : ntInt64;
}
constexpr ENoltBaseType IntShift(ENoltBaseType L) {
  if (L == ntUInt64 || L == ntInt64) return L;
  return IsUnsigned(L) ? ntUInt32 : ntInt32;
}
constexpr ENoltBaseType IntOrXor(ENoltBaseType L, ENoltBaseType R) {
  if (IsUnsigned(L) == IsUnsigned(R)) return Wider(L, R);
  return IntMinus(L, R);
}
constexpr ENoltBaseType IntAnd(ENoltBaseType L, ENoltBaseType R) {
  if (IsUnsigned(L) == IsUnsigned(R)) return Wider(L, R);
  const ENoltBaseType U = IsUnsigned(L) ? L : R;
  const ENoltBaseType S = IsUnsigned(L) ? R : L;
  if (IntWidth(U) >= 4) return IntWidth(U) >= IntWidth(S) ? U : S;
  const int W = 2 * IntWidth(U) > IntWidth(S) ? 2 * IntWidth(U) : IntWidth(S);
  return IntOfWidth(W, true);
}
// Integer ** integer: a signed exponent always gives Double; an unsigned one
// keeps the base's signedness at 32 bits, widens a signed base with a UInt32
// exponent to Int64, and a UInt64 exponent gives UInt64 unless the base is Int64.
constexpr ENoltBaseType IntPower(ENoltBaseType L, ENoltBaseType R) {
  if (IsSigned(R)) return ntDouble;
  if (L == ntInt64) return ntInt64;
  if (R == ntUInt64 || L == ntUInt64) return ntUInt64;
  if (IsUnsigned(L)) return ntUInt32;
  return R == ntUInt32 ? ntInt64 : ntInt32;
}

constexpr ENoltBaseType NumericArith(EOperator Op, ENoltBaseType L, ENoltBaseType R) {
  if (L == ntVariant || R == ntVariant) return ntVariant;
  if (L == ntCurrency || R == ntCurrency) return ntCurrency;
  if (L == ntDouble || R == ntDouble) return ntDouble;
  if (L == ntSingle || R == ntSingle) return ntSingle;
  switch (Op) {
    case op_Divide: return ntDouble;
    case op_Minus: return IntMinus(L, R);
    case op_Power: return IntPower(L, R);
    default: return IntAddMul(L, R);
  }
}

constexpr ENoltBaseType IntegerLogic(EOperator Op, ENoltBaseType L, ENoltBaseType R) {
  if (L == ntVariant || R == ntVariant) return ntVariant;
  switch (Op) {
    case op_AND: return IntAnd(L, R);
    case op_OR: case op_XOR: return IntOrXor(L, R);
    case op_DIV: case op_MOD: return IntDivMod(L, R);
    default: return IntShift(L);
  }
}

// Concatenation: a wide left operand decides alone; otherwise any wide right
// operand gives its wide kind (WideString stays WideString), any AnsiString or
// character gives AnsiString, and two ShortStrings stay ShortString.
constexpr ENoltBaseType Concat(ENoltBaseType L, ENoltBaseType R) {
  if (L == ntWideString || L == ntUnicodeString) return L;
  if (R == ntWideString) return ntWideString;
  if (IsWideText(L) || IsWideText(R)) return ntUnicodeString;
  if (L == ntShortString && R == ntShortString) return ntShortString;
  return ntAnsiString;
}

constexpr bool ComparisonSupported(EOperator Op, ENoltBaseType L, ENoltBaseType R) {
  if (IsNumberOrVariant(L) && IsNumberOrVariant(R)) return true;
  if (IsBoolean(L) && IsBoolean(R)) return true;
  if (IsText(L) && (IsText(R) || R == ntVariant)) return true;
  if (L == ntPointer && R == ntPointer) return true;
  const bool EqualityOnly = Op == op_cmp_Equal || Op == op_cmp_NotEqual;
  const bool Inclusion = EqualityOnly || Op == op_cmp_LessThanOrEqual || Op == op_cmp_GreaterThanOrEqual;
  if (Inclusion && L == R && (L == ntSmallSet || L == ntLargeSet)) return true;
  if (EqualityOnly) {
    if (L == ntPointer && IsMethodRef(R)) return true;
    if (IsMethodRef(L) && (R == ntPointer || R == L)) return true;
  }
  return false;
}

constexpr bool AssignSupported(ENoltBaseType L, ENoltBaseType R) {
  if (IsInteger(L)) return IsIntegerOrVariant(R);
  if (IsReal(L)) return IsNumberOrVariant(R);
  if (IsBoolean(L)) return IsBoolean(R) || R == ntVariant;
  if (IsChar(L)) return IsChar(R) || R == ntVariant;
  if (IsString(L)) return IsText(R) || R == ntVariant;
  switch (L) {
    case ntVariant: return IsNumberOrVariant(R) || IsBoolean(R) || IsText(R) || R == ntPointer;
    case ntSmallSet: case ntLargeSet: return R == L;
    case ntPointer: return R == ntVariant || R == ntPointer || R == ntScriptMethod || R == ntImportedMethod;
    case ntScriptMethod: case ntImportedMethod: return R == ntPointer || R == L;
    default: return false;
  }
}

// Elements a set takes in + and in: integers and characters for both kinds;
// Boolean and SmallEnum for small sets, LargeEnum for large sets.
constexpr bool IsSetElement(ENoltBaseType Set, ENoltBaseType E) {
  if (IsInteger(E) || IsChar(E)) return true;
  return Set == ntSmallSet ? (E == ntBoolean || E == ntSmallEnum) : E == ntLargeEnum;
}
constexpr bool IsSet(ENoltBaseType T) { return T == ntSmallSet || T == ntLargeSet; }

// The result type of (Op, L, R); ntUnknown when the engine does not support
// the combination. op_Addr is answered by the lookup, not by this rule.
constexpr ENoltBaseType ResultType(EOperator Op, ENoltBaseType L, ENoltBaseType R) {
  if (IsComparison(Op)) return ComparisonSupported(Op, L, R) ? ntLongBool : ntUnknown;
  switch (Op) {
    case op_Assign:
      return AssignSupported(L, R) ? L : ntUnknown;
    case op_Plus:
      if (IsNumberOrVariant(L) && IsNumberOrVariant(R)) return NumericArith(Op, L, R);
      if (IsText(L) && IsText(R)) return Concat(L, R);
      if (IsText(L) && R == ntVariant) return ntVariant;
      if (IsSet(L) && (R == L || IsSetElement(L, R))) return L;
      if (L == ntPointer && IsInteger(R)) return ntPointer;
      return ntUnknown;
    case op_Minus:
      if (IsNumberOrVariant(L) && IsNumberOrVariant(R)) return NumericArith(Op, L, R);
      if (IsSet(L) && R == L) return L;
      if (L == ntPointer && IsInteger(R)) return ntPointer;
      return ntUnknown;
    case op_Multiply:
      if (IsNumberOrVariant(L) && IsNumberOrVariant(R)) return NumericArith(Op, L, R);
      return IsSet(L) && R == L ? L : ntUnknown;
    case op_Divide: case op_Power:
      return IsNumberOrVariant(L) && IsNumberOrVariant(R) ? NumericArith(Op, L, R) : ntUnknown;
    case op_AND: case op_OR: case op_XOR:
      if (IsBoolean(L) && IsBoolean(R)) return ntLongBool;
      [[fallthrough]];
    case op_DIV: case op_MOD: case op_SHL: case op_SHR:
      return IsIntegerOrVariant(L) && IsIntegerOrVariant(R) ? IntegerLogic(Op, L, R) : ntUnknown;
    case op_IN:
      // A character tested against a small set (c in ['a'..'z']) is supported.
      return IsSet(R) && IsSetElement(R, L) ? ntLongBool : ntUnknown;
    case op_NOT:
      return R == ntUnknown && (IsInteger(L) || IsBoolean(L) || L == ntVariant) ? L : ntUnknown;
    case op_UnaryMinus:
      if (R != ntUnknown) return ntUnknown;
      if (IsReal(L) || L == ntVariant || L == ntUInt64 || L == ntInt64) return L;
      if (L == ntUInt32) return ntInt64;
      return IsInteger(L) ? ntInt32 : ntUnknown;
    default:
      return ntUnknown;
  }
}

}  // namespace nlrules
