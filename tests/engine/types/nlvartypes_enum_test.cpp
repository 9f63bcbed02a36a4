/*
 * Exercises integer subranges, enumerations and boolean types through the compiler that the
 * fixture supplies as C. Types are built or fetched first, then values are made from text or
 * numbers and read back, and error cases compare the raised message through ErrorOf. Enumerations
 * built on the stack are declared before the values made from them, so those values are destroyed
 * first. Types that hold constants or value arrays are handed to C instead.
 */
#include "engine/types/nlvartypes_enum.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/types/nlvartypes_compiler.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

class EnumTest : public NoltCompilerTest {
protected:
};

// Both bounds decide the type, not the width alone: 0..200 gives Int16 although an unsigned byte
// could hold it, while 200..250 gives UInt8.
TEST_F(EnumTest, RangeIntegerTypes) {
  struct Row {
    int64_t Lo, Hi;
    ENoltBaseType Type;
  } rows[] = {{0, 100, ntInt8},   {0, 200, ntInt16},      {0, 1000, ntInt16}, {0, 40000, ntInt32},
              {-5, 5, ntInt8},    {-1, 4000000000, ntInt64}, {200, 250, ntUInt8}};
  for (const Row& r : rows) EXPECT_EQ(DetermineRangeIntType(r.Lo, r.Hi), r.Type) << r.Lo << ".." << r.Hi;
}

TEST_F(EnumTest, SubRangeChecksConstantsAgainstItsBounds) {
  // The compiler owns types whose constants it holds.
  TNoltType_SubRange& range = *C.addManaged(new TNoltType_SubRange({1, 10}, &C, nullptr));
  EXPECT_EQ(range.TypeText(), "1..10");
  EXPECT_EQ(range.BaseType, ntInt8);
  // The delete is reached only if no error is raised, so a failing check does not leak the value
  // as well.
  EXPECT_EQ(ErrorOf([&] { delete range.NewGlobalVarOf(11); }), "Out of type range (value:11, low:1, high:10)");
  TVarPtr five(range.NewGlobalVarFromString("5"));
  EXPECT_EQ(five->ValueToInt(), 5);
  EXPECT_EQ(range.LowConstant()->ValueToInt(), 1);
  EXPECT_EQ(range.HighConstant()->ValueToInt(), 10);
}

TEST_F(EnumTest, MembersGapsAndTexts) {
  TNoltType_Enum e(&C, nullptr, false, "TE");
  e.addMember(5, "a");
  // A member without a number takes the previous value plus one, here 6. Values 7 and 8 stay
  // unnamed, which makes GapCount 2 once c = 9 is added.
  e.addMember("b");
  e.addMember(9, "c");
  EXPECT_EQ(e.Range.Lo, 5);
  EXPECT_EQ(e.Range.Hi, 9);
  EXPECT_EQ(e.GapCount, 2);
  EXPECT_EQ(e.TypeText(), "(a=5, b=6, c=9)");
  EXPECT_EQ(e.Size(), 4);
  // ValueToString reads through an untyped pointer, so v has to be as wide as Size(), four bytes.
  uint32_t v = 7;
  EXPECT_EQ(e.ValueToString(&v), "TE(7)");
  v = 6;
  EXPECT_EQ(e.ValueToString(&v), "b");
  TNoltType_Enum anon(&C);
  anon.addMember(5, "a");
  anon.addMember(9, "c");
  v = 7;
  EXPECT_EQ(anon.ValueToString(&v), "InvalidEnum");

  TVarPtr b(e.NewGlobalVarFromString("B"));
  EXPECT_EQ(b->ValueToInt(), 6);
  // An unknown name is reported as a range error carrying 4, one below the low bound 5.
  EXPECT_EQ(ErrorOf([&] { delete e.NewGlobalVarFromString("zz"); }), "Out of type range (value:4, low:5, high:9)");
  // Values must rise strictly, so a second 9 is refused. The next check uses 10, which passes that
  // rule and so gets as far as the duplicate name, compared without regard to case.
  EXPECT_EQ(ErrorOf([&] { e.addMember(9, "d"); }), "Expression is not a valid range");
  EXPECT_EQ(ErrorOf([&] { e.addMember(10, "A"); }), "Duplicate declaration \"A\"");
  TNoltType_Enum negative(&C);
  EXPECT_EQ(ErrorOf([&] { negative.addMember(-1, "a"); }), "Expression is not a valid range");
}

TEST_F(EnumTest, ValueArraysListEveryValueOnce) {
  auto* range = C.addManaged(new TNoltType_SubRange({3, 6}, &C, nullptr));
  TNoltGlobalVar* values = range->ValueArray();
  // The second call returns the same array, so callers share it and must not delete it.
  EXPECT_EQ(range->ValueArray(), values);
  EXPECT_EQ(values->ValueToString(), "[3, 4, 5, 6]");
  auto* e = C.addManaged(new TNoltType_Enum(&C, nullptr, false, "TE"));
  e->addMember(5, "a");
  e->addMember(9, "c");
  // Gaps are skipped: the range 5..9 spans five values, but the array holds the two declared
  // members.
  EXPECT_EQ(e->ValueArray()->ValueToString(), "[a, c]");
}

