/*
 * Checks the operator tables of the evaluator: which result type belongs to an operator and two
 * base types, and what the routine for that combination computes. Most value tests are rows of bit
 * patterns that ExpectCases runs through the looked-up routine and compares within the width of
 * the result. Operands and results are passed by address, so large sets, method pairs and packed
 * operands get tests that call the routines directly. The last part covers array and string
 * lengths, index checks and pointer indexing, whose routines come from separate getters.
 */
#include "engine/foundation/nleval.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlmessages.h"
#include "engine/foundation/nlvariant.h"

namespace {

// ---- Result types --------------------------------------------------------

struct TResultCase {
  EOperator Op;
  ENoltBaseType Left, Right, Result;
};

TEST(OperatorResultTypes, CellsFollowTheRules) {
  // ntUnknown as the result means the combination has no result type, and as the right operand it
  // marks a unary operator. The order of operands matters: ShortString < Variant is listed while
  // Variant < ShortString is not, and joining WideString with UnicodeString keeps the left type.
  // Adding two UInt8 gives UInt64, but subtracting them gives Int64, since the difference can be
  // negative.
  const TResultCase Cases[] = {
      {op_Plus, ntUInt8, ntUInt8, ntUInt64},
      {op_Minus, ntUInt8, ntUInt8, ntInt64},
      {op_Plus, ntInt8, ntUInt64, ntUInt64},
      {op_Plus, ntUInt64, ntInt64, ntInt64},
      {op_Divide, ntInt32, ntInt32, ntDouble},
      {op_Divide, ntSingle, ntInt64, ntSingle},
      {op_Plus, ntSingle, ntDouble, ntDouble},
      {op_Multiply, ntDouble, ntCurrency, ntCurrency},
      {op_Power, ntInt8, ntUInt32, ntInt64},
      {op_Power, ntInt8, ntUInt16, ntInt32},
      {op_Power, ntUInt8, ntInt8, ntDouble},
      {op_Power, ntInt64, ntUInt64, ntInt64},
      {op_SHL, ntUInt32, ntInt64, ntUInt32},
      {op_SHR, ntInt8, ntUInt8, ntInt32},
      {op_OR, ntUInt8, ntInt8, ntInt64},
      {op_AND, ntUInt8, ntInt8, ntInt16},
      {op_AND, ntUInt16, ntInt8, ntInt32},
      {op_AND, ntUInt32, ntInt64, ntInt64},
      {op_DIV, ntUInt8, ntUInt64, ntUInt64},
      {op_DIV, ntInt8, ntUInt64, ntInt64},
      {op_UnaryMinus, ntUInt32, ntUnknown, ntInt64},
      {op_UnaryMinus, ntUInt64, ntUnknown, ntUInt64},
      {op_UnaryMinus, ntUInt8, ntUnknown, ntInt32},
      {op_NOT, ntWordBool, ntUnknown, ntWordBool},
      {op_cmp_LessThan, ntShortString, ntVariant, ntLongBool},
      {op_cmp_LessThan, ntVariant, ntShortString, ntUnknown},
      {op_cmp_Equal, ntVariant, ntAnsiString, ntUnknown},
      {op_cmp_LessThanOrEqual, ntSmallSet, ntSmallSet, ntLongBool},
      {op_cmp_LessThan, ntSmallSet, ntSmallSet, ntUnknown},
      {op_cmp_Equal, ntPointer, ntDynArray, ntLongBool},
      {op_cmp_Equal, ntDynArray, ntScriptMethod, ntUnknown},
      {op_Plus, ntWideString, ntUnicodeString, ntWideString},
      {op_Plus, ntUnicodeString, ntWideString, ntUnicodeString},
      {op_Plus, ntShortString, ntShortString, ntShortString},
      {op_Plus, ntAnsiChar, ntAnsiChar, ntAnsiString},
      {op_Plus, ntWideChar, ntShortString, ntUnicodeString},
      {op_Plus, ntAnsiChar, ntWideString, ntWideString},
      {op_Plus, ntPointer, ntInt8, ntPointer},
      {op_Plus, ntSmallSet, ntBoolean, ntSmallSet},
      {op_Plus, ntLargeSet, ntBoolean, ntUnknown},
      {op_IN, ntAnsiChar, ntSmallSet, ntLongBool},
      {op_IN, ntWideChar, ntLargeSet, ntLongBool},
      {op_IN, ntLargeEnum, ntSmallSet, ntUnknown},
      {op_Assign, ntInt32, ntDouble, ntUnknown},
      {op_Assign, ntDouble, ntInt32, ntDouble},
      {op_Assign, ntDynArray, ntDynArray, ntUnknown},
      {op_Assign, ntShortString, ntUInt8, ntUnknown},
      {op_Assign, ntVariant, ntPointer, ntVariant},
      {op_AssignPlus, ntInt32, ntInt32, ntUnknown},
      {op_Addr, ntUnknown, ntUnknown, ntPointer},
      {op_Addr, ntRecord, ntDouble, ntPointer},
      {op_Deref, ntPointer, ntUnknown, ntUnknown},
  };
  for (const TResultCase& C : Cases)
    EXPECT_EQ(OperatorResultTypeLookup(C.Op, C.Left, C.Right), C.Result)
        << NoltOperatorToString(C.Op) << " " << NoltTypeToString(C.Left) << " " << NoltTypeToString(C.Right);
}

TEST(OperatorResultTypes, CountsPerOperator) {
  // A character in a small set is supported besides the large-set cells.
  const std::pair<EOperator, int> Expected[] = {
      {op_cmp_Equal, 214}, {op_cmp_GreaterThan, 203}, {op_cmp_GreaterThanOrEqual, 205}, {op_cmp_LessThan, 203},
      {op_cmp_LessThanOrEqual, 205}, {op_cmp_NotEqual, 214}, {op_AND, 97}, {op_Assign, 195}, {op_DIV, 81},
      {op_Divide, 144}, {op_IN, 23}, {op_Minus, 154}, {op_MOD, 81}, {op_Multiply, 146}, {op_NOT, 13},
      {op_OR, 97}, {op_Plus, 219}, {op_Power, 144}, {op_SHL, 81}, {op_SHR, 81}, {op_XOR, 97},
      {op_UnaryMinus, 12}};
  int Counts[NoltOperatorCount] = {};
  for (int Op = 0; Op < NoltOperatorCount; ++Op)
    for (int L = 0; L < NoltBaseTypeCount; ++L)
      for (int R = 0; R < NoltBaseTypeCount; ++R)
        if (OperatorResultTypes[Op][L][R] != ntUnknown) ++Counts[Op];
  int Listed = 0;
  for (auto [Op, N] : Expected) {
    EXPECT_EQ(Counts[Op], N) << NoltOperatorToString(Op);
    Listed += N;
  }
  int Total = 0;
  for (int N : Counts) Total += N;
  // Each listed count matches, so equal totals prove that the remaining operators have no typed
  // cell at all. op_Addr is one of them, and yet the lookup answers ntPointer for it, so that
  // answer does not come from this table.
  EXPECT_EQ(Total, Listed);
}

TEST(OperatorRoutines, EveryTypedCellHasARoutineAndOnlyFourOthersDo) {
  const TOperatorRoutineTable& OperatorRoutines = FilledOperatorRoutines();
  int Untyped = 0;
  for (int Op = 0; Op < NoltOperatorCount; ++Op)
    for (int L = 0; L < NoltBaseTypeCount; ++L)
      for (int R = 0; R < NoltBaseTypeCount; ++R) {
        const bool Typed = OperatorResultTypes[Op][L][R] != ntUnknown;
        const bool Routine = OperatorRoutines[Op][L][R] != nullptr;
        // This is an implication: a typed cell must have a routine, while a routine without a type
        // is merely counted.
        EXPECT_TRUE(!Typed || Routine) << NoltOperatorToString(EOperator(Op)) << " " << L << " " << R;
        if (Routine && !Typed) ++Untyped;
      }
  EXPECT_EQ(Untyped, 4);
  // These are the four routines without a result type. The lookup must still return them, the same
  // pointers as in the table, and not the routine that raises.
  for (auto [Op, L, R] : {std::tuple{op_Assign, ntShortString, ntUInt8}, {op_Assign, ntDynArray, ntDynArray},
                          {op_Dot, ntUnknown, ntPointer}, {op_Index, ntUnknown, ntPointer}}) {
    EXPECT_NE(OperatorRoutines[Op][L][R], nullptr);
    EXPECT_EQ(OperatorRoutineLookup(Op, L, R), OperatorRoutines[Op][L][R]);
  }
}

TEST(OperatorRoutines, EmptyCellsRaiseInvalidEvaluation) {
  int32_t A = 1, B = 2, D = 0;
  try {
    // The lookup does not return null for an unsupported combination; it returns a routine that
    // raises when called. The error carries no position, since the routine knows none.
    OperatorRoutineLookup(op_AssignPlus, ntInt32, ntInt32)(&D, &A, &B);
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Message(), "Invalid evaluation");
    EXPECT_FALSE(E.DocPos().IsKnown());
  }
}

