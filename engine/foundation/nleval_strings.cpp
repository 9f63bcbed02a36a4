// Operator routines of the string kinds and of characters meeting strings
// or Variants: comparisons, assignment and concatenation. Each pair of kinds
// has its own instantiation; they differ only in the common kind the two
// operands are brought to (Variant, then UTF-16, then AnsiString, then
// ShortString).
#include <utility>

#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nlstrings.h"

using namespace nlrules;

namespace {

constexpr bool IsShortKind(ENoltBaseType T) { return T == ntShortString || T == ntAnsiChar; }
constexpr bool IsManagedWide(ENoltBaseType T) { return T == ntWideString || T == ntUnicodeString; }

// ---- An operand in each common kind ---------------------------------------

// 8-bit text of an 8-bit operand (ShortString, AnsiString, AnsiChar), as a
// view of the script value itself.
template <ENoltBaseType T> std::string_view NarrowView(const void* P) {
  if constexpr (T == ntShortString) return ShortView(P);
  else if constexpr (T == ntAnsiString) return AnsiView(LoadManaged(P));
  else return std::string_view(static_cast<const char*>(P), 1);
}

// 8-bit text of any operand: wide kinds go through UTF-8.
template <ENoltBaseType T> struct TAnsiOperand {
  std::string Converted;
  std::string_view Text;
  explicit TAnsiOperand(const void* P) {
    if constexpr (T == ntWideChar) Converted = UTF16ToUTF8(std::u16string_view(static_cast<const char16_t*>(P), 1));
    else if constexpr (IsManagedWide(T)) Converted = UTF16ToUTF8(UnicodeView(LoadManaged(P)));
    if constexpr (IsWideText(T)) Text = Converted;
    else Text = NarrowView<T>(P);
  }
};

// UTF-16 text of any operand.
template <ENoltBaseType T> struct TWideOperand {
  std::u16string Converted;
  std::u16string_view Text;
  explicit TWideOperand(const void* P) {
    if constexpr (T == ntWideChar) Text = std::u16string_view(static_cast<const char16_t*>(P), 1);
    else if constexpr (IsManagedWide(T)) Text = UnicodeView(LoadManaged(P));
    else {
      Converted = UTF8ToUTF16(NarrowView<T>(P));
      Text = Converted;
    }
  }
};

// A Variant made from a text operand: 8-bit kinds become string Variants,
// wide kinds wide-string Variants.
template <ENoltBaseType T> void MakeTextVariant(TNoltVariant& V, const void* P) {
  if constexpr (T == ntShortString) VariantMakeShortString(V, static_cast<const uint8_t*>(P));
  else if constexpr (T == ntAnsiChar) {
    const uint8_t Short[2] = {1, LoadAs<uint8_t>(P)};
    VariantMakeShortString(V, Short);
  } else if constexpr (T == ntAnsiString) VariantMakeAnsi(V, LoadManaged(P));
  else if constexpr (T == ntWideChar) {
    TManagedString S(NewUnicode(std::u16string_view(static_cast<const char16_t*>(P), 1)));
    VariantMakeUnicode(V, S.Get());
  } else VariantMakeUnicode(V, LoadManaged(P));
}

void StoreVariantValue(void* Dest, const TNoltVariant& Value) {
  TNoltVariant D = Load<ntVariant>(Dest);
  VariantCopy(D, Value);
  StoreAs(Dest, D);
}

// ---- Comparison ----------------------------------------------------------

template <EOperator Op> bool FromOrder(int Order) {
  if constexpr (Op == op_cmp_Equal) return Order == 0;
  else if constexpr (Op == op_cmp_NotEqual) return Order != 0;
  else if constexpr (Op == op_cmp_LessThan) return Order < 0;
  else if constexpr (Op == op_cmp_LessThanOrEqual) return Order <= 0;
  else if constexpr (Op == op_cmp_GreaterThan) return Order > 0;
  else return Order >= 0;
}

template <EOperator Op, ENoltBaseType L, ENoltBaseType R> void TextCompare(void* Dest, void* Left, void* Right) {
  bool Result;
  if constexpr (R == ntVariant) {
    TVariantTemp A;
    MakeTextVariant<L>(A.V, Left);
    const TNoltVariant B = Load<ntVariant>(Right);
    if constexpr (Op == op_cmp_NotEqual) Result = !VariantCompare(A.V, B, op_cmp_Equal);
    else Result = VariantCompare(A.V, B, Op);
  } else if constexpr (IsWideText(L) || IsWideText(R)) {
    Result = FromOrder<Op>(CompareUnits(TWideOperand<L>(Left).Text, TWideOperand<R>(Right).Text));
  } else {
    // Every AnsiString holds UTF-8, so AnsiString and ShortString order alike.
    Result = FromOrder<Op>(CompareUnits(NarrowView<L>(Left), NarrowView<R>(Right)));
  }
  StoreAs<int32_t>(Dest, Result ? -1 : 0);
}

// ---- Concatenation ---------------------------------------------------------

// Dest := Dest + Right where Dest's string has no other holder: the
// characters go on the end of its own block instead of into a copy, which
// keeps a loop of appends linear. False when the string is shared or nil.
template <class Operand> bool AppendInPlace(void* Dest, void* Right) {
  void* Data = LoadManaged(Dest);
  if (Data == nullptr || NoltRefCount(Data) != 1) return false;
  const Operand Tail(Right);
  AppendToUniqueString(Data, Tail.Text.data(), static_cast<int64_t>(Tail.Text.size()));
  StoreManaged(Dest, Data);
  return true;
}

template <ENoltBaseType L, ENoltBaseType R> void TextConcat(void* Dest, void* Left, void* Right) {
  constexpr ENoltBaseType Res = ResultType(op_Plus, L, R);
  if constexpr (L == ntAnsiString && Res == ntAnsiString) {
    if (Dest == Left && AppendInPlace<TAnsiOperand<R>>(Dest, Right)) return;
  } else if constexpr (IsManagedWide(L) && IsManagedWide(Res)) {
    if (Dest == Left && AppendInPlace<TWideOperand<R>>(Dest, Right)) return;
  }
  if constexpr (Res == ntVariant) {
    TVariantTemp A;
    MakeTextVariant<L>(A.V, Left);
    VariantBinaryOp(A.V, Load<ntVariant>(Right), op_Plus);
    StoreVariantValue(Dest, A.V);
  } else if constexpr (Res == ntWideString || Res == ntUnicodeString) {
    std::u16string Joined(TWideOperand<L>(Left).Text);
    Joined += TWideOperand<R>(Right).Text;
    MoveManaged(Dest, NewUnicode(Joined));
  } else if constexpr (IsShortKind(L) && IsShortKind(R)) {
    // Joined as ShortStrings: the left operand first, then what fits.
    const std::string_view A = NarrowView<L>(Left), B = NarrowView<R>(Right);
    std::string Joined(A);
    Joined += B.substr(0, ShortStringMax - Joined.size());
    if constexpr (Res == ntShortString) StoreShort(Dest, Joined);
    else MoveManaged(Dest, NewAnsi(Joined));
  } else {
    std::string Joined(TAnsiOperand<L>(Left).Text);
    Joined += TAnsiOperand<R>(Right).Text;
    MoveManaged(Dest, NewAnsi(Joined));
  }
}

// ---- Assignment (Dest of kind L := Left of kind R) -----------------------

template <ENoltBaseType L, ENoltBaseType R> void TextAssign(void* Dest, void* Left, void*) {
  if constexpr (L == ntVariant) {
    TVariantTemp V;
    MakeTextVariant<R>(V.V, Left);
    StoreVariantValue(Dest, V.V);
  } else if constexpr (R == ntVariant) {
    const TNoltVariant V = Load<ntVariant>(Left);
    if constexpr (L == ntShortString) VariantToShortString(V, static_cast<uint8_t*>(Dest));
    else if constexpr (L == ntAnsiString) MoveManaged(Dest, VariantToAnsi(V));
    else if constexpr (IsManagedWide(L)) MoveManaged(Dest, VariantToUnicode(V));
    else if constexpr (L == ntAnsiChar) {
      // An empty text gives the character #0.
      uint8_t Short[ShortStringSize];
      VariantToShortString(V, Short);
      StoreAs<uint8_t>(Dest, Short[0] ? Short[1] : 0);
    } else {
      TManagedString S(VariantToUnicode(V));
      const std::u16string_view Text = UnicodeView(S.Get());
      StoreAs<char16_t>(Dest, Text.empty() ? u'\0' : Text[0]);
    }
  } else if constexpr (L == ntShortString) {
    StoreShort(Dest, TAnsiOperand<R>(Left).Text);
  } else if constexpr (L == ntAnsiString) {
    if constexpr (R == ntAnsiString) AssignManaged(Dest, LoadManaged(Left));
    else MoveManaged(Dest, NewAnsi(TAnsiOperand<R>(Left).Text));
  } else {
    if constexpr (IsManagedWide(R)) AssignManaged(Dest, LoadManaged(Left));
    else MoveManaged(Dest, NewUnicode(TWideOperand<R>(Left).Text));
  }
}

// ShortString := the first N characters of a ShortString, N the byte at Right.
void ShortAssignTruncated(void* Dest, void* Left, void* Right) {
  StoreShort(Dest, ShortView(Left).substr(0, LoadAs<uint8_t>(Right)));
}

constexpr ENoltBaseType TextTypes[] = {ntShortString, ntAnsiString, ntWideString, ntUnicodeString,
                                       ntAnsiChar,    ntWideChar,   ntVariant};

template <EOperator Op, ENoltBaseType L, ENoltBaseType R> constexpr TNoltOperatorRoutine TextRoutineOf() {
  if constexpr (L == ntVariant || ResultType(Op, L, R) == ntUnknown) return nullptr;
  else if constexpr (IsComparison(Op)) return IsChar(L) && IsChar(R) ? nullptr : &TextCompare<Op, L, R>;
  else if constexpr (Op == op_Plus) return &TextConcat<L, R>;
  else if constexpr (IsChar(L) && R != ntVariant) return nullptr;  // characters assign as integers
  else return &TextAssign<L, R>;
}

template <EOperator Op, size_t... I> void FillTextOp(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  if (!Table.Fills(Op)) return;
  constexpr TNoltOperatorRoutine Routines[] = {TextRoutineOf<Op, TextTypes[I / 7], TextTypes[I % 7]>()...};
  for (size_t K = 0; K < sizeof...(I); ++K)
    if (Routines[K]) Table[Op][TextTypes[K / 7]][TextTypes[K % 7]] = Routines[K];
}

}  // namespace

void FillStringOperatorRoutines(TOperatorRoutineFill& Table) {
  constexpr auto Pairs = std::make_index_sequence<49>();
  FillTextOp<op_cmp_Equal>(Table, Pairs);
  FillTextOp<op_cmp_NotEqual>(Table, Pairs);
  FillTextOp<op_cmp_LessThan>(Table, Pairs);
  FillTextOp<op_cmp_LessThanOrEqual>(Table, Pairs);
  FillTextOp<op_cmp_GreaterThan>(Table, Pairs);
  FillTextOp<op_cmp_GreaterThanOrEqual>(Table, Pairs);
  FillTextOp<op_Plus>(Table, Pairs);
  FillTextOp<op_Assign>(Table, Pairs);
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((Table[op_Assign][ntVariant][TextTypes[I]] = &TextAssign<ntVariant, TextTypes[I]>), ...);
  }(std::make_index_sequence<6>());
  Table[op_Assign][ntShortString][ntUInt8] = &ShortAssignTruncated;
}
