// The Variant support: conversions between the kinds a Variant holds, the
// binary and unary operations and the comparisons the operator routines use.
// Rules: Null absorbs arithmetic and equals only Null; Empty counts as 0 or
// as the empty text; two texts concatenate and compare by code units; a text
// meeting a number is read as a number ("." decimal separator).
#include "engine/foundation/nlvariant.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nleval_runtime.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"
#include "engine/foundation/nlvariant_array.h"

namespace {

// Declared noreturn, these helpers let a value-returning function such as NumberOf end in a
// raising default branch without a return statement.
[[noreturn]] void RaiseCast() { NoltException("Invalid variant type cast"); }
[[noreturn]] void RaiseOperation() { NoltException("Invalid variant operation"); }

// The code is compared with its flag bits still in place, so an array or a by-reference Variant
// matches none of the plain type codes. NumberOf and VariantToUTF8 therefore send such values to
// their default branch, which raises.
uint16_t Code(const TNoltVariant& V) { return V.VType; }
bool IsAnsi(const TNoltVariant& V) { return V.VType == VarString; }
bool IsWide(const TNoltVariant& V) { return V.VType == VarUString || V.VType == VarOleStr; }
bool IsText(const TNoltVariant& V) { return IsAnsi(V) || IsWide(V); }

// VarEmpty is included because it reads as the integer 0. VarError counts as a plain 32-bit
// integer.
bool IsIntegral(uint16_t C) {
  switch (C) {
    case VarEmpty: case VarSmallInt: case VarInteger: case VarBoolean: case VarShortInt: case VarByte:
    case VarWord: case VarLongWord: case VarInt64: case VarUInt64: case VarError:
      return true;
    default:
      return false;
  }
}

// A number read from a Variant: an exact integer (128 bits hold every
// Int64 and UInt64), or an extended value, or a Currency raw value.
struct TVarNumber {
  // Kind tells which one of Int, Float and Raw holds the value; the other two keep their zero
  // defaults. A default-constructed number is the integer 0, which is how NumberOf returns Empty.
  enum EKind { Integer, Floating, Currency } Kind = Integer;
  __int128 Int = 0;
  long double Float = 0;
  int64_t Raw = 0;
  long double AsExtended() const {
    switch (Kind) {
      case Integer: return static_cast<long double>(Int);
      case Floating: return Float;
      // Raw counts ten-thousandths, so 12345 becomes 1.2345.
      default: return static_cast<long double>(Raw) / 10000.0L;
    }
  }
};

// Text of either width comes back as UTF-8, so one parser serves both. Only spaces, tabs and line
// ends are trimmed, and text made of nothing else becomes the empty string.
std::string TrimmedText(const TNoltVariant& V) {
  std::string S = IsAnsi(V) ? std::string(AnsiView(V.VString)) : UTF16ToUTF8(UnicodeView(V.VUString));
  const size_t B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos) return std::string();
  const size_t E = S.find_last_not_of(" \t\r\n");
  return S.substr(B, E - B + 1);
}

// Tries the exact forms first: Int64, then UInt64, then the words true and false, and only then a
// float, so large integers lose no digits. Each parse must consume the whole text, so "12abc" is
// rejected rather than read as 12. Blank text matches no form and raises, unlike an Empty Variant,
// which counts as 0.
TVarNumber NumberOfText(const TNoltVariant& V) {
  const std::string S = TrimmedText(V);
  TVarNumber N;
  const char* First = S.data();
  const char* Last = S.data() + S.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (!S.empty() && S[0] == '+') ++First;
  int64_t I;
  auto R = std::from_chars(First, Last, I);
  if (R.ec == std::errc() && R.ptr == Last && First != Last) {
    N.Int = I;
    return N;
  }
  // Reached by values above the Int64 range, such as 9223372036854775808, which still fit in 64
  // unsigned bits.
  uint64_t U;
  R = std::from_chars(First, Last, U);
  if (R.ec == std::errc() && R.ptr == Last && First != Last) {
    N.Int = U;
    return N;
  }
  // The length test skips the lowercase copy for text that cannot be "true" or "false". True reads
  // as -1, the same number a Boolean Variant gives.
  if (S.size() == 4 || S.size() == 5) {
    std::string Lower;
    for (char C : S) Lower.push_back(static_cast<char>(C >= 'A' && C <= 'Z' ? C + 32 : C));
    if (Lower == "true") { N.Int = -1; return N; }
    if (Lower == "false") { N.Int = 0; return N; }
  }
  long double F;
  // std::from_chars ignores the locale, so the decimal separator stays a dot on every system.
  // Trailing characters or an out-of-range value raise the cast error.
  auto FR = std::from_chars(First, Last, F);
  if (FR.ec != std::errc() || FR.ptr != Last || First == Last) RaiseCast();
  N.Kind = TVarNumber::Floating;
  N.Float = F;
  return N;
}