TEST(OperatorRoutines, AddressAndDereference) {
  int64_t X = 5;
  void* D = nullptr;
  // op_Addr stores the address it was given for the operand, whereas op_Deref below copies the
  // pointer kept in the operand. Both end up at X, one directly and one through P. The base types
  // passed for op_Deref play no part in the result.
  OperatorRoutineLookup(op_Addr, ntUnknown, ntUnknown)(&D, &X, nullptr);
  EXPECT_EQ(D, &X);
  void* P = &X;
  void* E = nullptr;
  OperatorRoutineLookup(op_Deref, ntUInt8, ntRecord)(&E, &P, nullptr);
  EXPECT_EQ(E, &X);
}

// ---- Exact values --------------------------------------------------------

// A value as the bit pattern of its base type.
struct TBits {
  // The value sits in the low bits. Integers are converted with sign extension, so -1 becomes all
  // ones and suits any width after masking. The converting constructor is implicit on purpose of
  // use: rows can mix plain integers with S, D and Cur values.
  uint64_t Bits;
  template <class T>
    requires std::is_integral_v<T>
  TBits(T V) : Bits(static_cast<uint64_t>(V)) {}
  // A single fills just the low 32 bits, where a routine reading four bytes finds it.
  static TBits Sgl(float V) { return TBits(static_cast<uint64_t>(std::bit_cast<uint32_t>(V))); }
  static TBits Dbl(double V) { return TBits(std::bit_cast<uint64_t>(V)); }
  // Raw is the stored count of ten-thousandths, so Cur(15000) stands for 1.5.
  static TBits Cur(int64_t Raw) { return TBits(Raw); }
};
const auto S = TBits::Sgl;
const auto D = TBits::Dbl;
const auto Cur = TBits::Cur;

