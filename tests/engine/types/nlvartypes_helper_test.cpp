/*
 * Checks which helper members array types offer, how their methods are generated on demand, and
 * how their properties compile to inline code. A recording compiler captures the source text of
 * each generated body instead of compiling it, so the method tests look at signatures and text.
 * Generate asks a helper for an overload that fits the argument types, which may add a member and
 * append to Bodies. The property test goes further and runs emitted code through the code runner.
 */
#include "engine/types/nlvartypes_helper.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"

namespace {

// Stands in for the compiler proper: records each generated body and gives
// back a routine value of the method type.
class TRecordingCompiler : public TNoltCompilerBase {
public:
  // Bodies are kept in order of generation, so a test has to read back() before it generates
  // another method.
  std::vector<std::string> Bodies;
  TNoltGlobalVar* addGlobalFunc(TNoltType_Method* methodType, const std::string&, const std::string& body,
                                PDocPos) override {
    Bodies.push_back(body);
    // The routine gets a null code address: it carries a signature for the tests to inspect and
    // must not be called.
    return methodType->NewRoutineVar(nullptr);
  }
};

class HelperTest : public ::testing::Test {
protected:
  TRecordingCompiler C;
  HelperTest() { RegisterArrayHelpers(&C); }
  TNoltType* T(ENoltBaseType bt) { return C.getBaseType(bt); }
  TNoltType_DynArray* Dyn(TNoltType* e) { return C.addManaged(new TNoltType_DynArray(e, &C)); }
  bool Has(TNoltType* arrayType, const char* member) { return arrayType->HasMember(member); }
  // Returns null both when the name is not declared and when it is declared but its type is not an
  // array helper.
  TNoltType_ArrayHelper* Helper(TNoltType* arrayType, const char* name) {
    auto* v = arrayType->ManagedDecls()->Get<TNoltGlobalVar>(name, cpAll);
    return v ? dynamic_cast<TNoltType_ArrayHelper*>(v->VarType) : nullptr;
  }
  // Returns the overload for these argument types, or null when the helper rejects them. The name
  // must be one that Helper finds, because h is used without a check.
  TNoltType_MethodOfType* Generate(TNoltType* arrayType, const char* name, const TNoltTypeArray& args = {}) {
    TNoltType_ArrayHelper* h = Helper(arrayType, name);
    int32_t i = h->getMethodIndex(args, nullptr, arrayType);
    return i >= 0 ? static_cast<TNoltType_MethodOfType*>(h->Member(i)->VarType) : nullptr;
  }
};

TEST_F(HelperTest, FamiliesGetTheirSets) {
  auto* ints = Dyn(T(ntInt32));
  auto* texts = Dyn(T(ntAnsiString));
  auto* nested = Dyn(ints);
  auto* fixed = C.addManaged(new TNoltType_StaticArray(0, 3, T(ntInt32), &C));
  EXPECT_TRUE(Has(ints, "Sum") && Has(ints, "Mean") && Has(ints, "Min"));
  EXPECT_FALSE(Has(texts, "Sum"));
  EXPECT_TRUE(Has(texts, "Contains") && Has(texts, "IndexOf"));
  EXPECT_FALSE(Has(nested, "Contains") || Has(nested, "IndexOf"));
  EXPECT_TRUE(Has(fixed, "Reverse") && Has(fixed, "Swap"));
  EXPECT_FALSE(Has(fixed, "Sort") || Has(fixed, "Unique") || Has(fixed, "SetLength"));
  EXPECT_FALSE(Has(T(ntAnsiString), "Length"));  // strings carry no helpers
  // The option is cleared before a new array type is made, so the last check covers a type created
  // without helpers.
  C.setOptions(C.Options & ~CompilerOptionBit(coArrayHelpers));
  EXPECT_FALSE(Has(Dyn(T(ntInt32)), "Sum"));
}

TEST_F(HelperTest, GeneratedMethodsTakeTheirTypesFromTheReceiver) {
  auto* ints = Dyn(T(ntInt32));
  auto* singles = Dyn(T(ntSingle));
  // Sum widens its result, Int32 to Int64 and Single to Double, while Min keeps the element type.
  EXPECT_EQ(Generate(ints, "Sum")->Res, T(ntInt64));
  EXPECT_EQ(Generate(singles, "Sum")->Res, T(ntDouble));
  EXPECT_EQ(Generate(ints, "Median")->Res, T(ntDouble));
  EXPECT_EQ(Generate(ints, "Min")->Res, T(ntInt32));
  // Min was generated last, so back() is its body. The comparison is exact, down to spaces and
  // line breaks, and shows that errors are raised again at the caller's location.
  EXPECT_EQ(C.Bodies.back(), "{$X+}\nbegin\n  try\n    Result := System.ArrayMin(Self);\n  except\n"
                             "    raise at GetCallerLocation();\n  end;\nend;\n");
  TNoltType_MethodOfType* deleteRange = Generate(ints, "DeleteRange", {T(ntInt64), T(ntInt64)});
  EXPECT_EQ(deleteRange->Res, T(ntInt32));
  // The receiver is not counted among the parameters: two arguments give two parameters, taken as
  // const.
  EXPECT_EQ(deleteRange->Params->Count(), 2);
  EXPECT_EQ(deleteRange->Params->getItem(0).ParType, ppConst);
  EXPECT_EQ(deleteRange->Name(), "DeleteRange");

  auto* fixed = C.addManaged(new TNoltType_StaticArray(1, 3, T(ntInt32), &C));
  // Copying a static array gives a dynamic array with the same element type. The cast yields null
  // for any other result, hence the assertion before it is used.
  auto* copy = dynamic_cast<TNoltType_DynArray*>(Generate(fixed, "Copy")->Res);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->BaseType, ntDynArray);
  EXPECT_EQ(copy->ElementType(), T(ntInt32));
}

