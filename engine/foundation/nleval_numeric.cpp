// Comparison, arithmetic, logic and assignment routines for every pair of the
// twelve numeric-and-Variant base types. Each cell gets its own instantiation
// of one template per family, so no routine tests an operand type at run time.
#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nleval_integer.h"

#include "engine/foundation/nleval_numbertext.h"

#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "engine/foundation/nlmessages.h"

using namespace nlrules;

// Squares the base for each halving of N and multiplies it in when N is odd, so the work grows
// with the bits of the exponent. For 2 to the 10th, N goes from 10 to 5 with base 4, the result
// takes 4, N goes from 4 to 1 with base 256, and 4 * 256 = 1024. An exponent of 0 gives 1 for any
// base.
long double ExtendedIntPower(long double Base, int64_t Exponent) {
  if (Exponent == 0) return 1.0L;
  // Negative exponents use the reciprocal of the base: 10 and -2 become 0.1 squared.
  if (Exponent < 0) Base = 1.0L / Base;
  // Negated as unsigned so that the lowest Int64 yields its magnitude 2 to the 63rd without
  // overflow.
  uint64_t N = Exponent < 0 ? 0 - static_cast<uint64_t>(Exponent) : static_cast<uint64_t>(Exponent);
  long double Result = 1.0L;
  while (N > 0) {
    // Ends because the outer loop guarantees a nonzero N, which has a set bit.
    while ((N & 1) == 0) {
      N >>= 1;
      Base *= Base;
    }
    --N;
    Result *= Base;
  }
  return Result;
}

long double ExtendedPower(long double Base, long double Exponent) {
  // Tested first, so 0 to the power 0 is 1.
  if (Exponent == 0) return 1.0L;
  if (Base == 0 && Exponent > 0) return 0.0L;
  // Whole exponents in this range are computed by multiplication, which also makes negative bases
  // work: -2 to the 3rd is -8. Through the logarithm below a negative base gives NaN.
  if (std::fabs(Exponent) <= 2147483647.0L && std::trunc(Exponent) == Exponent)
    return ExtendedIntPower(Base, static_cast<int64_t>(Exponent));
  return std::exp(Exponent * std::log(Base));
}

void NoltRaiseDivisionByZero() { NoltException("Division by zero"); }