// Gives the storage size of a result. The default of 8 covers the 64-bit integers, doubles,
// currency and pointers; large sets take 32 bytes and so cannot go through Evaluate.
int WidthOf(ENoltBaseType T) {
  switch (T) {
    case ntUInt8: case ntInt8: case ntBoolean: case ntByteBool: case ntAnsiChar: return 1;
    case ntUInt16: case ntInt16: case ntWordBool: case ntWideChar: return 2;
    case ntUInt32: case ntInt32: case ntSingle: case ntLongBool: case ntSmallSet: return 4;
    default: return 8;
  }
}

// For a unary operator R is ntUnknown and Right is a filler that is not passed on.
struct TValueCase {
  EOperator Op;
  ENoltBaseType L;
  TBits Left;
  ENoltBaseType R;
  TBits Right;
  TBits Expected;
};

// Assignment cases give the source as the right value: the routine stores
// it (read through Left) into storage of the left type.
uint64_t Evaluate(const TValueCase& C) {
  // The fill pattern makes writes past the result visible. Operands are read from the first bytes
  // of a uint64, which matches their value on a little-endian machine.
  uint64_t Dest = 0x5A5A5A5A5A5A5A5Aull, Left = C.Left.Bits, Right = C.Right.Bits;
  // An assignment takes its source as the first operand, so Right goes where other operators get
  // Left, and the third pointer is null.
  if (C.Op == op_Assign) OperatorRoutineLookup(C.Op, C.L, C.R)(&Dest, &Right, nullptr);
  else OperatorRoutineLookup(C.Op, C.L, C.R)(&Dest, &Left, C.R == ntUnknown ? nullptr : &Right);
  return Dest;
}

void ExpectCases(std::initializer_list<TValueCase> Cases) {
  for (const TValueCase& C : Cases) {
    // Some assignments have a routine but no entry in the type table, so the destination type is
    // used directly.
    const ENoltBaseType Res = C.Op == op_Assign ? C.L : OperatorResultTypeLookup(C.Op, C.L, C.R);
    ASSERT_NE(Res, ntUnknown);
    const int W = WidthOf(Res);
    // Shifting a 64-bit value by 64 is undefined, so width 8 is handled apart. For width 2 the
    // mask is 0xFFFF.
    const uint64_t Mask = W == 8 ? ~0ull : ((1ull << (8 * W)) - 1);
    const uint64_t Got = Evaluate(C);
    EXPECT_EQ(Got & Mask, C.Expected.Bits & Mask)
        << NoltOperatorToString(C.Op) << " " << NoltTypeToString(C.L) << " " << NoltTypeToString(C.R);
    // The bytes above the result must still hold the fill pattern. On a packed value stack, a
    // wider write would damage the neighbouring value.
    if (W < 8) {
      EXPECT_EQ(Got & ~Mask, 0x5A5A5A5A5A5A5A5Aull & ~Mask) << "wrote beyond the result width";
    }
  }
}

