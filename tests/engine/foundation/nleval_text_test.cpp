// String, character and Variant operator routines, over real managed values
// (the sanitizer build checks that every reference is released).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/nleval.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"
#include "engine/foundation/nlvariant.h"

namespace {

// One operand of any text kind, holding its own storage.
struct TText {
  ENoltBaseType Kind;
  uint8_t Short[ShortStringSize] = {};
  void* Managed = nullptr;
  uint16_t Char = 0;
  TNoltVariant Variant{};

  TText(ENoltBaseType K, const std::string& Text) : Kind(K) {
    switch (K) {
      case ntShortString: StoreShort(Short, Text); break;
      case ntAnsiString: Managed = NewAnsi(Text); break;
      case ntWideString: case ntUnicodeString: Managed = NewUnicode(UTF8ToUTF16(Text)); break;
      case ntAnsiChar: Char = static_cast<uint8_t>(Text[0]); break;
      case ntWideChar: Char = UTF8ToUTF16(Text)[0]; break;
      default: break;
    }
  }
  explicit TText(ENoltBaseType K) : Kind(K) {}
  TText(const TText&) = delete;
  ~TText() {
    NoltStringRelease(Managed);
    VariantClear(Variant);
  }
  void* Address() {
    switch (Kind) {
      case ntShortString: return Short;
      case ntAnsiString: case ntWideString: case ntUnicodeString: return &Managed;
      case ntVariant: return &Variant;
      default: return &Char;
    }
  }
  std::string Str() const {
    switch (Kind) {
      case ntShortString: return std::string(ShortView(Short));
      case ntAnsiString: return std::string(AnsiView(Managed));
      case ntVariant: return VariantToUTF8(Variant);
      default: return UTF16ToUTF8(UnicodeView(Managed));
    }
  }
};

bool Compare(EOperator Op, TText& L, TText& R) {
  int32_t Result = 7;
  OperatorRoutineLookup(Op, L.Kind, R.Kind)(&Result, L.Address(), R.Address());
  EXPECT_TRUE(Result == 0 || Result == -1);
  return Result != 0;
}

constexpr ENoltBaseType StringKinds[] = {ntShortString, ntAnsiString, ntWideString, ntUnicodeString};

TEST(StringRoutines, OrderIsOrdinalInEveryCommonKind) {
  for (ENoltBaseType L : StringKinds)
    for (ENoltBaseType R : StringKinds) {
      SCOPED_TRACE(NoltTypeToString(L) + " " + NoltTypeToString(R));
      TText Abc(L, "abc"), Abd(R, "abd"), Ab(L, "ab"), Abc2(R, "abc"), Big(L, "B"), Small(R, "a");
      EXPECT_TRUE(Compare(op_cmp_LessThan, Abc, Abd));
      EXPECT_TRUE(Compare(op_cmp_LessThan, Ab, Abc2));
      EXPECT_TRUE(Compare(op_cmp_LessThan, Big, Small));
      EXPECT_TRUE(Compare(op_cmp_Equal, Abc, Abc2));
      EXPECT_FALSE(Compare(op_cmp_NotEqual, Abc, Abc2));
      EXPECT_TRUE(Compare(op_cmp_GreaterThanOrEqual, Abd, Abc));
      TText Empty(L, ""), EmptyToo(R, "");
      EXPECT_TRUE(Compare(op_cmp_Equal, Empty, EmptyToo));
      EXPECT_TRUE(Compare(op_cmp_LessThan, Empty, Small));
    }
  // Bytes compare unsigned.
  for (ENoltBaseType K : {ntShortString, ntAnsiString}) {
    TText High(K, "\x80"), Low(K, "\x7F");
    EXPECT_TRUE(Compare(op_cmp_GreaterThan, High, Low));
  }
}

TEST(StringRoutines, CharactersMeetStrings) {
  TText Short(ntShortString, "a"), Ansi(ntAnsiChar, "a"), Wide(ntWideChar, "\xE2\x82\xAC");
  EXPECT_TRUE(Compare(op_cmp_Equal, Short, Ansi));
  EXPECT_TRUE(Compare(op_cmp_LessThan, Short, Wide));  // compared as UTF-16: 'a' < U+20AC
  TText Euro(ntUnicodeString, "\xE2\x82\xAC");
  EXPECT_TRUE(Compare(op_cmp_Equal, Wide, Euro));
}

TEST(StringRoutines, Concatenation) {
  struct TCase {
    ENoltBaseType L;
    std::string Left;
    ENoltBaseType R;
    std::string Right;
    ENoltBaseType Result;
    std::string Expected;
  };
  const std::string S255(255, 'z'), S200(200, 'p'), S100(100, 'q');
  const TCase Cases[] = {
      {ntShortString, "x", ntAnsiChar, "y", ntAnsiString, "xy"},
      {ntShortString, S255, ntAnsiChar, "y", ntAnsiString, S255},
      {ntShortString, S200, ntShortString, S100, ntShortString, S200 + S100.substr(0, 55)},
      {ntAnsiChar, "a", ntAnsiChar, "b", ntAnsiString, "ab"},
      {ntAnsiString, S200, ntShortString, S100, ntAnsiString, S200 + S100},
      {ntWideChar, "\xE2\x82\xAC", ntUnicodeString, "x", ntUnicodeString, "\xE2\x82\xAC" "x"},
      {ntWideString, "w", ntUnicodeString, "u", ntWideString, "wu"},
      {ntAnsiString, "\xC3\xA9", ntWideChar, "\xE2\x82\xAC", ntUnicodeString, "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expected.substr(0, 10));
    ASSERT_EQ(OperatorResultTypeLookup(op_Plus, C.L, C.R), C.Result);
    TText L(C.L, C.Left), R(C.R, C.Right), D(C.Result, "old");
    OperatorRoutineLookup(op_Plus, C.L, C.R)(D.Address(), L.Address(), R.Address());
    EXPECT_EQ(D.Str(), C.Expected);
  }
}

TEST(StringRoutines, ConcatenationInPlaceOfTheLeftOperand) {
  TText S(ntShortString, "ab"), T(ntShortString, "cd");
  OperatorRoutineLookup(op_Plus, ntShortString, ntShortString)(S.Address(), S.Address(), T.Address());
  EXPECT_EQ(S.Str(), "abcd");
  TText A(ntAnsiString, "ab");
  OperatorRoutineLookup(op_Plus, ntAnsiString, ntAnsiString)(A.Address(), A.Address(), A.Address());
  EXPECT_EQ(A.Str(), "abab");
}

TEST(StringRoutines, Assignment) {
  const std::string S300(300, 'k');
  TText Long(ntAnsiString, S300), Short(ntShortString, "old");
  OperatorRoutineLookup(op_Assign, ntShortString, ntAnsiString)(Short.Address(), Long.Address(), nullptr);
  EXPECT_EQ(Short.Str(), S300.substr(0, 255));

  // AnsiString := AnsiString shares the text.
  TText Target(ntAnsiString, "x");
  OperatorRoutineLookup(op_Assign, ntAnsiString, ntAnsiString)(Target.Address(), Long.Address(), nullptr);
  EXPECT_EQ(Target.Managed, Long.Managed);
  EXPECT_EQ(NoltRefCount(Long.Managed), 2);

  TText Wide(ntUnicodeString, "\xE2\x82\xAC!"), Ansi(ntAnsiString, "");
  OperatorRoutineLookup(op_Assign, ntAnsiString, ntUnicodeString)(Ansi.Address(), Wide.Address(), nullptr);
  EXPECT_EQ(Ansi.Str(), "\xE2\x82\xAC!");
  TText Char(ntAnsiChar, "q"), FromChar(ntUnicodeString, "zz");
  OperatorRoutineLookup(op_Assign, ntUnicodeString, ntAnsiChar)(FromChar.Address(), Char.Address(), nullptr);
  EXPECT_EQ(FromChar.Str(), "q");

  // The truncating ShortString assignment.
  TText Source(ntShortString, "hello"), Cut(ntShortString, "");
  for (auto [N, Expected] : {std::pair<uint8_t, const char*>{0, ""}, {3, "hel"}, {200, "hello"}}) {
    FilledOperatorRoutines()[op_Assign][ntShortString][ntUInt8](Cut.Address(), Source.Address(), &N);
    EXPECT_EQ(Cut.Str(), Expected);
  }
}

// ---- Variants -------------------------------------------------------------------

TEST(VariantRoutines, NumbersInAndOut) {
  TNoltVariant V{};
  int8_t Minus = -1;
  OperatorRoutineLookup(op_Assign, ntVariant, ntInt8)(&V, &Minus, nullptr);
  EXPECT_EQ(V.VType, VarShortInt);
  int32_t Two = 2;
  TNoltVariant Sum{};
  OperatorRoutineLookup(op_Plus, ntVariant, ntInt32)(&Sum, &V, &Two);
  EXPECT_EQ(VariantToInt64(Sum), 1);
  int32_t Less = 0;
  OperatorRoutineLookup(op_cmp_LessThan, ntVariant, ntInt32)(&Less, &V, &Two);
  EXPECT_EQ(Less, -1);
  uint8_t Byte = 0;
  OperatorRoutineLookup(op_Assign, ntUInt8, ntVariant)(&Byte, &V, nullptr);
  EXPECT_EQ(Byte, 255);
  double Half = 0.5;
  OperatorRoutineLookup(op_Assign, ntVariant, ntDouble)(&V, &Half, nullptr);
  EXPECT_EQ(V.VType, VarDouble);
  double Power = 0;
  TNoltVariant Result{};
  OperatorRoutineLookup(op_Power, ntInt32, ntVariant)(&Result, &Two, &V);
  Power = static_cast<double>(VariantToExtended(Result));
  EXPECT_NEAR(Power, 1.41421356237, 1e-10);
  VariantClear(V), VariantClear(Sum), VariantClear(Result);
}

TEST(VariantRoutines, TextAndNumbers) {
  TText Five(ntShortString, "5"), Word(ntAnsiString, "abc"), V(ntVariant);
  int32_t N = 5;
  OperatorRoutineLookup(op_Assign, ntVariant, ntInt32)(V.Address(), &N, nullptr);
  // A text against a numeric Variant is read as a number.
  EXPECT_TRUE(Compare(op_cmp_Equal, Five, V));
  // Concatenation with a Variant holding text.
  OperatorRoutineLookup(op_Assign, ntVariant, ntAnsiString)(V.Address(), Word.Address(), nullptr);
  TText Joined(ntVariant);
  OperatorRoutineLookup(op_Plus, ntShortString, ntVariant)(Joined.Address(), Five.Address(), V.Address());
  EXPECT_EQ(Joined.Str(), "5abc");
  // A text that is no number fails the conversion and leaves the target.
  int64_t Target = 9;
  try {
    OperatorRoutineLookup(op_Assign, ntInt64, ntVariant)(&Target, V.Address(), nullptr);
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Message(), "Invalid variant type cast");
  }
  EXPECT_EQ(Target, 9);
  // Characters from Variants; an empty text gives #0.
  uint8_t C = 1;
  OperatorRoutineLookup(op_Assign, ntAnsiChar, ntVariant)(&C, V.Address(), nullptr);
  EXPECT_EQ(C, 'a');
  TText Empty(ntAnsiString, "");
  OperatorRoutineLookup(op_Assign, ntVariant, ntAnsiString)(V.Address(), Empty.Address(), nullptr);
  uint16_t W = 1;
  OperatorRoutineLookup(op_Assign, ntWideChar, ntVariant)(&W, V.Address(), nullptr);
  EXPECT_EQ(W, 0);
}

TEST(VariantRoutines, BooleansAndPointers) {
  TNoltVariant V{};
  uint8_t True = 1;
  OperatorRoutineLookup(op_Assign, ntVariant, ntBoolean)(&V, &True, nullptr);
  EXPECT_EQ(V.VType, VarBoolean);
  uint32_t Long = 0;
  OperatorRoutineLookup(op_Assign, ntLongBool, ntVariant)(&Long, &V, nullptr);
  EXPECT_EQ(Long, 0xFFFFFFFFu);
  void* Nil = nullptr;
  OperatorRoutineLookup(op_Assign, ntVariant, ntPointer)(&V, &Nil, nullptr);
  EXPECT_EQ(V.VType, VarUInt64);
  EXPECT_EQ(V.VUInt64, 0u);
  void* Back = &V;
  OperatorRoutineLookup(op_Assign, ntPointer, ntVariant)(&Back, &V, nullptr);
  EXPECT_EQ(Back, nullptr);
  VariantClear(V);
}

TEST(VariantRoutines, NullAndDivision) {
  TNoltVariant Null{}, One{};
  Null.VType = VarNull;
  VariantMakeInt(One, VarInteger, 1);
  EXPECT_TRUE(VariantCompare(Null, Null, op_cmp_Equal));
  EXPECT_FALSE(VariantCompare(Null, One, op_cmp_Equal));
  TNoltVariant Sum{};
  VariantCopy(Sum, One);
  VariantBinaryOp(Sum, Null, op_Plus);
  EXPECT_EQ(Sum.VType, VarNull);
  TNoltVariant Zero{};
  VariantMakeInt(Zero, VarInteger, 0);
  EXPECT_THROW(VariantBinaryOp(One, Zero, op_DIV), nlException);
  EXPECT_EQ(VariantTypeName(VarArray | VarInteger), "Array of Integer");
  EXPECT_EQ(VariantTypeName(VarByRef | VarString), "Ref to String");
  EXPECT_EQ(VariantTypeName(0x0123), "$0123");
}

}  // namespace
