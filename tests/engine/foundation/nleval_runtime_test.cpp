/*
 * Calls the runtime's system routines the way a script import would: each is found by its
 * declaration text and called with an array of argument addresses. Errors are caught and compared
 * as text, and managed strings and arrays are created and released by the test itself. The later
 * part checks how values turn into text, through the table indexed by base type and through
 * FloatToText.
 */
#include "engine/foundation/nleval_runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlstrings.h"
#include "engine/foundation/nlvariant.h"

namespace {

// The header text is the key and must match character for character, defaults and modifiers
// included. The system table is searched before the number text table, and an unknown header is
// reported as a test failure.
void* Find(const char* Header) {
  for (int I = 0; I < NoltSystemRoutineCount; ++I)
    if (std::string(NoltSystemRoutines[I].Header) == Header) return NoltSystemRoutines[I].Address;
  for (int I = 0; I < NoltNumberTextRoutineCount; ++I)
    if (std::string(NoltNumberTextRoutines[I].Header) == Header) return NoltNumberTextRoutines[I].Address;
  ADD_FAILURE() << "no routine " << Header;
  return nullptr;
}
// Params holds the address of each argument in declared order, so a Pointer or string parameter is
// passed as the address of the variable that holds it. The backing array of the initializer list
// lives until the call has returned.
void CallProc(const char* Header, std::initializer_list<void*> Params) {
  reinterpret_cast<TNoltImportedProc>(Find(Header))(const_cast<void**>(Params.begin()));
}
// A function gets its result slot as a separate pointer and not as a last parameter.
void CallFunc(const char* Header, std::initializer_list<void*> Params, void* Result) {
  reinterpret_cast<TNoltImportedFunc>(Find(Header))(const_cast<void**>(Params.begin()), Result);
}

// An empty result means nothing was raised, which is how the success cases are checked.
std::string ErrorOf(auto&& F) {
  try {
    F();
  } catch (const nlException& E) {
    return E.Message();
  }
  return "";
}

// A managed AnsiString result slot.
struct TAnsiResult {
  // The slot starts as nil, the empty string, so it holds a valid value before the routine writes
  // to it and can be released even if nothing was written.
  void* S = nullptr;
  ~TAnsiResult() { NoltStringRelease(S); }
  std::string Text() const { return std::string(AnsiView(S)); }
};

TEST(SystemRoutines, LocationText) {
  const TDocPos Full{3, 7, "a.tavik"}, NoFile{3, 7, ""}, FileOnly{0, 0, "a.tavik"}, None{};
  EXPECT_EQ(LocationToText(&Full), "Line 3, Column 7 in file \"a.tavik\"");
  EXPECT_EQ(LocationToText(&NoFile), "Line 3, Column 7");
  EXPECT_EQ(LocationToText(&FileOnly), " in file \"a.tavik\"");
  EXPECT_EQ(LocationToText(&None), "");
  EXPECT_EQ(LocationToText(nullptr), "Unknown");
  // The parameter is itself a Pointer, so the routine receives the address of P and not that of
  // Full.
  const TDocPos* P = &Full;
  TAnsiResult R;
  CallFunc("function _LocationToStr(DocPos: Pointer): string;", {&P}, &R.S);
  EXPECT_EQ(R.Text(), "Line 3, Column 7 in file \"a.tavik\"");
}

TEST(SystemRoutines, ChecksAndAssertions) {
  const char* Range = "procedure _RangeCheck(Idx, Lo, Hi: SizeInt);";
  auto Check = [&](int64_t I, int64_t L, int64_t H) { return ErrorOf([&] { CallProc(Range, {&I, &L, &H}); }); };
  EXPECT_EQ(Check(5, 0, 4), "Index out of range (index:5, low:0, high:4)");
  // An empty range has high = low - 1. Index -1 equals that high but is below low 0, so it must
  // still raise.
  EXPECT_EQ(Check(-1, 0, -1), "Index out of range (index:-1, low:0, high:-1)");
  EXPECT_EQ(Check(0, 0, 0), "");

  // EvalBool is read as 32 bits here. The value 1 passes as true, although the routines in these
  // tests store true as -1.
  int32_t False = 0, One = 1;
  void* Msg = NewAnsi("x");
  EXPECT_EQ(ErrorOf([&] { CallProc("procedure _Assert(Expr: EvalBool); overload;", {&False}); }), "Assertion failure");
  EXPECT_EQ(ErrorOf([&] { CallProc("procedure _Assert(Expr: EvalBool; Msg: string); overload;", {&False, &Msg}); }),
            "Assertion failure: x");
  EXPECT_EQ(ErrorOf([&] { CallProc("procedure _Assert(Expr: EvalBool; Msg: string); overload;", {&One, &Msg}); }), "");
  const TDocPos Pos{4, 2, "r.tavik"};
  const TDocPos* PosPtr = &Pos;
  try {
    CallProc("procedure RaiseException(Message: String; DocPos: Pointer); overload;", {&Msg, &PosPtr});
    FAIL();
  } catch (const nlException& E) {
    // The text and the position travel separately in the exception, so each is checked by itself.
    EXPECT_EQ(E.Error(), "x");
    EXPECT_EQ(E.DocPos(), Pos);
  }
  NoltStringRelease(Msg);
}

TEST(SystemRoutines, MemoryAndBits) {
  int64_t Value = 5, Negative = -1;
  int32_t Same = 0;
  // A length of -1 must not be taken as a huge unsigned size. The result is true, written as -1.
  CallFunc("function CompareMem(constref p1, p2; Length: SizeInt): EvalBool;", {&Value, &Value, &Negative}, &Same);
  EXPECT_EQ(Same, -1);
  uint8_t Set[32] = {};
  // The set bits are spread over the first, a middle and the last byte: 2 + 2 + 1 = 5, so the
  // count has to cover all 32 bytes.
  Set[0] = 0b101, Set[9] = 0b11, Set[31] = 0x80;
  uint8_t Size = 32;
  uint32_t Bits = 0;
  const char* BitCount = "function BitCount(constref Value; Size: UInt8): UInt32;";
  CallFunc(BitCount, {Set, &Size}, &Bits);
  EXPECT_EQ(Bits, 5u);
  // Size is in bytes, and a size of 3 is refused with an error instead of being counted.
  Size = 3;
  EXPECT_EQ(ErrorOf([&] { CallFunc(BitCount, {Set, &Size}, &Bits); }), "It's impossible!");

  void* P = nullptr;
  int64_t Bytes = 16;
  CallFunc("function AllocMem(i: SizeInt): Pointer;", {&Bytes}, &P);
  ASSERT_NE(P, nullptr);
  // Byte 15 is the last of the 16 requested, so zeroing has to reach the end of the block.
  EXPECT_EQ(static_cast<uint8_t*>(P)[15], 0);
  int64_t Zero = 0;
  // Size 0 sets the caller's pointer to nil through the var parameter, so nothing is left to free
  // afterwards.
  CallProc("procedure ReallocMem(var p: Pointer; s: SizeInt);", {&P, &Zero});
  EXPECT_EQ(P, nullptr);
}

TEST(SystemRoutines, WeightedSortAndReverse) {
  const char* Sort =
      "procedure _ArraySortWeighted(A: Pointer; ElSize, Len: SizeInt; Weights: array of Int32; SortUp: EvalBool); overload;";
  for (bool Up : {true, false}) {
    // The weights have to be a real dynamic array, because the routine reads its length and
    // compares it with Len.
    int32_t* Weights = static_cast<int32_t*>(NoltArrayAllocate(3, 4));
    Weights[0] = 3, Weights[1] = 1, Weights[2] = 2;
    // Each element is two bytes, a letter and its terminator, which matches ElSize 2. The weights
    // 3, 1, 2 belong to c, a, b, so ascending order gives "abc".
    char Items[3][2] = {"c", "a", "b"};
    void* A = Items;
    int64_t ElSize = 2, Len = 3;
    int32_t SortUp = Up ? -1 : 0;
    CallProc(Sort, {&A, &ElSize, &Len, &Weights, &SortUp});
    EXPECT_EQ(std::string(Items[0]) + Items[1] + Items[2], Up ? "abc" : "cba");
    // The weights move together with the elements and end up sorted too: 1 comes first going up, 3
    // going down.
    EXPECT_EQ(Weights[0], Up ? 1 : 3);
    // Two elements against three weights must raise before anything is sorted.
    Len = 2;
    EXPECT_EQ(ErrorOf([&] { CallProc(Sort, {&A, &ElSize, &Len, &Weights, &SortUp}); }),
              "Length of arrays (2,3) don't match");
    void* W = Weights;
    NoltArrayRelease(W);
  }
  int32_t Items[3] = {1, 2, 3};
  void* A = Items;
  int64_t ElSize = 4, Last = 0;
  const char* Reverse = "procedure _ArrayReverse(A: Pointer; ElSize, Len: SizeInt); overload;";
  CallProc(Reverse, {&A, &ElSize, &Last});
  EXPECT_EQ(Items[0], 1);
  // Despite the parameter's name, the value acts as the highest index: 2 reverses all three
  // elements, and 0 leaves the array as it was.
  Last = 2;
  CallProc(Reverse, {&A, &ElSize, &Last});
  EXPECT_EQ(Items[0], 3);
  EXPECT_EQ(Items[2], 1);
}

// ---- String intrinsics ---------------------------------------------------------

struct TIntrinsicCase {
  // The same record serves Copy, Delete and Insert. Start is one-based and becomes Pos for Insert,
  // where Count is the number of characters replaced.
  int64_t Start, Count;
  const char* Expected;
};

TEST(StringIntrinsics, CopyDeleteInsert) {
  // A start below 1 is raised to 1 without shortening the count, so {0, 2} gives "he". The case
  // with INT64_MAX would overflow if the end were computed as start plus count; the count has to
  // be cut to the remaining text first.
  const TIntrinsicCase Copies[] = {{0, 2, "he"}, {6, 5, ""}, {2, -1, ""}, {1, INT64_MAX, "hello"}, {4, 10, "lo"}};
  for (const TIntrinsicCase& C : Copies) {
    // The AnsiString and UnicodeString forms agree.
    void* A = NewAnsi("hello");
    TAnsiResult R;
    int64_t Start = C.Start, Count = C.Count;
    CallProc("procedure _AStr_Copy(s: AnsiString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: AnsiString);",
             {&A, &Start, &Count, &R.S});
    EXPECT_EQ(R.Text(), C.Expected);
    void* U = NewUnicode(u"hello");
    void* UR = nullptr;
    CallProc("procedure _UStr_Copy(s: UnicodeString; Start: SizeInt = 1; Count: SizeInt = High(SizeInt); out Result: UnicodeString);",
             {&U, &Start, &Count, &UR});
    EXPECT_EQ(UTF16ToUTF8(UnicodeView(UR)), C.Expected);
    NoltStringRelease(A), NoltStringRelease(U), NoltStringRelease(UR);
  }
  // Unlike Copy, Delete does not raise a start of 0 to 1: {0, 1} leaves "hello" whole. A count
  // past the end is cut, so {2, 10} leaves "h".
  const TIntrinsicCase Deletes[] = {{2, 10, "h"}, {0, 1, "hello"}, {6, 1, "hello"}, {2, 2, "hlo"}};
  for (const TIntrinsicCase& C : Deletes) {
    void* A = NewAnsi("hello");
    void* Shared = A;
    // The second reference forces Delete to give A a text of its own before changing it. It also
    // means both variables must be released.
    NoltAddRef(Shared);
    int64_t Start = C.Start, Count = C.Count;
    CallProc("procedure _AStr_Delete(var s: AnsiString; Start: SizeInt; Count: SizeInt = High(SizeInt));", {&A, &Start, &Count});
    EXPECT_EQ(std::string(AnsiView(A)), C.Expected);
    EXPECT_EQ(std::string(AnsiView(Shared)), "hello");  // the shared text is untouched
    uint8_t S[256];
    StoreShort(S, "hello");
    // The short string form takes 8-bit start and count; the values in this table fit without
    // wrapping.
    uint8_t SStart = static_cast<uint8_t>(C.Start), SCount = static_cast<uint8_t>(C.Count);
    CallProc("procedure _SStr_Delete(var s; Start: UInt8; Count: UInt8 = High(UInt8));", {S, &SStart, &SCount});
    EXPECT_EQ(std::string(ShortView(S)), C.Expected);
    NoltStringRelease(A), NoltStringRelease(Shared);
  }
  // {2, 1} replaces one character at position 2, turning "abc" into "aXYc". Position 10 is brought
  // back to the end of the text and -5 to its front.
  const TIntrinsicCase Inserts[] = {{2, 1, "aXYc"}, {10, 0, "abcXY"}, {-5, 0, "XYabc"}};
  for (const TIntrinsicCase& C : Inserts) {
    void* Src = NewAnsi("XY");
    void* Dst = NewAnsi("abc");
    int64_t Pos = C.Start, Count = C.Count;
    CallProc("procedure _AStr_Insert(Src: AnsiString; var Dst: AnsiString; Pos: SizeInt = 1; Count: SizeInt = 0);",
             {&Src, &Dst, &Pos, &Count});
    EXPECT_EQ(std::string(AnsiView(Dst)), C.Expected);
    NoltStringRelease(Src), NoltStringRelease(Dst);
  }
}

TEST(StringIntrinsics, SetLength) {
  uint8_t S[256] = {};
  uint8_t L = 10, M = 8;
  const char* SetLen = "procedure _SStr_SetLen(var s; l, m: UInt8);";
  EXPECT_EQ(ErrorOf([&] { CallProc(SetLen, {S, &L, &M}); }), "Out of type range (value:10, high:8)");
  // The new length may equal the maximum. Byte 0 of a short string holds its length, so it reads
  // 8.
  L = 8;
  CallProc(SetLen, {S, &L, &M});
  EXPECT_EQ(S[0], 8);
  void* A = NewAnsi("abc");
  int64_t N = 2;
  CallProc("procedure _AStr_SetLen(var s: AnsiString; l: SizeInt);", {&A, &N});
  EXPECT_EQ(std::string(AnsiView(A)), "ab");
  // An empty AnsiString is a nil pointer, so cutting to length 0 must drop the text and leave
  // nothing to release.
  N = 0;
  CallProc("procedure _AStr_SetLen(var s: AnsiString; l: SizeInt);", {&A, &N});
  EXPECT_EQ(A, nullptr);
}

// ---- Text of values ---------------------------------------------------------------

std::string ToText(ENoltBaseType T, void* Value) {
  TAnsiResult R;
  void* Params[] = {Value};
  // The table entries take an array of argument addresses and a result slot, just like imported
  // functions, so one parameter is wrapped in an array.
  ToStringProcs[T](Params, &R.S);
  return R.Text();
}

TEST(ToStringTable, TextOfEveryKind) {
  // The low byte of 256 is zero, so "True" appears only if both bytes of the WordBool are read.
  uint16_t Word = 256;
  void* Nil = nullptr;
  int8_t Min8 = -128;
  uint64_t Max64 = std::numeric_limits<uint64_t>::max();
  float Single = 16777216.0f;
  // Currency is stored as ten-thousandths: 15000 / 10000 = 1.5.
  int64_t Currency = 15000;
  uint16_t Euro = 0x20AC;
  EXPECT_EQ(ToText(ntWordBool, &Word), "True");
  EXPECT_EQ(ToText(ntPointer, &Nil), "nil");
  EXPECT_EQ(ToText(ntInt8, &Min8), "-128");
  EXPECT_EQ(ToText(ntUInt64, &Max64), "18446744073709551615");
  EXPECT_EQ(ToText(ntSingle, &Single), "16777216");
  EXPECT_EQ(ToText(ntCurrency, &Currency), "1.5");
  EXPECT_EQ(ToText(ntWideChar, &Euro), "\xE2\x82\xAC");
  int Filled = 0;
  for (auto* P : ToStringProcs) Filled += P != nullptr;
  // Kinds without a text routine, such as ntRecord, have a null entry, so callers have to test an
  // entry before calling it. Adding or removing a routine changes this count.
  EXPECT_EQ(Filled, 23);
  EXPECT_EQ(ToStringProcs[ntRecord], nullptr);
}

TEST(ToStringTable, GeneralFloatFormat) {
  // Up to 15 significant digits are kept, so 1/3 shows fifteen threes. The pairs mark the switch
  // to exponent form: 123456789012345 is still plain while 1e15 is not, and 0.00001 is still plain
  // while 0.000001 is not.
  const std::pair<double, const char*> Cases[] = {
      {2.0, "2"},        {0.1, "0.1"},       {1e20, "1E20"},   {0.00001, "0.00001"}, {0.000001, "1E-6"},
      {1.5e-10, "1.5E-10"}, {-2.5, "-2.5"},  {123456789012345.0, "123456789012345"}, {1e15, "1E15"},
      {1.0 / 3.0, "0.333333333333333"}, {0.0, "0"}};
  for (auto [V, Text] : Cases) EXPECT_EQ(FloatToText(V), Text) << V;
  TAnsiResult R;
  double V = 2.0;
  CallFunc("function FloatToStr(f: Double): string;", {&V}, &R.S);
  EXPECT_EQ(R.Text(), "2");
}

TEST(ToStringTable, VariantText) {
  TNoltVariant V{};
  V.VType = VarNull;
  EXPECT_EQ(ToText(ntVariant, &V), "");
  // The array flag is combined with the element type, and the result names both parts.
  V.VType = VarArray | VarInteger;  // no text form: the type's name
  EXPECT_EQ(ToText(ntVariant, &V), "Array of Integer");
  V.VType = VarBoolean;
  V.VBoolean = -1;
  EXPECT_EQ(ToText(ntVariant, &V), "True");
}

}  // namespace