// Comparisons deliver a LongBool whose true value has all bits set, so -1 is compared and not 1.
constexpr int64_t True = -1, False = 0;
constexpr uint64_t UMax = std::numeric_limits<uint64_t>::max();
constexpr int64_t IMin = std::numeric_limits<int64_t>::min();

TEST(NumericRoutines, Comparisons) {
  // Int64 against UInt64 compares as signed, so 2^63 counts as negative and is below 0. A smaller
  // signed type against UInt64 compares as unsigned, so Int32 -1 is greater than 5. Integers are
  // rounded before meeting a single: 16777217 becomes 16777216. The large UInt64 lies just under a
  // rounding midpoint and equals 2^64 because it goes through double first. With NaN, equality is
  // false and inequality true.
  ExpectCases({
      {op_cmp_Equal, ntInt8, -1, ntUInt64, UMax, True},
      {op_cmp_GreaterThan, ntInt32, -1, ntUInt64, 5, True},
      {op_cmp_GreaterThan, ntUInt64, 5, ntInt8, -1, False},
      {op_cmp_LessThan, ntInt64, -1, ntUInt64, 5, True},
      {op_cmp_LessThan, ntUInt64, 9223372036854775808ull, ntInt64, 0, True},
      {op_cmp_LessThan, ntUInt64, 9223372036854775808ull, ntUInt8, 5, False},
      {op_cmp_LessThan, ntInt8, -1, ntUInt32, 0, True},
      {op_cmp_Equal, ntInt32, 16777217, ntSingle, S(16777216.0f), True},
      {op_cmp_GreaterThan, ntSingle, S(0.1f), ntDouble, D(0.1), True},
      {op_cmp_Equal, ntCurrency, Cur(15000), ntDouble, D(1.5), True},
      {op_cmp_Equal, ntCurrency, Cur(1), ntDouble, D(0.0001), True},
      {op_cmp_Equal, ntCurrency, Cur(1), ntSingle, S(0.0001f), True},
      {op_cmp_Equal, ntUInt64, 18446743523953737727ull, ntSingle, S(18446744073709551616.0f), True},
      {op_cmp_Equal, ntDouble, D(NAN), ntDouble, D(NAN), False},
      {op_cmp_NotEqual, ntDouble, D(NAN), ntDouble, D(NAN), True},
      {op_cmp_LessThan, ntInt32, 0, ntSingle, S(NAN), False},
      {op_cmp_GreaterThan, ntAnsiChar, 200, ntAnsiChar, 100, True},
      {op_cmp_LessThanOrEqual, ntWideChar, 0x20AC, ntAnsiChar, 0x41, False},
  });
}

TEST(NumericRoutines, IntegerArithmeticWrapsAndShifts) {
  // Operands are widened before the operation: UInt32 XOR Int32 sign-extends the -1, which leaves
  // the upper 32 bits set. 2^63 DIV 2 depends on the divisor's type: UInt8 keeps it unsigned,
  // while Int8 makes it a signed division with a negative result. DIV truncates toward zero, so -7
  // gives -3 with remainder -1. Shift counts wrap at the result width, so 33 on 32 bits shifts by
  // 1 and -1 on Int64 by 63. SHR fills with zeros even for signed types.
  ExpectCases({
      {op_Minus, ntUInt8, 1, ntUInt8, 2, -1},
      {op_Plus, ntUInt64, 0, ntInt8, -1, UMax},
      {op_Plus, ntInt64, 9223372036854775807, ntInt8, 1, IMin},
      {op_Multiply, ntInt32, 2147483647, ntInt32, 2147483647, 4611686014132420609},
      {op_XOR, ntUInt32, 4294967295u, ntInt32, -1, -4294967296},
      {op_AND, ntUInt8, 255, ntInt8, -1, 255},
      {op_OR, ntUInt8, 1, ntInt8, -128, -127},
      {op_DIV, ntUInt64, 9223372036854775808ull, ntUInt8, 2, 4611686018427387904},
      {op_DIV, ntUInt64, 9223372036854775808ull, ntInt8, 2, -4611686018427387904},
      {op_DIV, ntInt8, -7, ntInt8, 2, -3},
      {op_MOD, ntInt8, -7, ntInt8, 2, -1},
      {op_SHL, ntUInt8, 1, ntUInt8, 32, 1},
      {op_SHL, ntUInt8, 1, ntUInt8, 33, 2},
      {op_SHL, ntInt16, 1, ntUInt8, 31, -2147483648},
      {op_SHL, ntInt64, 1, ntInt8, -1, IMin},
      {op_SHR, ntInt64, -1, ntUInt8, 1, 9223372036854775807},
      {op_SHR, ntInt8, -1, ntUInt8, 1, 2147483647},
      {op_NOT, ntUInt8, 5, ntUnknown, 0, 250},
      {op_NOT, ntInt32, 0, ntUnknown, 0, -1},
      {op_UnaryMinus, ntUInt32, 5, ntUnknown, 0, -5},
      {op_UnaryMinus, ntUInt64, 5, ntUnknown, 0, 0 - 5ull},
      {op_UnaryMinus, ntInt64, IMin, ntUnknown, 0, IMin},
  });
}