namespace {

// b ** e modulo 2^64 with the full 64-bit exponent.
uint64_t WrappingIntPower(uint64_t Base, uint64_t Exponent) {
  // Walks the exponent from its lowest bit, squaring the base at each step: for 3 to the 5th the
  // result takes 3, skips 9, then takes 81 and gives 243. Wrapping is harmless to sign-extended
  // operands, since the low 64 bits of a product don't depend on the sign.
  uint64_t Result = 1;
  while (Exponent > 0) {
    if (Exponent & 1) Result *= Base;
    Base *= Base;
    Exponent >>= 1;
  }
  return Result;
}

// The order matters: the fill functions turn positions in this list into table cells, and the
// narrow routines rely on the eight integer types coming first, in the same order as their enum
// values.
constexpr ENoltBaseType NumericTypes[12] = {ntUInt8, ntInt8,   ntUInt16, ntInt16,  ntUInt32,   ntInt32,
                                            ntUInt64, ntInt64, ntSingle, ntDouble, ntCurrency, ntVariant};

constexpr bool IsFloat(ENoltBaseType T) { return T == ntSingle || T == ntDouble; }

// ---- Variant operands ----------------------------------------------------

template <ENoltBaseType T> constexpr uint16_t VariantCodeOf() {
  // UInt64 and the types that aren't integers have no code here because MakeVariantOf builds them
  // by other calls and never asks for one.
  switch (T) {
    case ntUInt8: return VarByte;
    case ntInt8: return VarShortInt;
    case ntUInt16: return VarWord;
    case ntInt16: return VarSmallInt;
    case ntUInt32: return VarLongWord;
    case ntInt32: return VarInteger;
    case ntInt64: return VarInt64;
    default: return VarEmpty;
  }
}

// Makes a Variant of a number (Single and Double through the extended value).
template <ENoltBaseType T> void MakeVariantOf(TNoltVariant& V, const void* P) {
  // UInt64 must be taken before the general integer case, which passes the value as a signed
  // 64-bit number and would turn those above INT64_MAX negative.
  if constexpr (T == ntUInt64) VariantMakeUInt64(V, Load<T>(P));
  else if constexpr (IsInteger(T)) VariantMakeInt(V, VariantCodeOf<T>(), static_cast<int64_t>(Load<T>(P)));
  else if constexpr (T == ntCurrency) VariantMakeCurrency(V, Load<T>(P).Raw);
  else VariantMakeExtended(V, ToExtended<T>(P));
}

// A Variant view of an operand: a bitwise copy of a Variant operand (script
// memory need not be aligned, so it is never referenced in place), or a
// temporary made from a number and released on every way out.
template <ENoltBaseType T> struct TVariantOperand {
  TVariantTemp Temp;
  // Shares its content with the operand it was copied from, so it must be neither changed nor
  // released here; Arith and Unary copy it before they work on it.
  TNoltVariant Borrowed;
  // Points into this same object, at Temp or at Borrowed, so a copied TVariantOperand would still
  // point into the one it was copied from.
  const TNoltVariant* V;
  explicit TVariantOperand(const void* P) {
    if constexpr (T == ntVariant) {
      std::memcpy(&Borrowed, P, sizeof(Borrowed));
      V = &Borrowed;
    } else {
      MakeVariantOf<T>(Temp.V, P);
      V = &Temp.V;
    }
  }
};

// Dest := Value with the Variant copy, which releases Dest's old content.
void StoreVariant(void* Dest, const TNoltVariant& Value) {
  // VariantCopy works on an aligned local that starts with Dest's old bits. They must be copied
  // back afterwards, or Dest would keep referring to content already released.
  TNoltVariant D;
  std::memcpy(&D, Dest, sizeof(D));
  VariantCopy(D, Value);
  std::memcpy(Dest, &D, sizeof(D));
}

// ---- Comparisons ---------------------------------------------------------

template <class F, ENoltBaseType T> F AsFloat(const void* P) {
  if constexpr (IsInteger(T)) return IntToFloat<F, T>(P);
  else return static_cast<F>(Load<T>(P));
}

// The operand types pick the domain of the comparison, in the order Variant, Currency, Double,
// Single, integer. Currency against any number compares both as ten-thousandths in extended
// precision; a Double against an integer compares as Double. The order of the branches is what
// gives the earlier type its precedence.
template <EOperator Op, ENoltBaseType L, ENoltBaseType R> bool CompareValues(const void* Left, const void* Right) {
  if constexpr (L == ntVariant || R == ntVariant) {
    TVariantOperand<L> A(Left);
    TVariantOperand<R> B(Right);
    // Inequality is the negation of equality, so exactly one of the two holds for any pair of
    // Variants that can be compared.
    if constexpr (Op == op_cmp_NotEqual) return !VariantCompare(*A.V, *B.V, op_cmp_Equal);
    else return VariantCompare(*A.V, *B.V, Op);
  } else if constexpr (L == ntCurrency || R == ntCurrency) {
    return NoltRelation<Op, long double>(ToRawCurrency<L>(Left), ToRawCurrency<R>(Right));
  } else if constexpr (L == ntDouble || R == ntDouble) {
    return NoltRelation<Op, double>(AsFloat<double, L>(Left), AsFloat<double, R>(Right));
  } else if constexpr (L == ntSingle || R == ntSingle) {
    return NoltRelation<Op, float>(AsFloat<float, L>(Left), AsFloat<float, R>(Right));
  } else {
    return NoltIntegerRelation<Op, L, R>(Left, Right);
  }
}

template <EOperator Op, ENoltBaseType L, ENoltBaseType R> void Compare(void* Dest, void* Left, void* Right) {
  // True is stored as a 32-bit -1, with all bits set, so a bitwise NOT turns it into the 0 of
  // False and back.
  StoreAs<int32_t>(Dest, CompareValues<Op, L, R>(Left, Right) ? -1 : 0);
}

// ---- Arithmetic and logic ------------------------------------------------

template <EOperator Op, class F> F FloatArith(F A, F B) {
  // The last branch divides for whatever operator is left, so callers must handle the others
  // themselves, as the Currency case of Arith does with its own multiplication and division.
  if constexpr (Op == op_Plus) return A + B;
  else if constexpr (Op == op_Minus) return A - B;
  else if constexpr (Op == op_Multiply) return A * B;
  else return A / B;
}

template <ENoltBaseType Res> void StoreExtended(void* Dest, long double V) {
  // A Currency is kept as ten-thousandths, so the value is scaled before the conversion: 1.5
  // becomes 15000.
  if constexpr (Res == ntCurrency) StoreAs<int64_t>(Dest, ExtendedToCurrencyRaw(V * 10000.0L));
  else StoreAs<NativeOf<Res>>(Dest, static_cast<NativeOf<Res>>(V));
}

template <ENoltBaseType L, ENoltBaseType R> void VariantPower(void* Dest, void* Left, void* Right) {
  // Both operands are read into locals before Dest is written, so Dest may be one of them. The
  // power is taken in extended precision, without VariantBinaryOp.
  const long double Exponent = ToExtended<R>(Right);
  const long double Base = ToExtended<L>(Left);
  TVariantTemp Result;
  VariantMakeExtended(Result.V, ExtendedPower(Base, Exponent));
  StoreVariant(Dest, Result.V);
}

template <EOperator Op, ENoltBaseType L, ENoltBaseType R> void Arith(void* Dest, void* Left, void* Right) {
  // The result type is fixed at compile time and picks the branch; each instantiation contains
  // just the code for its own operator and pair of types.
  constexpr ENoltBaseType Res = ResultType(Op, L, R);
  if constexpr (Res == ntVariant) {
    if constexpr (Op == op_Power) {
      VariantPower<L, R>(Dest, Left, Right);
    } else {
      TVariantOperand<L> A(Left);
      TVariantOperand<R> B(Right);
      TVariantTemp Result;
      // VariantBinaryOp changes its left operand in place, so it gets a copy and the script's own
      // operand stays as it was. Dest is written last, after both operands have been used.
      VariantCopy(Result.V, *A.V);
      VariantBinaryOp(Result.V, *B.V, Op);
      StoreVariant(Dest, Result.V);
    }
  } else if constexpr (Op == op_Power) {
    if constexpr (IsInteger(L) && IsInteger(R)) {
      if constexpr (Res == ntDouble) {
        // The widened bits are read back as signed so that a negative exponent keeps its meaning:
        // 2 to the -2 gives 0.25 when the result type is Double.
        const int64_t Exponent = static_cast<int64_t>(WidenBits<R>(Right));
        StoreAs<double>(Dest, static_cast<double>(ExtendedIntPower(ToExtended<L>(Left), Exponent)));
      } else {
        // With an integer result the power wraps modulo 2 to the 64th, and StoreBits keeps the
        // part that fits the result type.
        StoreBits<Res>(Dest, WrappingIntPower(WidenBits<L>(Left), WidenBits<R>(Right)));
      }
    } else {
      StoreExtended<Res>(Dest, ExtendedPower(ToExtended<L>(Left), ToExtended<R>(Right)));
    }
  } else if constexpr (Res == ntCurrency) {
    const long double A = ToRawCurrency<L>(Left);
    const long double B = ToRawCurrency<R>(Right);
    // Both operands are scaled by 10000, so a product carries the factor twice and a quotient not
    // at all; sums and differences need no correction. For 1.5 * 2 this is 15000 * 20000 / 10000 =
    // 30000, and for 3 / 2 it is 30000 / 20000 * 10000 = 15000.
    long double V;
    if constexpr (Op == op_Multiply) V = (A * B) / 10000.0L;
    else if constexpr (Op == op_Divide) V = (A / B) * 10000.0L;
    else V = FloatArith<Op, long double>(A, B);
    StoreAs<int64_t>(Dest, ExtendedToCurrencyRaw(V));
  } else if constexpr (IsFloat(Res)) {
    using F = NativeOf<Res>;
    // Operands are converted to the result type first, so the operation itself runs in that
    // precision.
    StoreAs<F>(Dest, FloatArith<Op, F>(AsFloat<F, L>(Left), AsFloat<F, R>(Right)));
  } else {
    // RoutineOf sends pairs of integers straight to NoltIntegerArith, so this branch serves just
    // the other pairs whose result type is an integer.
    NoltIntegerArith<Op, Res, L, R>(Dest, Left, Right);
  }
}

// The unused third parameter keeps the signature the same as that of the binary routines, as both
// kinds share one table.
template <EOperator Op, ENoltBaseType L> void Unary(void* Dest, void* Left, void*) {
  constexpr ENoltBaseType Res = ResultType(Op, L, ntUnknown);
  if constexpr (L == ntVariant) {
    TVariantOperand<L> A(Left);
    TVariantTemp Result;
    // VariantUnaryOp works in place, hence the copy of the operand.
    VariantCopy(Result.V, *A.V);
    VariantUnaryOp(Result.V, Op);
    StoreVariant(Dest, Result.V);
  } else if constexpr (Op == op_NOT) {
    StoreBits<Res>(Dest, ~WidenBits<L>(Left));
  } else if constexpr (L == ntCurrency) {
    // Negates the raw 64 bits as unsigned: this is exact, with no detour through a float, and the
    // lowest value maps to itself instead of overflowing.
    StoreAs<uint64_t>(Dest, 0 - Load<ntUInt64>(Left));
  } else if constexpr (IsFloat(L)) {
    StoreAs<NativeOf<L>>(Dest, -Load<L>(Left));
  } else {
    // Widens before negating, so a result type wider than the operand gets the full negative
    // value.
    StoreBits<Res>(Dest, 0 - WidenBits<L>(Left));
  }
}

// ---- Assignment (Dest of type L := Left of type R) ----------------------

template <ENoltBaseType L, ENoltBaseType R> void Assign(void* Dest, void* Left, void*) {
  // Here the parameter named Left is the source, of type R, while Dest is the target, of type L.
  if constexpr (L == ntVariant) {
    TVariantOperand<R> Source(Left);
    StoreVariant(Dest, *Source.V);
  } else if constexpr (R == ntVariant) {
    TNoltVariant V;
    std::memcpy(&V, Left, sizeof(V));
    // The two 64-bit types have their own conversions. Smaller integer types go through Int32 and
    // keep the low bits, so -1 stored to a UInt8 gives 255.
    if constexpr (L == ntInt64) StoreAs<int64_t>(Dest, VariantToInt64(V));
    else if constexpr (L == ntUInt64) StoreAs<uint64_t>(Dest, VariantToUInt64(V));
    else if constexpr (IsInteger(L)) StoreBits<L>(Dest, static_cast<uint64_t>(static_cast<int64_t>(VariantToInt32(V))));
    else if constexpr (L == ntCurrency) StoreAs<int64_t>(Dest, VariantToCurrency(V));
    else StoreAs<NativeOf<L>>(Dest, static_cast<NativeOf<L>>(VariantToExtended(V)));
  } else if constexpr (IsInteger(L)) {
    // R is Single, Double or Currency here, since RoutineOf gives integer pairs to
    // NoltIntegerAssign.
    StoreBits<L>(Dest, WidenBits<R>(Left));
  } else if constexpr (L == ntCurrency) {
    // Currency to Currency moves the raw count unchanged; other sources are scaled to
    // ten-thousandths and converted.
    if constexpr (R == ntCurrency) StoreAs<int64_t>(Dest, Load<ntCurrency>(Left).Raw);
    else StoreAs<int64_t>(Dest, ExtendedToCurrencyRaw(ToRawCurrency<R>(Left)));
  } else if constexpr (R == ntCurrency) {
    StoreAs<NativeOf<L>>(Dest, static_cast<NativeOf<L>>(ToExtended<R>(Left)));
  } else {
    StoreAs<NativeOf<L>>(Dest, AsFloat<NativeOf<L>, R>(Left));
  }
}

// ---- Filling -------------------------------------------------------------

template <EOperator Op, ENoltBaseType L, ENoltBaseType R> constexpr TNoltOperatorRoutine RoutineOf() {
  // Chooses the routine for one cell at compile time. An unknown result type means the operation
  // doesn't exist and gives nullptr. Integer pairs go to the integer templates, except for the
  // power, which Arith handles because its result may be Double.
  constexpr ENoltBaseType Res = ResultType(Op, L, R);
  constexpr bool Integers = IsInteger(L) && IsInteger(R);
  if constexpr (Res == ntUnknown) return nullptr;
  else if constexpr (IsComparison(Op) && Integers) return &NoltIntegerCompare<Op, L, R>;
  else if constexpr (IsComparison(Op)) return &Compare<Op, L, R>;
  else if constexpr (Op == op_Assign && Integers) return &NoltIntegerAssign<L, R>;
  else if constexpr (Op == op_Assign) return &Assign<L, R>;
  else if constexpr (Integers && IsInteger(Res) && Op != op_Power && Op != op_NOT && Op != op_UnaryMinus)
    return &NoltIntegerArith<Op, Res, L, R>;
  else if constexpr (Op == op_NOT || Op == op_UnaryMinus) return &Unary<Op, L>;
  else return &Arith<Op, L, R>;
}

template <EOperator Op, size_t... I> void FillPairs(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  // Returns at once when this table doesn't take the operator, leaving its cells alone.
  if (!Table.Fills(Op)) return;
  constexpr TNoltOperatorRoutine Routines[] = {RoutineOf<Op, NumericTypes[I / 12], NumericTypes[I % 12]>()...};
  for (size_t K = 0; K < sizeof...(I); ++K)
    if (Routines[K]) Table[Op][NumericTypes[K / 12]][NumericTypes[K % 12]] = Routines[K];
}

template <EOperator Op, size_t... I> void FillUnary(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  if (!Table.Fills(Op)) return;
  constexpr TNoltOperatorRoutine Routines[] = {RoutineOf<Op, NumericTypes[I], ntUnknown>()...};
  // Unary routines sit in the column of ntUnknown, the same marker that RoutineOf received as the
  // right type. Empty results are skipped, so a cell already set is not cleared.
  for (size_t K = 0; K < sizeof...(I); ++K)
    if (Routines[K]) Table[Op][NumericTypes[K]][ntUnknown] = Routines[K];
}

// The 144 positions are the 12 by 12 type pairs; this number and the divisor in FillPairs must
// change along with the length of NumericTypes.
template <EOperator... Ops> void FillBinary(TOperatorRoutineFill& Table) {
  (FillPairs<Ops>(Table, std::make_index_sequence<144>()), ...);
}

// Storing the low 32 bits of these operators' results is the same as storing
// the whole result and assigning it to a 32-bit integer.
constexpr EOperator WrappingOperators[] = {op_Plus, op_Minus, op_Multiply, op_AND, op_OR, op_XOR};
// Stops the build if a listed operator isn't a wrapping one. It doesn't detect the reverse, a
// wrapping operator absent from the list, for which NarrowIntegerRoutine returns nullptr.
static_assert([] {
  for (EOperator Op : WrappingOperators)
    if (!IsWrappingIntegerOperator(Op)) return false;
  return true;
}());
constexpr size_t IntegerTypeCount = 8;  // the first eight numeric types

template <size_t... I> constexpr auto NarrowRoutinesOf(std::index_sequence<I...>) {
  // The array is laid out by operator, then left type, then right type. Position 74 is 74 / 64 =
  // 1, so op_Minus, then 74 / 8 % 8 = 1, so Int8, then 74 % 8 = 2, so UInt16.
  constexpr size_t Pairs = IntegerTypeCount * IntegerTypeCount;
  return std::array<TNoltOperatorRoutine, sizeof...(I)>{
      &NoltIntegerArith<WrappingOperators[I / Pairs], ntInt32, NumericTypes[I / IntegerTypeCount % IntegerTypeCount],
                    NumericTypes[I % IntegerTypeCount]>...};
}
constexpr auto NarrowRoutines = NarrowRoutinesOf(
    std::make_index_sequence<std::size(WrappingOperators) * IntegerTypeCount * IntegerTypeCount>());

}  // namespace

