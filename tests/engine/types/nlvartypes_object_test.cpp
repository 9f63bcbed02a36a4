/*
 * Checks the object type: packed field layout, constants, the generated ToString source, type
 * identity, and field access by folding and by running code. An object variable holds a reference,
 * so its size stays 8 while DataSize grows with the fields. Field names are found in any letter
 * case. The last test allocates the block itself and therefore has to release it.
 */
#include "engine/types/nlvartypes_object.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <cstring>
#include <memory>

#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_record.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

class ObjectTest : public NoltCompilerTest {
protected:
  TNoltType_Object* Object() { return C.addManaged(new TNoltType_Object(&C)); }
};

TEST_F(ObjectTest, FieldsArePackedWithoutPadding) {
  auto* o = Object();
  EXPECT_EQ(o->TypeText(), "object end");
  EXPECT_EQ(o->ToStringSource(nullptr), "begin  if (Param0 = nil) then    Exit(\"nil\");  Result := '{' + '}'; end;");
  o->addField(T(ntInt32), "a");
  o->addField(T(ntDouble), "b");
  o->addField(T(ntUInt8), "c");
  EXPECT_EQ(o->Field("A").Offset, 0);
  // Each field starts where the one before ends: 0, then 4, then 4 + 8 = 12, for 13 bytes in
  // total. Aligned, b would start at 8.
  EXPECT_EQ(o->Field("b").Offset, 4);
  EXPECT_EQ(o->Field("c").Offset, 12);
  EXPECT_EQ(o->DataSize, 13);
  EXPECT_EQ(o->Size(), 8);
  // The text was cached by the first TypeText call, while the object was still empty. Without this
  // step the fields would not show.
  o->ClearCache();
  EXPECT_EQ(o->TypeText(), "object [0]A: Int32; [4]B: Double; [12]C: UInt8; end");
  EXPECT_TRUE(o->HasMember("B"));
  EXPECT_FALSE(o->HasConstantMember(nullptr, "a"));
}

TEST_F(ObjectTest, FieldsPastTheSixteenBitOffsetAreRefused) {
  auto* o = Object();
  struct TBlock : TNoltType {
    using TNoltType::TNoltType;
    int64_t Size() override { return 65536; }
  } block(ntStaticArray, &C);
  o->addField(&block, "head");
  EXPECT_THROW(o->addField(T(ntInt32), "tail"), nlException);
}

TEST_F(ObjectTest, ConstantsAndToStringSource) {
  auto* o = Object();
  o->addField(T(ntInt32), "a");
  o->addField(T(ntAnsiString), "b");
  o->addConstant(T(ntInt32), C.getConstant("5", ntInt32), "K");
  EXPECT_TRUE(o->HasMember("k"));
  // Fields and constants share one set of names, compared without regard to case, so A clashes
  // with field a.
  EXPECT_THROW(o->addConstant(T(ntInt32), nullptr, "A"), nlException);

  // A ToString overload set that knows only AnsiString: field A is left out.
  auto* set = C.addManaged(new TNoltType_OverloadedMethod(&C, "ToString"));
  auto* m = C.addManaged(new TNoltType_Method(&C));
  m->addParam({ppConstRef, T(ntAnsiString), nullptr});
  m->Res = T(ntAnsiString);
  set->addMethod(m->NewRoutineVar(nullptr));
  TVarPtr holder(set->NewSetVar("ToString"));
  EXPECT_EQ(o->ToStringSource(holder.get()),
            "begin  if (Param0 = nil) then    Exit(\"nil\");  Result := '{' + ', ' + 'B = ' + "
            "System.ToString(Param0.B) + '}'; end;");
}

TEST_F(ObjectTest, ObjectHoldingTypesAndIdentity) {
  auto* o = Object();
  // Both objects are empty and alike in structure, so TypeID is what tells them apart. A deep
  // clone keeps it and counts as the same type.
  o->TypeID = 1;
  auto* other = Object();
  other->TypeID = 2;
  EXPECT_FALSE(o->SameType(other, false));
  std::unique_ptr<TNoltType> deep(o->Clone(true));
  EXPECT_TRUE(o->SameType(deep.get(), false));

  auto* record = C.addManaged(new TNoltType_Record(&C));
  record->addField(o, "obj", 8);
  auto* plain = C.addManaged(new TNoltType_Record(&C));
  plain->addField(T(ntInt32), "x", 8);
  EXPECT_TRUE(TypeHoldsObject(o));
  EXPECT_TRUE(TypeHoldsObject(C.addManaged(new TNoltType_DynArray(o, &C))));
  EXPECT_TRUE(TypeHoldsObject(record));
  // The search goes through nested types, here from the static array through the record to its
  // object field.
  EXPECT_TRUE(TypeHoldsObject(C.addManaged(new TNoltType_StaticArray(0, 1, record, &C))));
  EXPECT_FALSE(TypeHoldsObject(T(ntAnsiString)));
  EXPECT_FALSE(TypeHoldsObject(plain));
  EXPECT_FALSE(TypeHoldsObject(nullptr));
}

// Field access folded on a made object, and emitted and run.
TEST_F(ObjectTest, FieldAccessReadsThroughTheReference) {
  auto* o = Object();
  o->addField(T(ntInt32), "a");
  o->addField(T(ntInt64), "b");
  TNoltGlobalVar obj(o, true, true, "obj");
  void* block = NoltArrayAllocate(o->DataSize, 1);
  StoreManaged(obj.Ptr, block);
  // The folded access yields a value whose Ptr points into the block, so writing through it
  // changes the object that the emitted code reads later.
  TVarPtr b(o->EvalConst(op_Dot, &obj, C.getConstant("B", ntAnsiString), 0));
  EXPECT_EQ(b->Ptr, static_cast<uint8_t*>(block) + 4);
  const int64_t stored = 123456789012;  // packed: the field is not aligned
  std::memcpy(b->Ptr, &stored, sizeof stored);

  TNoltGlobalVar out(T(ntInt64), true, true, "out");
  C.IncStackInfo(true);
  TResVar none;
  TResVar field = o->Eval(op_Dot, none, TResVar::New(&obj), TResVar::New(C.getConstant("b", ntAnsiString)), 0, nullptr);
  T(ntInt64)->Eval(op_Assign, none, TResVar::New(&out), field, 0, nullptr);
  field.Spill();
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(out.Value<int64_t>(), stored);
  NoltArrayRelease(block);
  // The slot is cleared after the release, so obj does not refer to the freed block when it is
  // destroyed.
  StoreManaged(obj.Ptr, nullptr);
}

}  // namespace