TEST(NumericRoutines, FloatsCurrencyAndPowers) {
  // Currency results round to ten-thousandths, ties to even: 1 + 0.00005 stays 10000 and 1 +
  // 0.00015 becomes 10002. The / operator does not raise on zero: a double gives infinity and a
  // currency stores the lowest int64. A signed exponent makes an integer power a double, so 2 to
  // the -1 is 0.5. With an unsigned one the result wraps: 2 to the 4294967295 leaves 0.
  ExpectCases({
      {op_Divide, ntInt32, 1, ntInt32, 3, D(1.0 / 3.0)},
      {op_Divide, ntSingle, S(1.0f), ntInt32, 3, S(1.0f / 3.0f)},
      {op_Plus, ntSingle, S(0.1f), ntDouble, D(0.1), D(0.20000000149011612)},
      {op_Divide, ntDouble, D(1), ntInt8, 0, D(INFINITY)},
      {op_UnaryMinus, ntDouble, D(0), ntUnknown, 0, D(-0.0)},
      {op_Multiply, ntCurrency, Cur(15000), ntCurrency, Cur(15000), Cur(22500)},
      {op_Divide, ntCurrency, Cur(10000), ntCurrency, Cur(30000), Cur(3333)},
      {op_Plus, ntCurrency, Cur(10000), ntDouble, D(0.00005), Cur(10000)},
      {op_Plus, ntCurrency, Cur(10000), ntDouble, D(0.00015), Cur(10002)},
      {op_Divide, ntCurrency, Cur(10000), ntCurrency, Cur(0), Cur(IMin)},
      {op_Power, ntUInt8, 2, ntInt8, -1, D(0.5)},
      {op_Power, ntUInt8, 0, ntUInt8, 0, 1},
      {op_Power, ntInt32, 2, ntUInt32, 4294967295u, 0},
      {op_Power, ntDouble, D(2), ntInt32, 10, D(1024)},
      {op_Power, ntCurrency, Cur(15000), ntUInt8, 2, Cur(22500)},
      // Integer powers wrap modulo 2^64 with the full exponent.
      {op_Power, ntUInt64, 3, ntUInt8, 40, 12157665459056928801ull},
      {op_Power, ntUInt8, 3, ntUInt8, 40, 12157665459056928801ull & 0xFFFFFFFF},
      {op_Power, ntInt64, -2, ntUInt64, 63, IMin},
  });
}

TEST(NumericRoutines, NegativeBaseWithFractionalExponentIsNaN) {
  double Dest = 0, Base = -8, Exponent = 0.5;
  // The result is a quiet NaN in Dest, and no error is raised.
  OperatorRoutineLookup(op_Power, ntDouble, ntDouble)(&Dest, &Base, &Exponent);
  EXPECT_TRUE(std::isnan(Dest));
}

TEST(NumericRoutines, Assignments) {
  // Integers keep their low bits: 300 into Int8 is 300 - 256 = 44. A WideChar likewise keeps its
  // low byte. Assigning 0.00015 gives 1 raw unit, though adding it to 1 in the test above gives 2
  // units, so the two paths cannot be swapped. The largest Int64 does not wrap when scaled to
  // currency, which would give -10000, but stores the lowest value.
  ExpectCases({
      {op_Assign, ntUInt8, 0, ntInt64, -1, 255},
      {op_Assign, ntInt8, 0, ntInt64, 300, 44},
      {op_Assign, ntInt16, 0, ntUInt32, 65535u, -1},
      {op_Assign, ntUInt32, 0, ntInt8, -1, 4294967295u},
      {op_Assign, ntUInt64, 0, ntInt8, -1, UMax},
      {op_Assign, ntSingle, 0, ntInt32, 16777217, S(16777216.0f)},
      {op_Assign, ntDouble, 0, ntUInt64, UMax, D(18446744073709551616.0)},
      {op_Assign, ntCurrency, 0, ntDouble, D(0.00005), Cur(0)},
      {op_Assign, ntCurrency, 0, ntDouble, D(0.00015), Cur(1)},
      {op_Assign, ntCurrency, 0, ntSingle, S(0.1f), Cur(1000)},
      {op_Assign, ntCurrency, 0, ntInt64, 9223372036854775807, Cur(IMin)},
      {op_Assign, ntDouble, 0, ntCurrency, Cur(1), D(0.0001)},
      {op_Assign, ntAnsiChar, 0, ntWideChar, 0x20AC, 0xAC},
      {op_Assign, ntWideChar, 0, ntAnsiChar, 0xE9, 0xE9},
  });
}