// Gives the routine that stores its result directly as Int32, or nullptr when an operand isn't an
// integer or the operator isn't in WrappingOperators; callers must be ready for nullptr.
TNoltOperatorRoutine NarrowIntegerRoutine(EOperator Op, ENoltBaseType Left, ENoltBaseType Right) {
  if (!IsInteger(Left) || !IsInteger(Right)) return nullptr;
  // The index formula below reverses the layout of NarrowRoutinesOf: op_Minus with Int8 and UInt16
  // is (1 * 8 + 1) * 8 + 2 = 74. Subtracting ntUInt8 works because the integer types have
  // consecutive enum values in the order of NumericTypes.
  for (size_t K = 0; K < std::size(WrappingOperators); ++K)
    if (WrappingOperators[K] == Op)
      return NarrowRoutines[(K * IntegerTypeCount + (Left - ntUInt8)) * IntegerTypeCount + (Right - ntUInt8)];
  return nullptr;
}

void FillNumericOperatorRoutines(TOperatorRoutineFill& Table) {
  // Must run before the character loop at the end, which copies cells filled here.
  FillBinary<op_cmp_Equal, op_cmp_NotEqual, op_cmp_LessThan, op_cmp_LessThanOrEqual, op_cmp_GreaterThan,
             op_cmp_GreaterThanOrEqual, op_Assign, op_Plus, op_Minus, op_Multiply, op_Divide, op_Power, op_AND,
             op_OR, op_XOR, op_DIV, op_MOD, op_SHL, op_SHR>(Table);
  FillUnary<op_NOT>(Table, std::make_index_sequence<12>());
  FillUnary<op_UnaryMinus>(Table, std::make_index_sequence<12>());

  // Characters compare and assign by their codes as unsigned integers.
  constexpr EOperator CharOps[] = {op_cmp_Equal,          op_cmp_NotEqual,    op_cmp_LessThan, op_cmp_LessThanOrEqual,
                                   op_cmp_GreaterThan,    op_cmp_GreaterThanOrEqual, op_Assign};
  constexpr ENoltBaseType Chars[] = {ntAnsiChar, ntWideChar};
  // Paired by position with Chars: an AnsiChar uses the UInt8 cells and a WideChar the UInt16
  // ones, so assigning an AnsiChar to a WideChar runs the routine for UInt8 to UInt16.
  constexpr ENoltBaseType Codes[] = {ntUInt8, ntUInt16};
  for (EOperator Op : CharOps)
    for (int L = 0; L < 2; ++L)
      for (int R = 0; R < 2; ++R) Table[Op][Chars[L]][Chars[R]] = Table[Op][Codes[L]][Codes[R]];
}