// Common entry for arithmetic, comparison and numeric conversion. Null has no case here, so
// callers that give Null a meaning must test for it first, as VariantCompare and the two operator
// routines do.
TVarNumber NumberOf(const TNoltVariant& V) {
  TVarNumber N;
  switch (Code(V)) {
    case VarEmpty: return N;
    case VarSmallInt: N.Int = V.VSmallInt; return N;
    case VarInteger: N.Int = V.VInteger; return N;
    // Any nonzero stored value is normalised to -1, so two true Booleans always compare equal.
    case VarBoolean: N.Int = V.VBoolean ? -1 : 0; return N;
    case VarShortInt: N.Int = V.VShortInt; return N;
    case VarByte: N.Int = V.VByte; return N;
    case VarWord: N.Int = V.VWord; return N;
    case VarLongWord: N.Int = V.VLongWord; return N;
    case VarInt64: N.Int = V.VInt64; return N;
    case VarUInt64: N.Int = V.VUInt64; return N;
    case VarError: N.Int = V.VError; return N;
    case VarSingle: N.Kind = TVarNumber::Floating; N.Float = V.VSingle; return N;
    case VarDouble: case VarDate: N.Kind = TVarNumber::Floating; N.Float = V.VDouble; return N;
    case VarCurrency: N.Kind = TVarNumber::Currency; N.Raw = V.VCurrency; return N;
    case VarString: case VarUString: case VarOleStr: return NumberOfText(V);
    default: RaiseCast();
  }
}

// An integer of a Variant: floats and Currency round to nearest, ties to even.
__int128 IntegerOf(const TNoltVariant& V) {
  const TVarNumber N = NumberOf(V);
  if (N.Kind == TVarNumber::Integer) return N.Int;
  const long double R = std::nearbyint(N.AsExtended());
  // The accepted range joins Int64 and UInt64. The test is written as a negated "in range" so that
  // NaN, for which every ordered comparison is false, also raises instead of reaching the cast.
  if (!(R >= -TwoPow63 && R < TwoPow64)) RaiseCast();
  return static_cast<__int128>(R);
}

// Picks the first of Integer, Int64 and UInt64 that holds the value: 2147483647 stays Integer,
// 2147483648 becomes Int64 and 9223372036854775808 becomes UInt64.
void MakeInteger(TNoltVariant& V, __int128 I) {
  if (I >= INT32_MIN && I <= INT32_MAX) VariantMakeInt(V, VarInteger, static_cast<int64_t>(I));
  else if (I >= INT64_MIN && I <= INT64_MAX) VariantMakeInt(V, VarInt64, static_cast<int64_t>(I));
  else VariantMakeUInt64(V, static_cast<uint64_t>(I));
}

std::u16string WideOf(const TNoltVariant& V) {
  if (IsWide(V)) return std::u16string(UnicodeView(V.VUString));
  return UTF8ToUTF16(VariantToUTF8(V));
}

// Wraps a 128-bit result to Int64, or to UInt64 when either operand was one.
void MakeWrapped(TNoltVariant& V, __int128 I, bool Unsigned) {
  // Only the low 64 bits survive. UInt64 18446744073709551615 + 1 gives UInt64 0, while the Int64
  // minimum minus 1 gives 9223372036854775807. The signed path ends in MakeInteger, so a small
  // wrapped value is stored as Integer.
  if (Unsigned) VariantMakeUInt64(V, static_cast<uint64_t>(I));
  else MakeInteger(V, static_cast<int64_t>(static_cast<uint64_t>(I)));
}

}  // namespace