TEST(NumericRoutines, IntegerDivisionByZeroRaises) {
  for (auto [Op, L, R] : {std::tuple{op_DIV, ntInt32, ntInt32}, {op_MOD, ntUInt64, ntUInt8}, {op_DIV, ntInt64, ntInt8}}) {
    // The first two cases divide 7 by 0. The third divides the lowest Int64 by -1, whose quotient
    // 2^63 does not fit, and it has to raise the same error instead of trapping in the processor.
    int64_t Left = Op == op_DIV && L == ntInt64 ? IMin : 7, Right = R == ntInt8 && L == ntInt64 ? -1 : 0;
    uint64_t Dest = 42;
    try {
      OperatorRoutineLookup(Op, L, R)(&Dest, &Left, &Right);
      ADD_FAILURE() << "no error";
    } catch (const nlException& E) {
      EXPECT_EQ(E.Message(), "Division by zero");
    }
    // The divisor is checked before anything is stored, so the destination keeps its 42.
    EXPECT_EQ(Dest, 42u);
  }
}

TEST(NumericRoutines, UnalignedOperandsAndResultInPlace) {
  // Operands on the value stack are packed; the result may overwrite one.
  alignas(8) uint8_t Stack[32] = {};
  const int64_t A = 40, B = 2;
  // Offsets 3 and 11 are both misaligned for an int64, so the routine cannot assume alignment. The
  // destination is also the left operand, which means both values must be read before the sum is
  // written.
  std::memcpy(Stack + 3, &A, 8);
  std::memcpy(Stack + 11, &B, 8);
  OperatorRoutineLookup(op_Plus, ntInt64, ntInt64)(Stack + 3, Stack + 3, Stack + 11);
  int64_t R;
  std::memcpy(&R, Stack + 3, 8);
  EXPECT_EQ(R, 42);
}

// ---- Booleans, pointers, sets --------------------------------------------

TEST(OrdinalRoutines, BooleansReadTheirWholeWidth) {
  // Any nonzero bit makes an operand true, over its full width: WordBool 0x0100 becomes Boolean 1
  // although its low byte is zero. What gets stored depends on the type, 1 for Boolean and all
  // ones for the others here. Comparisons work on truth and not on bits, so ByteBool 1 equals
  // 0xFF, and WordBool 1 >= LongBool 5 holds.
  ExpectCases({
      {op_NOT, ntBoolean, 2, ntUnknown, 0, 0},
      {op_NOT, ntByteBool, 2, ntUnknown, 0, 0},
      {op_NOT, ntWordBool, 0, ntUnknown, 0, 0xFFFF},
      {op_Assign, ntBoolean, 0, ntWordBool, 0x0100, 1},
      {op_Assign, ntByteBool, 0, ntBoolean, 1, 0xFF},
      {op_Assign, ntLongBool, 0, ntBoolean, 1, 0xFFFFFFFF},
      {op_cmp_Equal, ntLongBool, 0xFFFFFFFF, ntBoolean, 1, True},
      {op_cmp_Equal, ntByteBool, 1, ntByteBool, 0xFF, True},
      {op_cmp_LessThan, ntBoolean, 0, ntBoolean, 1, True},
      {op_cmp_LessThanOrEqual, ntBoolean, 1, ntBoolean, 0, False},
      {op_cmp_GreaterThanOrEqual, ntWordBool, 1, ntLongBool, 5, True},
      {op_XOR, ntWordBool, 0x100, ntByteBool, 1, False},
  });
}

