#include "engine/types/nlvartypes_set.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/types/nlvartypes_compiler.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

class SetTest : public NoltCompilerTest {
protected:
  TNoltType_SubRange* Range(int64_t lo, int64_t hi) {
    return C.addManaged(new TNoltType_SubRange({lo, hi}, &C, nullptr));
  }
  TNoltType_Set* Set(TNoltType_SubRange* r) { return C.addManaged(new TNoltType_Set(r, &C)); }
};

TEST_F(SetTest, SmallAndLargeSetsAndRangeLimits) {
  struct Row {
    int64_t Lo, Hi;
    ENoltBaseType Kind;
    int64_t Size;
  } rows[] = {{0, 31, ntSmallSet, 4}, {0, 32, ntLargeSet, 32}, {10, 20, ntSmallSet, 4}};
  for (const Row& r : rows) {
    auto* s = Set(Range(r.Lo, r.Hi));
    EXPECT_EQ(s->BaseType, r.Kind);
    EXPECT_EQ(s->Size(), r.Size);
  }
  EXPECT_EQ(ErrorOf([&] { Set(Range(-1, 5)); }), "Out of type range (value:-1, low:0, high:255)");
  EXPECT_EQ(ErrorOf([&] { Set(Range(0, 256)); }), "Out of type range (value:256, low:0, high:255)");
  auto* e = C.addManaged(new TNoltType_Enum(&C));
  for (int i = 0; i < 33; ++i) e->addMember("m" + std::to_string(i));
  EXPECT_EQ(Set(e)->BaseType, ntLargeSet);
  EXPECT_EQ(Set(Range(0, 10))->TypeText(), "set of 0..10");
}

TEST_F(SetTest, ValuesTextsAndOutOfRangeElements) {
  auto* e = C.addManaged(new TNoltType_Enum(&C));
  e->addMember("a");
  e->addMember("b");
  e->addMember("c");
  auto* s = Set(e);
  EXPECT_EQ(s->TypeText(), "set of (a=0, b=1, c=2)");
  TVarPtr ac(s->NewGlobalVarOf({0, 2}));
  EXPECT_EQ(ac->ValueToString(), "[a, c]");
  TVarPtr none(s->NewGlobalVarOf({}));
  EXPECT_EQ(none->ValueToString(), "[]");
  // 33 in a small set would land on bit 1: refused.
  auto* small = Set(Range(0, 20));
  EXPECT_EQ(ErrorOf([&] { delete small->NewGlobalVarOf({1, 33}); }), "Out of type range (value:33, low:0, high:20)");
  auto* large = Set(Range(0, 200));
  TVarPtr big(large->NewGlobalVarOf({1, 199}));
  EXPECT_EQ(big->ValueToString(), "[1, 199]");
}

TEST_F(SetTest, OperatorsNeedTheSameSetType) {
  auto* s10 = Set(Range(0, 10));
  auto* s20 = Set(Range(0, 20));
  EXPECT_EQ(s10->ResultType(op_Assign, s20, 0), nullptr);
  EXPECT_EQ(s10->ResultType(op_Plus, s10, 0), s10);
  TVarPtr x(s10->NewGlobalVarOf({1, 2})), y(s10->NewGlobalVarOf({2, 3}));
  TVarPtr both(s10->EvalConst(op_Multiply, x.get(), y.get(), 0));
  EXPECT_EQ(both->ValueToString(), "[2]");
  EXPECT_EQ(C.getTypeVar(s10), C.getTypeVar(s10->Range));
}

}  // namespace