TEST_F(HelperTest, MembersAreReusedOnlyForTheSameTypes) {
  auto* ints = Dyn(T(ntInt32));
  Generate(ints, "SetLength", {T(ntInt64)});
  Generate(ints, "SetLength", {T(ntInt64)});
  EXPECT_EQ(Helper(ints, "SetLength")->Count(), 1);
  Generate(ints, "SetLength", {T(ntInt8)});
  EXPECT_EQ(Helper(ints, "SetLength")->Count(), 2);
  // The count seen through ints rises although the receiver is another array type. The helper is
  // therefore shared between array types, and the receiver belongs to what identifies a member,
  // along with the argument types.
  Generate(Dyn(T(ntInt64)), "SetLength", {T(ntInt64)});
  EXPECT_EQ(Helper(ints, "SetLength")->Count(), 3);
}

TEST_F(HelperTest, SortByArgumentCount) {
  auto* ints = Dyn(T(ntInt32));
  Generate(ints, "Sort");
  EXPECT_NE(C.Bodies.back().find("System.Sort(Self);"), std::string::npos);
  // A pointer argument selects the comparison form: the parameter becomes a method type with
  // const-ref arguments and an Int32 result, and the body passes it on by address.
  TNoltType_MethodOfType* byCompare = Generate(ints, "Sort", {T(ntPointer)});
  auto* compare = dynamic_cast<TNoltType_Method*>(byCompare->Params->getItem(0).VarType);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->Params->getItem(0).ParType, ppConstRef);
  EXPECT_EQ(compare->Res, T(ntInt32));
  EXPECT_NE(C.Bodies.back().find("System.Sort(Self, @Param0);"), std::string::npos);
  Generate(ints, "Sorted", {Dyn(T(ntDouble)), T(ntBoolean)});
  EXPECT_NE(C.Bodies.back().find("Result := System.Sorted(Self, Param0, Param1);"), std::string::npos);
  // Two arguments need an array first: Int32 with Boolean is refused here, while the array of
  // Double with Boolean above was accepted.
  EXPECT_EQ(Generate(ints, "Sort", {T(ntInt32), T(ntBoolean)}), nullptr);
  EXPECT_EQ(Generate(ints, "Sort", {T(ntInt32), T(ntInt32), T(ntInt32)}), nullptr);
  EXPECT_EQ(Generate(ints, "Insert"), nullptr);
  EXPECT_THROW(Helper(ints, "Length")->getMethodIndex({}, nullptr, ints), nlException);
  EXPECT_THROW(Helper(ints, "Sum")->addMethod(nullptr), nlException);
}

TEST_F(HelperTest, PropertiesAreTypedAndCompiledInline) {
  auto* ints = Dyn(T(ntInt32));
  // The cast selects the ResultType overload that takes a variable, since the member name travels
  // as a string constant.
  EXPECT_EQ(ints->ResultType(op_Dot, static_cast<TNoltVar*>(C.getConstant("Length", ntAnsiString)), 0), T(ntInt64));
  EXPECT_EQ(ints->ResultType(op_Dot, static_cast<TNoltVar*>(C.getConstant("Last", ntAnsiString)), 0), T(ntInt32));
  EXPECT_EQ(ints->ResultType(op_Dot, static_cast<TNoltVar*>(C.getConstant("IsEmpty", ntAnsiString)), 0),
            T(ntLongBool));

  TNoltGlobalVar a(ints, true, true, "a");
  ints->VarSetLength(&a, 3);
  // The storage is written directly, before the code runs. Index 2 is the last of three elements,
  // so Last has to read 9.
  static_cast<int32_t*>(LoadManaged(a.Ptr))[2] = 9;
  TNoltGlobalVar length(T(ntInt64), true, true, "len"), last(T(ntInt32), true, true, "last"),
      empty(T(ntLongBool), true, true, "empty");
  C.IncStackInfo(true);
  TResVar none;
  for (auto [name, out] : {std::pair{"Length", &length}, std::pair{"Last", &last}, std::pair{"IsEmpty", &empty}}) {
    TResVar r = ints->Eval(op_Dot, none, TResVar::New(&a), TResVar::New(C.getConstant(name, ntAnsiString)), 0, nullptr);
    out->VarType->Eval(op_Assign, none, TResVar::New(out), r, 0, nullptr);
    // Spill follows the assignment because the assignment still reads r.
    r.Spill();
  }
  C.DecStackInfo(dsEmit, true);
  // The halt comes after the frame is closed, so the runner passes the epilogue before it stops.
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(length.ValueToInt(), 3);
  EXPECT_EQ(last.ValueToInt(), 9);
  EXPECT_EQ(empty.ValueToInt(), 0);
}

}  // namespace