TEST(OrdinalRoutines, PointersAndSets) {
  // An offset follows its own type: Int8 -1 moves the pointer back, UInt8 255 moves it forward.
  // Pointers compare as unsigned. On sets, <= tests for a subset, minus is difference and times is
  // intersection. Membership of an element outside 0..31 is false even in a full set, but adding
  // one wraps instead: 33 sets bit 1, turning 1 into 3.
  const uint64_t P = 0x1000;
  ExpectCases({
      {op_Plus, ntPointer, P, ntInt8, -1, P - 1},
      {op_Plus, ntPointer, P, ntUInt8, 255, P + 255},
      {op_Minus, ntPointer, P, ntInt16, 16, P - 16},
      {op_cmp_GreaterThan, ntPointer, 0xFFFFFFFFFFFFFFF0ull, ntPointer, 0x10, True},
      {op_cmp_Equal, ntDynArray, 0, ntPointer, 0, True},
      {op_cmp_Equal, ntImportedMethod, 0, ntImportedMethod, 0, True},
      {op_cmp_Equal, ntSmallSet, 0b1010, ntSmallSet, 0b1010, True},
      {op_cmp_GreaterThanOrEqual, ntSmallSet, 0b1010, ntSmallSet, 0b1000, True},
      {op_cmp_LessThanOrEqual, ntSmallSet, 0b1000, ntSmallSet, 0b1010, True},
      {op_cmp_LessThanOrEqual, ntSmallSet, 0b0001, ntSmallSet, 0b1010, False},
      {op_IN, ntUInt8, 31, ntSmallSet, 0x80000000u, True},
      {op_IN, ntAnsiChar, 'a', ntSmallSet, 0xFFFFFFFF, False},
      {op_IN, ntInt8, -1, ntSmallSet, 0xFFFFFFFF, False},
      {op_Plus, ntSmallSet, 1, ntInt32, 33, 3},
      {op_Minus, ntSmallSet, 0b111, ntSmallSet, 0b010, 0b101},
      {op_Multiply, ntSmallSet, 0b110, ntSmallSet, 0b011, 0b010},
  });
}

TEST(OrdinalRoutines, LargeSets) {
  uint8_t Set[32] = {}, Dest[32];
  int32_t Element = 200;
  OperatorRoutineLookup(op_Plus, ntLargeSet, ntInt32)(Dest, Set, &Element);
  // Element 200 lands in byte 200 / 8 = 25 at bit 0. The source set has its own storage here, and
  // all 32 result bytes are checked because Dest starts uninitialized.
  for (int I = 0; I < 32; ++I) EXPECT_EQ(Dest[I], I == 25 ? 1 : 0);
  int32_t In = 0;
  uint16_t Wide = 200;
  OperatorRoutineLookup(op_IN, ntWideChar, ntLargeSet)(&In, &Wide, Dest);
  EXPECT_EQ(In, -1);
  // 256 is one past the last element, so it must give false without reading beyond the 32 bytes.
  int32_t Outside = 256;
  OperatorRoutineLookup(op_IN, ntInt32, ntLargeSet)(&In, &Outside, Dest);
  EXPECT_EQ(In, 0);
}

TEST(OrdinalRoutines, MethodPairs) {
  // This mirrors the layout the routines write: the code address first, then the data pointer.
  struct TPair {
    void* Code;
    void* Data;
  };
  int Self = 0, Other = 0;
  void* Code = reinterpret_cast<void*>(0x40);
  TPair Pair{};
  // The two operands are treated differently: the code address is read from the variable passed,
  // while the data operand is taken as the pointer itself.
  OperatorRoutines[op_Dot][ntUnknown][ntPointer](&Pair, &Code, &Self);
  EXPECT_EQ(Pair.Code, Code);
  EXPECT_EQ(Pair.Data, &Self);
  // A null code operand gives a pair with no code instead of being read through.
  OperatorRoutines[op_Dot][ntUnknown][ntPointer](&Pair, nullptr, &Self);
  EXPECT_EQ(Pair.Code, nullptr);
  TPair A{Code, &Self}, B{nullptr, &Other};
  TPair Rebound{};
  // The code comes from the first pair and the data from the second. With a null second operand
  // the first pair keeps its own data.
  OperatorRoutines[op_Index][ntUnknown][ntPointer](&Rebound, &A, &B);
  EXPECT_EQ(Rebound.Code, Code);
  EXPECT_EQ(Rebound.Data, &Other);
  OperatorRoutines[op_Index][ntUnknown][ntPointer](&Rebound, &A, nullptr);
  EXPECT_EQ(Rebound.Data, &Self);
}

// ---- Length, index check, pointer index -------------------------------------