void VariantClear(TNoltVariant& V) {
  // The array flag is tested first because the text checks compare the whole type word and would
  // not recognise an array of strings. A by-reference value without the array flag matches no
  // branch, so it is zeroed and its target is left alone.
  if (V.VType & VarArray) return VarArrayRelease(V);
  if (IsAnsi(V)) NoltStringRelease(V.VString);
  else if (IsWide(V)) NoltStringRelease(V.VUString);
  V = TNoltVariant{};
}

void VariantCopy(TNoltVariant& Dest, const TNoltVariant& Src) {
  if (&Dest == &Src) return;
  // The old payload is set aside and released last, because Src may live inside it, for instance
  // as an element of the array that Dest holds.
  TNoltVariant Old = Dest;
  if (Src.VType & VarArray) VarArrayCopyInto(Dest, Src, false);
  else {
    // VString and VUString share the same storage in the union, so this one call adds the
    // reference for both string widths.
    if (IsText(Src)) NoltAddRef(Src.VString);
    Dest = Src;
  }
  VariantClear(Old);
}

void VariantMakeInt(TNoltVariant& V, uint16_t VarType, int64_t Value) {
  // Zeroing first clears the reserved fields and the payload bytes that a narrow type does not
  // write.
  V = TNoltVariant{};
  V.VType = VarType;
  switch (VarType) {
    case VarShortInt: V.VShortInt = static_cast<int8_t>(Value); break;
    case VarByte: V.VByte = static_cast<uint8_t>(Value); break;
    case VarSmallInt: V.VSmallInt = static_cast<int16_t>(Value); break;
    case VarWord: V.VWord = static_cast<uint16_t>(Value); break;
    case VarInteger: V.VInteger = static_cast<int32_t>(Value); break;
    case VarLongWord: V.VLongWord = static_cast<uint32_t>(Value); break;
    default: V.VInt64 = Value; break;
  }
}
void VariantMakeUInt64(TNoltVariant& V, uint64_t Value) {
  V = TNoltVariant{};
  V.VType = VarUInt64;
  V.VUInt64 = Value;
}
void VariantMakeExtended(TNoltVariant& V, long double Value) {
  V = TNoltVariant{};
  V.VType = VarDouble;
  V.VDouble = static_cast<double>(Value);
}
void VariantMakeCurrency(TNoltVariant& V, int64_t Raw) {
  V = TNoltVariant{};
  V.VType = VarCurrency;
  V.VCurrency = Raw;
}
void VariantMakeBool(TNoltVariant& V, bool Value) {
  V = TNoltVariant{};
  V.VType = VarBoolean;
  V.VBoolean = Value ? -1 : 0;
}
void VariantMakeShortString(TNoltVariant& V, const uint8_t* S) {
  V = TNoltVariant{};
  V.VType = VarString;
  // The new string's only reference passes straight to V, so no reference is added, unlike in the
  // two makers below, where the caller keeps its own.
  V.VString = NewAnsi(ShortView(S));
}
void VariantMakeAnsi(TNoltVariant& V, void* AnsiStr) {
  V = TNoltVariant{};
  V.VType = VarString;
  NoltAddRef(AnsiStr);
  V.VString = AnsiStr;
}
void VariantMakeUnicode(TNoltVariant& V, void* UnicodeStr) {
  V = TNoltVariant{};
  V.VType = VarUString;
  NoltAddRef(UnicodeStr);
  V.VUString = UnicodeStr;
}

