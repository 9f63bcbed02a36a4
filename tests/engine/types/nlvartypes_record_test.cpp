#include "engine/types/nlvartypes_record.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>
#include <tuple>

#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_array.h"
#include "engine/types/nlvartypes_compiler.h"

namespace {

class RecordTest : public NoltCompilerTest {
protected:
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

TEST_F(RecordTest, FieldAlignmentByFieldType) {
  auto* int16s = C.addManaged(new TNoltType_StaticArray(0, 2, T(ntInt16), &C));
  auto* inner = C.addManaged(new TNoltType_Record(&C));
  inner->addField(T(ntInt32), "x", 8);
  struct Row {
    TNoltType* Field;
    int64_t Offset;
  } rows[] = {{T(ntCurrency), 8}, {T(ntVariant), 8}, {int16s, 2}, {inner, 4}, {T(ntShortString), 1}};
  for (const Row& row : rows) {
    TNoltType_Record r(&C);
    r.addField(T(ntUInt8), "a", 8);
    r.addField(row.Field, "b", 8);
    EXPECT_EQ(r.Field("b").Offset, row.Offset) << row.Field->TypeText();
  }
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

TEST_F(RecordTest, UnionsShareOffsetZeroAndRefuseManagedFields) {
  TNoltType_Union& u = *C.addManaged(new TNoltType_Union(&C));
  u.addField(T(ntInt32), "i");
  u.addField(T(ntDouble), "d");
  EXPECT_EQ(u.Size(), 8);
  EXPECT_EQ(u.Field("d").Offset, 0);
  EXPECT_EQ(u.TypeText(), "union I: Int32; D: Double; end");
  EXPECT_THROW(u.addField(T(ntAnsiString), "s"), nlException);
  EXPECT_FALSE(u.NeedInitialization());
  EXPECT_NE(u.PaddingSize(), 0);
  auto empty = std::make_unique<TNoltType_Record>(&C);
  EXPECT_EQ(empty->Size(), 0);
  EXPECT_EQ(empty->TypeText(), "record end");
}

// Emitted record code: a word-sized copy, a field-by-field copy of a record
// holding a string, and comparisons, run by the code runner.
TEST_F(RecordTest, EmittedAssignmentAndComparison) {
  auto pair = Record({{"a", ntInt32}, {"b", ntInt32}}, 8);          // 8 bytes: one word
  auto padded = Record({{"a", ntUInt8}, {"b", ntInt32}}, 8);        // padding: field by field
  auto withText = Record({{"n", ntInt32}, {"s", ntAnsiString}}, 8);  // managed: field by field
  std::unique_ptr<TNoltGlobalVar> p1(pair->NewRecordVar("p1")), p2(pair->NewRecordVar("p2"));
  std::unique_ptr<TNoltGlobalVar> q1(padded->NewRecordVar("q1")), q2(padded->NewRecordVar("q2"));
  std::unique_ptr<TNoltGlobalVar> t1(withText->NewRecordVar("t1")), t2(withText->NewRecordVar("t2"));
  static_cast<int32_t*>(p1->Ptr)[1] = 42;
  static_cast<uint8_t*>(q1->Ptr)[0] = 3;
  static_cast<uint8_t*>(q1->Ptr)[1] = 0xEE;  // padding differs, fields equal
  static_cast<uint8_t*>(q2->Ptr)[0] = 3;
  StoreManaged(static_cast<uint8_t*>(t1->Ptr) + 8, NewAnsi("text"));
  TNoltGlobalVar eqPair(T(ntLongBool), true, true, "e1"), eqPadded(T(ntLongBool), true, true, "e2"),
      nePadded(T(ntLongBool), true, true, "e3");

  C.IncStackInfo(true);
  TResVar none;
  pair->Eval(op_Assign, none, TResVar::New(p2.get()), TResVar::New(p1.get()), 0, nullptr);
  withText->Eval(op_Assign, none, TResVar::New(t2.get()), TResVar::New(t1.get()), 0, nullptr);
  for (auto [op, rec, l, r, out] : {std::tuple{op_cmp_Equal, pair.get(), p1.get(), p2.get(), &eqPair},
                                     std::tuple{op_cmp_Equal, padded.get(), q1.get(), q2.get(), &eqPadded},
                                     std::tuple{op_cmp_NotEqual, padded.get(), q1.get(), q2.get(), &nePadded}}) {
    TResVar res = rec->Eval(op, none, TResVar::New(l), TResVar::New(r), 0, nullptr);
    T(ntLongBool)->Eval(op_Assign, none, TResVar::New(out), res, 0, nullptr);
    res.Spill();
  }
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});

  EXPECT_EQ(static_cast<int32_t*>(p2->Ptr)[1], 42);
  EXPECT_EQ(AnsiView(LoadManaged(static_cast<uint8_t*>(t2->Ptr) + 8)), "text");
  EXPECT_EQ(NoltRefCount(LoadManaged(static_cast<uint8_t*>(t1->Ptr) + 8)), 2);
  EXPECT_NE(eqPair.ValueToInt(), 0);
  EXPECT_NE(eqPadded.ValueToInt(), 0);
  EXPECT_EQ(nePadded.ValueToInt(), 0);
}

}  // namespace