TEST(LengthAndIndexRoutines, LengthsOfNilAndFilledValues) {
  void* Nil = nullptr;
  void* Array = NoltArrayAllocate(3, 4);
  void* Text = NoltAnsiStringFrom("abcd", 4);
  int64_t Out = 99;
  GetDynArrayLengthRoutine()(&Out, &Nil, nullptr);
  EXPECT_EQ(Out, 0);
  // A nil array has length 0 and therefore high -1, so a loop from 0 to high does not run. Strings
  // count from 1, and their high equals their length, 0 for nil.
  GetDynArrayHighRoutine()(&Out, &Nil, nullptr);
  EXPECT_EQ(Out, -1);
  GetStringHighRoutine()(&Out, &Nil, nullptr);
  EXPECT_EQ(Out, 0);
  GetDynArrayLengthRoutine()(&Out, &Array, nullptr);
  EXPECT_EQ(Out, 3);
  GetDynArrayHighRoutine()(&Out, &Array, nullptr);
  EXPECT_EQ(Out, 2);
  GetStringLengthRoutine()(&Out, &Text, nullptr);
  EXPECT_EQ(Out, 4);
  NoltArrayRelease(Array);
  NoltStringRelease(Text);
}

TEST(LengthAndIndexRoutines, IndexChecks) {
  void* Nil = nullptr;
  void* Array = NoltArrayAllocate(3, 4);
  // Index is passed as 64 bits, but the routine reads it as type T. That is why 0xFF shows up as
  // -1 for ntInt8, and why all ones stay a large positive number for ntUInt64.
  auto Check = [](void* A, ENoltBaseType T, uint64_t Index) -> std::string {
    try {
      GetIndexCheckRoutine(T)(nullptr, &A, &Index);
      return "";
    } catch (const nlException& E) {
      return E.Message();
    }
  };
  // A nil array is checked like an empty one, with high -1, so even index 0 raises and nil is not
  // read through.
  EXPECT_EQ(Check(Nil, ntInt32, 0), "Index out of range (index:0, low:0, high:-1)");
  for (uint64_t I : {0, 1, 2}) EXPECT_EQ(Check(Array, ntUInt8, I), "");
  EXPECT_EQ(Check(Array, ntInt64, 3), "Index out of range (index:3, low:0, high:2)");
  EXPECT_EQ(Check(Array, ntInt8, 0xFF), "Index out of range (index:-1, low:0, high:2)");
  EXPECT_EQ(Check(Array, ntUInt64, ~0ull), "Index out of range (index:18446744073709551615, low:0, high:2)");
  // An unsuitable index type is refused when the routine is requested, before any index exists.
  EXPECT_THROW(GetIndexCheckRoutine(ntDouble), nlException);
  NoltArrayRelease(Array);
}

TEST(LengthAndIndexRoutines, PointerIndex) {
  uint8_t Block[256];
  // Starting in the middle of the block keeps both the negative and the positive step inside it.
  // Index -2 with size 24 moves back 48 bytes, and index 3 with size 8 moves forward 24.
  void* P = Block + 128;
  void* Out = nullptr;
  int16_t Index = -2;
  GetPointerIndexRoutine(24, ntInt16)(&Out, &P, &Index);
  EXPECT_EQ(Out, Block + 128 - 48);
  uint8_t Up = 3;
  GetPointerIndexRoutine(8, ntUInt8)(&Out, &P, &Up);
  EXPECT_EQ(Out, Block + 128 + 24);
  try {
    // Element size 12 raises in the getter itself, whereas 24 and 8 are accepted, so callers need
    // another way to index such elements.
    GetPointerIndexRoutine(12, ntInt32);
    FAIL();
  } catch (const nlException& E) {
    EXPECT_EQ(E.Message(), "It's impossible!");
  }
}

TEST(OrdinalRoutines, DynamicArrayAssignmentTakesAReference) {
  void* Array = NoltArrayAllocate(2, 8);
  void* Target = nullptr;
  // Assignment copies the pointer and adds a reference, so both variables share one array with
  // count 2. The elements are not copied.
  OperatorRoutines[op_Assign][ntDynArray][ntDynArray](&Target, &Array, nullptr);
  EXPECT_EQ(NoltRefCount(Array), 2);
  // Assigning an array to a variable that already holds it must leave the count at 2. Then the two
  // releases below match the two references.
  OperatorRoutines[op_Assign][ntDynArray][ntDynArray](&Target, &Array, nullptr);
  EXPECT_EQ(NoltRefCount(Array), 2);  // already held: unchanged
  NoltArrayRelease(Target);
  NoltArrayRelease(Array);
}

}  // namespace