// Decimal text ([sign] digits [. digits] [e [sign] digits]) read digit by
// digit into ten-thousandths, so that values near the ends of the range,
// which a float cannot hold exactly, keep every digit. False for any other
// form and for values outside the 64-bit range.
bool NoltCurrencyFromDecimalText(std::string_view text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  // Number of digits before the point, or -1 while no point has been seen; a second point makes
  // the text invalid.
  int64_t pointAt = -1;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
    if (text[i] != '.') digits += text[i];
    else if (pointAt >= 0) return false;
    else pointAt = static_cast<int64_t>(digits.size());
  }
  // Rejects a lone sign or point, while "1." and ".5" pass.
  if (digits.empty()) return false;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
    // An "e" with no digit after it, signed or not, is no number.
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
      // The limit is tested before the next digit is added, so the exponent can't grow past
      // 1000009 and the sums below can't overflow.
      if (!std::isdigit(static_cast<unsigned char>(text[i])) || exponent > 100000) return false;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return false;
  // The digits up to this index are the whole ten-thousandths.
  const int64_t wholeEnd = (pointAt < 0 ? static_cast<int64_t>(digits.size()) : pointAt) + exponent + 4;
  // Needs more than 64 bits, because a magnitude still within the limit is multiplied by 10 before
  // it is checked again.
  unsigned __int128 magnitude = 0;
  const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + 1;
  // Reads the whole ten-thousandths and supplies zeros once the digits run out. "12.34567" has 2 +
  // 0 + 4 = 6 whole digits and gives 123456, with 7 left to round; "1.5e2" has 1 + 2 + 4 = 7 and
  // gives 1500000.
  for (int64_t k = 0; k < wholeEnd; ++k) {
    magnitude = magnitude * 10 + (k < static_cast<int64_t>(digits.size()) ? digits[k] - '0' : 0);
    // Checked at each step, so a large exponent ends the loop early for any nonzero number.
    if (magnitude > limit) return false;
  }
  // Rounded to nearest, ties to even, on the digits that do not fit.
  const int64_t restStart = wholeEnd < 0 ? 0 : wholeEnd;
  // Rounds on the first digit left over. "0.00015" leaves a 5 after 1, a tie with an odd count,
  // and becomes 2; "0.00005" leaves a 5 after 0 and stays 0.
  if (restStart < static_cast<int64_t>(digits.size())) {
    const int64_t first = digits[restStart] - '0';
    bool beyondHalf = false;
    // One nonzero digit further on is enough to put a 5 above the tie.
    for (size_t k = restStart + 1; k < digits.size() && !beyondHalf; ++k) beyondHalf = digits[k] != '0';
    // With a negative wholeEnd there are zeros between the last ten-thousandth and the first
    // digit, so the rest is below half and nothing is added: "9e-6" gives 0.
    const bool firstIsNext = wholeEnd >= 0;
    if (firstIsNext && (first > 5 || (first == 5 && (beyondHalf || (magnitude & 1) != 0)))) ++magnitude;
  }
  // Repeated after the rounding, which may have added 1. The magnitude 2 to the 63rd fits just as
  // a negative number.
  if (magnitude > limit || (magnitude == limit && !negative)) return false;
  // Written only on success, so a caller's value survives a false return. The unsigned negation
  // lets the lowest Int64 through without overflow.
  value = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude)) : static_cast<int64_t>(magnitude);
  return true;
}

namespace {

// Decimal text with "." as the separator, an optional sign and exponent.
bool ParseFloatDot(std::string_view text, long double& value) {
  // std::from_chars accepts a leading minus but no plus, so one plus is removed here.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "1.5x" and "1,5" stop early and fail, as does a value
  // out of range.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

long double StrToFloatDotDef(std::string_view s, long double def) {
  long double value;
  // The local is read only after a successful parse, since a failed one leaves it unset.
  return ParseFloatDot(s, value) ? value : def;
}

long double StrToFloatDot(std::string_view s) {
  long double value;
  // Relies on NoltExceptionFmt not returning, because value is unset when the parse fails.
  if (!ParseFloatDot(s, value)) NoltExceptionFmt("\"%s\" is an invalid float", {s});
  return value;
}