bool VariantToBool(const TNoltVariant& V) {
  const TVarNumber N = NumberOf(V);
  // Integers are tested exactly, other kinds through their extended value. Text goes through
  // number parsing, so "0.0" is false and "True" is true, while a word such as "yes" raises.
  return N.Kind == TVarNumber::Integer ? N.Int != 0 : N.AsExtended() != 0;
}
int32_t VariantToInt32(const TNoltVariant& V) { return static_cast<int32_t>(IntegerOf(V)); }
int64_t VariantToInt64(const TNoltVariant& V) { return static_cast<int64_t>(IntegerOf(V)); }
uint64_t VariantToUInt64(const TNoltVariant& V) { return static_cast<uint64_t>(IntegerOf(V)); }
long double VariantToExtended(const TNoltVariant& V) { return NumberOf(V).AsExtended(); }
int64_t VariantToCurrency(const TNoltVariant& V) {
  const TVarNumber N = NumberOf(V);
  // A Currency is returned raw, with no trip through floating point. Other kinds are scaled first,
  // so 1.5 is passed on as 15000.
  if (N.Kind == TVarNumber::Currency) return N.Raw;
  return ExtendedToCurrencyRaw(N.AsExtended() * 10000.0L);
}

std::string VariantToUTF8(const TNoltVariant& V) {
  switch (Code(V)) {
    case VarEmpty: return std::string();
    case VarString: return std::string(AnsiView(V.VString));
    case VarUString: case VarOleStr: return UTF16ToUTF8(UnicodeView(V.VUString));
    case VarBoolean: return V.VBoolean ? "True" : "False";
    case VarSingle: return SingleToText(V.VSingle);
    case VarDouble: case VarDate: return FloatToText(V.VDouble, 15);
    case VarCurrency: return FloatToText(static_cast<long double>(V.VCurrency) / 10000.0L);
    // UInt64 needs its own case because the default branch converts to int64_t, which would print
    // values above the Int64 maximum as negative.
    case VarUInt64: return std::to_string(V.VUInt64);
    default:
      if (!IsIntegral(Code(V))) RaiseCast();
      return std::to_string(static_cast<int64_t>(NumberOf(V).Int));
  }
}

void* VariantToAnsi(const TNoltVariant& V) {
  if (IsAnsi(V)) {
    // The existing string is shared, not copied. The added reference means the caller owns one
    // reference on either path and must release it.
    NoltAddRef(V.VString);
    return V.VString;
  }
  return NewAnsi(VariantToUTF8(V));
}
void* VariantToUnicode(const TNoltVariant& V) {
  if (IsWide(V)) {
    NoltAddRef(V.VUString);
    return V.VUString;
  }
  return NewUnicode(UTF8ToUTF16(VariantToUTF8(V)));
}
void VariantToShortString(const TNoltVariant& V, uint8_t* Dest) {
  if (IsAnsi(V)) StoreShort(Dest, AnsiView(V.VString));
  else StoreShort(Dest, VariantToUTF8(V));
}

bool VariantCompare(const TNoltVariant& Left, const TNoltVariant& Right, EOperator Op) {
  int Order;
  // Two Nulls are equal, and a Null differs from anything else. Every ordering operator yields
  // false, even "less than or equal" between two Nulls.
  if (Code(Left) == VarNull || Code(Right) == VarNull) {
    const bool BothNull = Code(Left) == Code(Right);
    if (Op == op_cmp_Equal) return BothNull;
    if (Op == op_cmp_NotEqual) return !BothNull;
    return false;
  }
  // Text order applies only when neither side is a number: "10" sorts before "9" as text, but "10"
  // against the integer 9 compares as 10 > 9. Two Empty values also come here and are equal.
  if ((IsText(Left) || Code(Left) == VarEmpty) && (IsText(Right) || Code(Right) == VarEmpty)) {
    if (IsWide(Left) || IsWide(Right)) Order = CompareUnits(WideOf(Left), WideOf(Right));
    else Order = CompareUnits(VariantToUTF8(Left), VariantToUTF8(Right));
  } else {
    const TVarNumber A = NumberOf(Left), B = NumberOf(Right);
    if (A.Kind == TVarNumber::Integer && B.Kind == TVarNumber::Integer) {
      // Comparing in 128 bits keeps signed and unsigned apart: Int64 -1 is less than UInt64
      // 18446744073709551615.
      Order = A.Int < B.Int ? -1 : (A.Int > B.Int ? 1 : 0);
    } else {
      const long double X = A.AsExtended(), Y = B.AsExtended();
      // NaN is unordered, so it must leave before Order is computed; otherwise both tests would
      // fail and it would count as equal.
      if (std::isnan(X) || std::isnan(Y)) return Op == op_cmp_NotEqual;
      Order = X < Y ? -1 : (X > Y ? 1 : 0);
    }
  }
  switch (Op) {
    case op_cmp_Equal: return Order == 0;
    case op_cmp_NotEqual: return Order != 0;
    case op_cmp_LessThan: return Order < 0;
    case op_cmp_LessThanOrEqual: return Order <= 0;
    case op_cmp_GreaterThan: return Order > 0;
    default: return Order >= 0;
  }
}

