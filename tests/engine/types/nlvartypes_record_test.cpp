#include "engine/types/nlvartypes_record.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/types/nlvartypes_compiler.h"

namespace {

class RecordTest : public ::testing::Test {
protected:
  TNoltCompilerBase C;
  TNoltType* T(ENoltBaseType bt) { return C.getBaseType(bt); }
  std::unique_ptr<TNoltType_Record> Record(std::initializer_list<std::pair<const char*, ENoltBaseType>> fields,
                                           uint16_t alignment) {
    auto r = std::make_unique<TNoltType_Record>(&C);
    for (auto& [name, bt] : fields) r->addField(T(bt), name, alignment);
    return r;
  }
  TNoltGlobalVar* Name(const char* n) { return C.getConstant(n, ntAnsiString); }
};

TEST_F(RecordTest, LayoutByAlignment) {
  struct Row {
    uint16_t Alignment;
    int64_t OffsetOfB, Size;
  } rows[] = {{8, 4, 8}, {1, 1, 5}, {2, 2, 6}};
  for (const Row& row : rows) {
    auto r = Record({{"a", ntUInt8}, {"b", ntInt32}}, row.Alignment);
    EXPECT_EQ(r->Field("B").Offset, row.OffsetOfB) << row.Alignment;
    EXPECT_EQ(r->Size(), row.Size) << row.Alignment;
  }
  auto mixed = Record({{"a", ntInt32}, {"b", ntDouble}, {"c", ntUInt8}}, 8);
  EXPECT_EQ(mixed->Field("b").Offset, 8);
  EXPECT_EQ(mixed->Field("c").Offset, 16);
  EXPECT_EQ(mixed->Size(), 24);
  EXPECT_EQ(mixed->PaddingSize(), 4 + 7);
  EXPECT_EQ(mixed->TypeText(), "record [0]A: Int32; [8]B: Double; [16]C: UInt8; end");
  auto packed = Record({{"a", ntUInt8}, {"b", ntInt32}}, 1);
  EXPECT_EQ(packed->PaddingSize(), 0);
  EXPECT_EQ(packed->Field("missing").FieldType, nullptr);
  EXPECT_EQ(packed->Field("missing").Offset, 65535);
}

TEST_F(RecordTest, FieldsBeyondTheSixteenBitOffsetAreRefused) {
  TNoltType_Record big(&C);
  struct TBlock : TNoltType {
    using TNoltType::TNoltType;
    int64_t Size() override { return 65530; }
  } block(ntStaticArray, &C);
  big.addField(&block, "head", 1);
  big.addField(T(ntInt32), "fits", 1);  // ends exactly at 65534
  EXPECT_THROW(big.addField(T(ntInt32), "tail", 1), nlException);
  EXPECT_THROW(big.addField(T(ntInt32), "FITS", 1), nlException);  // duplicate, any case
}

TEST_F(RecordTest, FoldingFieldsAssignmentAndEquality) {
  auto r = Record({{"a", ntInt32}, {"b", ntAnsiString}}, 8);
  std::unique_ptr<TNoltGlobalVar> x(r->NewRecordVar("x")), y(r->NewRecordVar("y"));
  std::unique_ptr<TNoltGlobalVar> xa(r->EvalConst(op_Dot, x.get(), Name("A"), 0));
  EXPECT_EQ(xa->Ptr, x->Ptr);
  EXPECT_TRUE(xa->Writeable());
  std::unique_ptr<TNoltGlobalVar> xb(r->EvalConst(op_Dot, x.get(), Name("b"), 0));
  T(ntInt32)->EvalConst(op_Assign, xa.get(), C.getConstant("7", ntInt32), 0);
  T(ntAnsiString)->EvalConst(op_Assign, xb.get(), C.getConstant("hi", ntAnsiString), 0);
  EXPECT_EQ(x->ValueToString(), "{A = 7, B = \"hi\"}");

  EXPECT_EQ(r->ResultType(op_Assign, r.get(), 0), r.get());
  EXPECT_EQ(r->EvalConst(op_Assign, y.get(), x.get(), 0), y.get());
  EXPECT_EQ(y->ValueToString(), "{A = 7, B = \"hi\"}");
  std::unique_ptr<TNoltGlobalVar> eq(r->EvalConst(op_cmp_Equal, x.get(), y.get(), 0));
  EXPECT_NE(eq->ValueToInt(), 0);
  T(ntInt32)->EvalConst(op_Assign, xa.get(), C.getConstant("8", ntInt32), 0);
  std::unique_ptr<TNoltGlobalVar> ne(r->EvalConst(op_cmp_NotEqual, x.get(), y.get(), 0));
  EXPECT_NE(ne->ValueToInt(), 0);

  auto other = Record({{"a", ntInt32}, {"c", ntAnsiString}}, 8);
  EXPECT_EQ(r->ResultType(op_Assign, other.get(), 0), nullptr);  // names must match
}

TEST_F(RecordTest, DeepCloneOwnsItsFieldsShallowSharesThem) {
  auto r = Record({{"a", ntInt32}}, 8);
  std::unique_ptr<TNoltType_Record> deep(static_cast<TNoltType_Record*>(r->Clone(true)));
  deep->addField(T(ntInt64), "b", 8);
  EXPECT_EQ(r->FieldMap->Count(), 1);
  EXPECT_EQ(deep->Size(), 16);
  std::unique_ptr<TNoltType_Record> shallow(static_cast<TNoltType_Record*>(r->Clone(false)));
  EXPECT_EQ(shallow->FieldMap, r->FieldMap);
  EXPECT_TRUE(r->SameType(shallow.get(), false));
}

}  // namespace
