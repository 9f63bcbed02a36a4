#include "engine/types/nlvartypes_pointer.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_enum.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

class PointerTest : public NoltCompilerTest {
protected:
  template <class P>
  P* Managed(P* p) {
    return C.addManaged(p);
  }
};

TEST_F(PointerTest, Texts) {
  EXPECT_EQ(C.getPointerType(ntInt32, false)->TypeText(), "^Int32");
  EXPECT_EQ(C.getPointerType(ntInt32, true)->TypeText(), "^const Int32");
  EXPECT_EQ(C.getPointerType(nullptr, true)->TypeText(), "constPointer");
  EXPECT_EQ(T(ntPointer)->TypeText(), "Pointer");
  TNoltType_StrictPointer strict(&C, nullptr, false, "TObj");
  EXPECT_EQ(strict.TypeText(), "strict Pointer(TObj)");
}

TEST_F(PointerTest, ConstnessMayBeAddedNeverRemoved) {
  auto* toVar = C.getPointerType(ntInt32, false);
  auto* toConst = C.getPointerType(ntInt32, true);
  EXPECT_EQ(toVar->ResultType(op_Assign, toConst, 0), nullptr);
  EXPECT_EQ(toConst->ResultType(op_Assign, toVar, 0), toConst);
  EXPECT_EQ(toVar->ResultType(op_Assign, C.getPointerType(ntDouble, false), 0), nullptr);
  EXPECT_EQ(toVar->ResultType(op_Deref, static_cast<TNoltType*>(nullptr), 0), T(ntInt32));
}

TEST_F(PointerTest, IndexFoldsToTheElementAddress) {
  TVarPtr typed(C.getPointerType(ntInt32, false)->NewGlobalVarFromString("4096"));
  TVarPtr moved(typed->VarType->EvalConst(op_Index, typed.get(), C.getConstant("3"), 0));
  EXPECT_EQ(moved->Value<uintptr_t>(), 4096u + 12);
  TVarPtr untyped(T(ntPointer)->NewGlobalVarFromString("4096"));
  TVarPtr moved1(T(ntPointer)->EvalConst(op_Index, untyped.get(), C.getConstant("3"), 0));
  EXPECT_EQ(moved1->Value<uintptr_t>(), 4096u + 3);
  EXPECT_EQ(C.getConstant("3")->VarType, T(ntInt8));  // the index keeps its type
  try {
    delete T(ntPointer)->EvalConst(op_Index, untyped.get(), C.getConstant("1.5", ntDouble), 0);
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Invalid index \"Double\"");
  }
}

TEST_F(PointerTest, TextConstantsAndStrictAcceptance) {
  TVarPtr nil(T(ntPointer)->NewGlobalVarFromString("NIL"));
  EXPECT_EQ(nil->Value<void*>(), nullptr);
  EXPECT_EQ(nil->ValueToString(), "nil");

  auto* strict = Managed(new TNoltType_StrictPointer(&C, nullptr, false, "TObj"));
  std::unique_ptr<TNoltType> copy(strict->Clone(true));
  TNoltType_NilPointer nilType(&C);
  EXPECT_EQ(strict->ResultType(op_Assign, strict, 0), strict);
  EXPECT_EQ(strict->ResultType(op_Assign, &nilType, 0), strict);
  EXPECT_EQ(strict->ResultType(op_Assign, copy.get(), 0), nullptr);
}

TEST_F(PointerTest, LabelsOnlyCompare) {
  auto* label = Managed(new TNoltType_Label(&C));
  TVarPtr a(label->NewGlobalVarFromString("16")), b(label->NewGlobalVarFromString("16"));
  TVarPtr eq(label->EvalConst(op_cmp_Equal, a.get(), b.get(), 0));
  EXPECT_NE(eq->ValueToInt(), 0);
  try {
    delete label->EvalConst(op_Plus, a.get(), b.get(), 0);
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Operator \"Plus\" not compatible with \"label\"");
  }
}

TEST_F(PointerTest, EnumerationTypeValuesNameMembers) {
  auto* e = Managed(new TNoltType_Enum(&C, nullptr, false, "TE"));
  e->addMember("red");
  e->addMember("green");
  TNoltGlobalVar* typeValue = C.getTypeVar(e);
  EXPECT_EQ(C.getTypeVar(e), typeValue);
  TVarPtr green(typeValue->VarType->EvalConst(op_Dot, typeValue, C.getConstant("GREEN", ntAnsiString), 0));
  EXPECT_EQ(green->VarType, e);
  EXPECT_EQ(green->ValueToInt(), 1);
  EXPECT_EQ(typeValue->VarType->ResultType(op_Dot, static_cast<TNoltVar*>(C.getConstant("red", ntAnsiString)), 0), e);
}

}  // namespace