void VariantBinaryOp(TNoltVariant& Left, const TNoltVariant& Right, EOperator Op) {
  // The result is built apart from the operands, so Left keeps its value if a conversion raises,
  // and Right may be the same Variant as Left.
  TVariantTemp Result;
  if (Code(Left) == VarNull || Code(Right) == VarNull) {
    Result.V.VType = VarNull;
  } else if (Op == op_Plus && IsText(Left) && (IsText(Right) || Code(Right) == VarEmpty)) {
    if (IsWide(Left) || IsWide(Right)) {
      TManagedString S(NewUnicode(WideOf(Left) + WideOf(Right)));
      VariantMakeUnicode(Result.V, S.Get());
    } else {
      TManagedString S(NewAnsi(VariantToUTF8(Left) + VariantToUTF8(Right)));
      VariantMakeAnsi(Result.V, S.Get());
    }
  } else if ((Op == op_AND || Op == op_OR || Op == op_XOR) && Code(Left) == VarBoolean && Code(Right) == VarBoolean) {
    const bool A = Left.VBoolean != 0, B = Right.VBoolean != 0;
    VariantMakeBool(Result.V, Op == op_AND ? (A && B) : Op == op_OR ? (A || B) : (A != B));
  } else {
    // Both operands are read before the operator is examined, so an unreadable operand raises the
    // cast error even when the operator is unsupported. Text and a number meet here too: "2" + 3
    // gives 5.
    const TVarNumber A = NumberOf(Left), B = NumberOf(Right);
    const bool Unsigned = Code(Left) == VarUInt64 || Code(Right) == VarUInt64;
    const bool Integers = A.Kind == TVarNumber::Integer && B.Kind == TVarNumber::Integer;
    switch (Op) {
      case op_Plus: case op_Minus: case op_Multiply:
        if (Integers) {
          const __int128 R = Op == op_Plus ? A.Int + B.Int : Op == op_Minus ? A.Int - B.Int : A.Int * B.Int;
          // A result that fits Int64 or UInt64 keeps its exact value, so the Int64 maximum plus 1
          // becomes UInt64 9223372036854775808. Only results outside that range wrap.
          if (R >= INT64_MIN && R <= static_cast<__int128>(UINT64_MAX)) MakeInteger(Result.V, R);
          else MakeWrapped(Result.V, R, Unsigned);
        } else if (A.Kind != TVarNumber::Floating && B.Kind != TVarNumber::Floating) {
          // Reached when at least one side is Currency and neither is floating. Both are scaled to
          // ten-thousandths, so a product carries the scale twice and is divided once: 1.5 * 2 is
          // 15000 * 20000 / 10000 = 30000, or 3.0.
          const long double X = A.AsExtended() * 10000.0L, Y = B.AsExtended() * 10000.0L;
          const long double R = Op == op_Plus ? X + Y : Op == op_Minus ? X - Y : X * Y / 10000.0L;
          VariantMakeCurrency(Result.V, ExtendedToCurrencyRaw(R));
        } else {
          const long double X = A.AsExtended(), Y = B.AsExtended();
          VariantMakeExtended(Result.V, Op == op_Plus ? X + Y : Op == op_Minus ? X - Y : X * Y);
        }
        break;
      case op_Divide:
        VariantMakeExtended(Result.V, A.AsExtended() / B.AsExtended());
        break;
      case op_DIV: case op_MOD: case op_AND: case op_OR: case op_XOR: case op_SHL: case op_SHR: {
        // The operands are converted again, this time rounded to integers, so 7.6 DIV 2 is 8 DIV
        // 2, which gives 4.
        const __int128 X = IntegerOf(Left), Y = IntegerOf(Right);
        const uint64_t UX = static_cast<uint64_t>(X), UY = static_cast<uint64_t>(Y);
        __int128 R;
        if (Op == op_DIV || Op == op_MOD) {
          if (Y == 0) NoltException("Division by zero");
          // C++ division truncates toward zero and the remainder takes the dividend's sign: -7 DIV
          // 2 is -3 and -7 MOD 2 is -1.
          R = Op == op_DIV ? X / Y : X % Y;
        } else if (Op == op_AND) R = UX & UY;
        else if (Op == op_OR) R = UX | UY;
        else if (Op == op_XOR) R = UX ^ UY;
        else if (Op == op_SHL) R = UX << (UY & 63);
        else R = UX >> (UY & 63);
        if (Op == op_DIV || Op == op_MOD) MakeInteger(Result.V, R);
        else MakeWrapped(Result.V, R, Unsigned || static_cast<uint64_t>(R) > INT64_MAX);
        break;
      }
      default:
        RaiseOperation();
    }
  }
  // After the swap Result holds Left's old payload, and its destructor releases it.
  std::swap(Left, Result.V);
}