TEST_F(EnumTest, SmallAndLargeEnumerations) {
  TNoltType_Enum e(&C);
  // Members m0 to m31 take the values 0 to 31 and still fit the small form. Adding m32 changes
  // BaseType in place, so it is not final until the last member is in.
  for (int i = 0; i < 32; ++i) e.addMember("m" + std::to_string(i));
  EXPECT_EQ(e.BaseType, ntSmallEnum);
  e.addMember("m32");
  EXPECT_EQ(e.BaseType, ntLargeEnum);
  EXPECT_EQ(e.Range.Hi, 32);
}

// Members are found by name, not by comparing with every member before:
// 100,000 of them take a moment, and a clone finds them too.
TEST_F(EnumTest, ManyMembersAreFoundInAnyLetterCase) {
  constexpr int Count = 100000;
  TNoltType_Enum e(&C);
  for (int i = 0; i < Count; ++i) e.addMember("Member" + std::to_string(i));
  EXPECT_EQ(e.MemberIndex("MEMBER99999"), Count - 1);
  EXPECT_EQ(e.MemberIndex("member0"), 0);
  EXPECT_EQ(e.MemberIndex("Member100000"), -1);
  EXPECT_EQ(ErrorOf([&] { e.addMember("mEMBER5"); }), "Duplicate declaration \"mEMBER5\"");
  for (bool deep : {false, true}) {
    std::unique_ptr<TNoltType> clone(e.Clone(deep));
    EXPECT_EQ(static_cast<TNoltType_Enum*>(clone.get())->MemberIndex("member77"), 77) << deep;
  }
}

TEST_F(EnumTest, EnumerationOperatorsGoThroughIntegers) {
  TNoltType_Enum e(&C);
  e.addMember("a");
  e.addMember("b");
  e.addMember("c");
  TVarPtr a(e.NewGlobalVarFromString("a")), b(e.NewGlobalVarFromString("b"));
  TVarPtr eq(e.EvalConst(op_cmp_Equal, a.get(), b.get(), 0));
  EXPECT_EQ(eq->ValueToInt(), 0);
  EXPECT_EQ(e.ResultType(op_Plus, T(ntInt32), 0), &e);
  // a is 0, and 0 + 2 gives 2, the value of c. The sum is converted back to the enumeration
  // instead of staying an Int32.
  TVarPtr next(e.EvalConst(op_Plus, a.get(), C.getConstant("2", ntInt32), 0));
  EXPECT_EQ(next->VarType, &e);
  EXPECT_EQ(next->ValueToString(), "c");
  EXPECT_EQ(a->VarType, &e);  // operand types are restored
}

TEST_F(EnumTest, Booleans) {
  auto* boolean = T(ntBoolean);
  EXPECT_EQ(boolean->TypeText(), "(False=0, True=1)");
  // Making a value normalises it, so 5 is stored as 1. The raw byte 2 below bypasses that step and
  // prints with its number.
  TVarPtr t(static_cast<TNoltType_Boolean*>(boolean)->NewGlobalVarOf(5));
  EXPECT_EQ(t->ValueToInt(), 1);
  uint8_t two = 2;
  EXPECT_EQ(boolean->ValueToString(&two), "True(2)");

  auto* byteBool = static_cast<TNoltType_Bool*>(T(ntByteBool));
  EXPECT_EQ(byteBool->TypeText(), "False..True(255)");
  auto* longBool = static_cast<TNoltType_Bool*>(T(ntLongBool));
  TVarPtr lt(longBool->NewGlobalVarOf(1));
  // True fills the whole LongBool with one bits, so 1 is stored as 4294967295.
  EXPECT_EQ(lt->Value<uint32_t>(), 4294967295u);
  EXPECT_EQ(lt->ValueToString(), "True(4294967295)");
  EXPECT_EQ(longBool->Size(), 4);

  // The comparison result of integers reads as a wide boolean.
  TVarPtr cmp(T(ntInt32)->EvalConst(op_cmp_Equal, C.getConstant("1", ntInt32), C.getConstant("1", ntInt32), 0));
  // The check accepts any boolean type and relies on ntBoolean to ntLongBool being contiguous in
  // the enumeration of base types.
  ASSERT_TRUE(cmp->BaseType() >= ntBoolean && cmp->BaseType() <= ntLongBool);
  TVarPtr negated(cmp->VarType->EvalConst(op_NOT, cmp.get(), nullptr, 0));
  EXPECT_EQ(negated->ValueToInt(), 0);
}

}  // namespace