void VariantUnaryOp(TNoltVariant& V, EOperator Op) {
  if (Code(V) == VarNull) return;
  TVariantTemp Result;
  if (Op == op_NOT) {
    // NOT is logical for a Boolean and bitwise for everything else. A float is rounded first, so
    // NOT 2.5 is NOT 2, which gives -3.
    if (Code(V) == VarBoolean) VariantMakeBool(Result.V, V.VBoolean == 0);
    else if (Code(V) == VarUInt64) VariantMakeUInt64(Result.V, ~V.VUInt64);
    else MakeInteger(Result.V, ~static_cast<int64_t>(IntegerOf(V)));
  } else if (Op == op_UnaryMinus) {
    const TVarNumber N = NumberOf(V);
    // The sign change turns Boolean True into Integer 1, because True reads as -1. Currency is
    // negated in unsigned arithmetic to avoid signed overflow, so the lowest raw value maps to
    // itself.
    if (N.Kind == TVarNumber::Integer) MakeInteger(Result.V, -N.Int);
    else if (N.Kind == TVarNumber::Currency) VariantMakeCurrency(Result.V, static_cast<int64_t>(0 - static_cast<uint64_t>(N.Raw)));
    else VariantMakeExtended(Result.V, -N.Float);
  } else {
    RaiseOperation();
  }
  std::swap(V, Result.V);
}

std::string VariantTypeName(uint16_t VarType) {
  static const char* const Names[] = {"Empty",  "Null",    "Smallint", "Integer", "Single",   "Double",
                                      "Currency", "Date",  "OleStr",   "Dispatch", "Error",   "Boolean",
                                      "Variant", "Unknown", "Decimal", "???",      "ShortInt", "Byte",
                                      "Word",    "DWord",   "Int64",   "QWord"};
  std::string Name;
  const uint16_t Base = VarType & VarTypeMask;
  if (Base < sizeof(Names) / sizeof(Names[0])) Name = Names[Base];
  else if (Base == VarString) Name = "String";
  else if (Base == VarAny) Name = "Any";
  else {
    static const char Hex[] = "0123456789ABCDEF";
    Name = "$";
    // Emits four hex digits from the highest down, so VarUString, code 258, becomes "$0102".
    for (int Shift = 12; Shift >= 0; Shift -= 4) Name.push_back(Hex[(Base >> Shift) & 15]);
  }
  // The array prefix goes on before the reference prefix, so a value with both flags reads "Ref to
  // Array of Int64".
  if (VarType & VarArray) Name = "Array of " + Name;
  if (VarType & VarByRef) Name = "Ref to " + Name;
  return Name;
}
