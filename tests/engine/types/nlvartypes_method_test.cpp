/*
 * Checks how overloaded routines are weighed and chosen, how method types describe themselves, how
 * operator overloads are found, and how a method of object is assigned. The fixture builds method
 * types owned by C and gathers their routine values into overload sets. Resolution weighs a call
 * against the members, takes the lowest weight, and answers -1 when nothing fits or the lowest
 * weight is shared. With ExactMatch set, a callback may supply the missing member.
 */
#include "engine/types/nlvartypes_method.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_record.h"

namespace {

class MethodTest : public NoltCompilerTest {
protected:
  // A null result type makes a procedure. C owns the method type, so the tests may pass the
  // pointer around freely.
  TNoltType_Method* Method(std::initializer_list<TNoltParameter> params, TNoltType* res = nullptr) {
    auto* m = C.addManaged(new TNoltType_Method(&C));
    for (const TNoltParameter& p : params) m->addParam(p);
    m->Res = res;
    return m;
  }
  TNoltParameter P(ENoltBaseType bt, EParameterPassing kind = ppNormal, TNoltVar* def = nullptr) {
    return {kind, T(bt), def};
  }
  // An overload set with one routine per method type, in order.
  TNoltType_OverloadedMethod* Set(std::initializer_list<TNoltType_Method*> members) {
    auto* set = C.addManaged(new TNoltType_OverloadedMethod(&C, "f"));
    for (TNoltType_Method* m : members) set->addMethod(m->NewRoutineVar(nullptr));
    return set;
  }
  // Weighs one member through an empty set, without adding it. Zero is the weight of an exact fit,
  // so a misfit needs a separate marker.
  int64_t Weight(TNoltType_Method* m, const TNoltTypeArray& args) {
    TNoltType_OverloadedMethod probe(&C);
    int64_t w = 0;
    return probe.Weigh(m, args, nullptr, w) ? w : -999;
  }
};

// Weights of single members for argument lists; -999 marks no fit.
TEST_F(MethodTest, OverloadWeights) {
  // Serves as the default of a second parameter. The row that leaves that argument out still
  // weighs 0, so a filled-in default costs nothing.
  TNoltGlobalVar* def = C.getConstant("1", ntInt32);
  // Lower is better: Int32 to Int64 costs 7, to Single 20 and to Double 21, so an integer prefers
  // the wider integer over a float. A var parameter takes no conversion, which is why Int8 does
  // not fit a var Int32.
  struct Row {
    TNoltType_Method* Member;
    TNoltTypeArray Args;
    int64_t Weight;
  } rows[] = {
      {Method({P(ntInt32)}), {T(ntInt32)}, 0},
      {Method({P(ntInt64)}), {T(ntInt32)}, 7},
      {Method({P(ntSingle)}), {T(ntInt32)}, 20},
      {Method({P(ntDouble)}), {T(ntInt32)}, 21},
      {Method({P(ntDouble)}), {T(ntSingle)}, 4 + 1},  // a wider float: 11 - 10
      {Method({P(ntInt32), P(ntInt32, ppNormal, def)}), {T(ntInt32)}, 0},
      {Method({P(ntInt32, ppVar)}), {T(ntInt8)}, -999},
      {Method({P(ntInt32)}), {T(ntInt32), T(ntInt32)}, -999},
      {Method({P(ntInt32)}), {}, -999},
      {Method({P(ntAnsiString)}), {T(ntInt32)}, -999},
      {Method({P(ntUnicodeString)}), {T(ntAnsiString)}, 4 + 2},
  };
  for (const Row& r : rows) EXPECT_EQ(Weight(r.Member, r.Args), r.Weight) << r.Member->TypeText();
}

TEST_F(MethodTest, ResolutionPicksTheLightestAndRefusesTies) {
  auto* set = Set({Method({P(ntDouble)}), Method({P(ntSingle)})});
  // Double weighs 21 and Single 20, so the second member wins by one.
  EXPECT_EQ(set->getMethodIndex({T(ntInt32)}), 1);
  auto* exact = Set({Method({P(ntInt64)}), Method({P(ntInt32)})});
  EXPECT_EQ(exact->getMethodIndex({T(ntInt32)}), 1);

  // Two equal weights, then a lower one: the lower one wins.
  TNoltType* int32b = C.addManaged(T(ntInt32)->Clone(true));
  auto* ambiguous = C.addManaged(new TNoltType_OverloadedMethod(&C, "g"));
  ambiguous->addMethod(Method({P(ntInt64)})->NewRoutineVar(nullptr));
  // The clone is a separate type object that weighs the same as Int64, so both members cost 7 for
  // an Int32 argument and neither may be chosen.
  ambiguous->addMethod(Method({{ppNormal, C.addManaged(T(ntInt64)->Clone(true)), nullptr}}, T(ntInt8))->NewRoutineVar(nullptr));
  EXPECT_EQ(ambiguous->getMethodIndex({T(ntInt32)}), -1);
  ambiguous->addMethod(Method({{ppNormal, int32b, nullptr}}, T(ntInt16))->NewRoutineVar(nullptr));
  // A tie must not outlast a better candidate: the clone of Int32 weighs less than 7, so the
  // earlier draw no longer counts.
  EXPECT_EQ(ambiguous->getMethodIndex({T(ntInt32)}), 2);
}

TEST_F(MethodTest, ExactMatchAsksTheGenerator) {
  auto* set = Set({Method({P(ntInt64)})});
  set->ExactMatch = true;
  // Without a generator the conversion from Int32 to Int64 is refused, although it would fit in
  // ordinary resolution.
  EXPECT_EQ(set->getMethodIndex({T(ntInt32)}), -1);
  int asked = 0;
  // The callback adds the routine to the set itself before returning it, so resolution can answer
  // with its index, 1. Later calls find it as a member and do not ask again.
  set->OnMissingOverload = [&](TNoltType_OverloadedMethod* sender, TNoltType*, const TNoltTypeArray& params,
                               TNoltType*) {
    ++asked;
    TNoltGlobalVar* made = Method({{ppNormal, params[0], nullptr}})->NewRoutineVar(nullptr);
    sender->addMethod(made);
    return made;
  };
  EXPECT_EQ(set->getMethodIndex({T(ntInt32)}), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(set->getMethodIndex({T(ntInt32)}), 1);  // now a member
  EXPECT_EQ(asked, 1);
}

TEST_F(MethodTest, TextsSizesAndMembershipRules) {
  // A clone is renamed because T(ntAnsiString) is shared, and setName on it would change the name
  // everywhere.
  TNoltType* named = C.addManaged(T(ntAnsiString)->Clone(true));
  named->setName("String");
  auto* m = Method({P(ntInt32), {ppVar, named, nullptr}, P(ntDouble, ppNormal, C.getConstant("1.5", ntDouble))},
                   T(ntInt64));
  // Parameters show the type's name, the result its text.
  EXPECT_EQ(m->TypeText(), "function(Int32,<String>,[Double]):Int64");
  EXPECT_EQ(Method({})->TypeText(), "procedure()");
  EXPECT_EQ(MethodTypeToString(Method({{ppConstRef, nullptr, nullptr}})), "procedure(*unknown*)");
  // Twenty bytes for an Int32, a var parameter and an Int32 result: they are not all rounded up to
  // 8-byte slots, which would give 24.
  EXPECT_EQ(Method({P(ntInt32), {ppVar, named, nullptr}}, T(ntInt32))->ParamSize(), 20);
  // A parameter passed by value needs a type, while the const-ref one above may go without.
  EXPECT_THROW(Method({{ppNormal, nullptr, nullptr}}), nlException);

  auto* ofObject = C.addManaged(new TNoltType_MethodOfObject(&C));
  auto* ofType = C.addManaged(new TNoltType_MethodOfType(&C, T(ntInt32)));
  EXPECT_EQ(ofType->TypeText(), "(Int32).procedure() of object");
  // No parameter was declared, so the 8 bytes are the hidden self reference. The value itself
  // takes 16, a code and a self pointer.
  EXPECT_EQ(ofObject->ParamSize(), 8);
  EXPECT_EQ(ofObject->Size(), 16);

  auto* set = Set({Method({P(ntInt32)})});
  // A refused routine stays with its caller.
  std::unique_ptr<TNoltGlobalVar> bound(ofObject->NewRoutineVar(nullptr, nullptr));
  // The twin differs from the member in being const, which does not make a new overload, so it
  // counts as a duplicate.
  std::unique_ptr<TNoltGlobalVar> twin(Method({P(ntInt32, ppConst)})->NewRoutineVar(nullptr));
  try {
    set->addMethod(bound.get());
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Cannot mix static with non-static method overload");
  }
  try {
    set->addMethod(twin.get());
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Duplicate declaration \"procedure(Int32)\"");
  }
  // Neither refused routine was counted.
  EXPECT_EQ(set->TypeText(), "f [1]");
  EXPECT_FALSE(IsMethodOfObject(set));
  EXPECT_TRUE(IsMethodOfObject(ofObject));
}

TEST_F(MethodTest, OperatorOverloadsAreFoundAndRequired) {
  auto* set = C.addManaged(new TNoltType_OverloadedMethod(&C, "!op_ADD"));
  // Operators are looked up among the global declarations, so the set has to be declared there
  // under its operator name. Members may still be added afterwards.
  TNoltGlobalVar* holder = set->NewSetVar("!op_ADD");
  C.GlobalDeclarations->addDeclaration(holder);
  set->addMethod(Method({P(ntAnsiString), P(ntInt32)}, T(ntAnsiString))->NewRoutineVar(nullptr));
  TNoltType* result = nullptr;
  EXPECT_TRUE(FindOperatorOverload(&C, op_Plus, T(ntAnsiString), T(ntInt32), result));
  EXPECT_EQ(result, T(ntAnsiString));
  EXPECT_FALSE(FindOperatorOverload(&C, op_Index, T(ntAnsiString), T(ntInt32), result));
  EXPECT_NO_THROW(RequireOperators(&C, {op_Plus}, T(ntAnsiString), T(ntInt32), TDocPos{}));
  try {
    // op_Plus is found, so the error is about op_Minus. It names the operator by its symbol and
    // the type of the left operand.
    RequireOperators(&C, {op_Plus, op_Minus}, T(ntAnsiString), T(ntInt32), TDocPos{});
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Operator \"-\" is required for type \"AnsiString\"");
  }
}

// A method of object is assigned as its TMethod record: code and self.
TEST_F(MethodTest, MethodsOfObjectsAssignAsCodeAndSelf) {
  auto* record = new TNoltType_Record(&C, nullptr, "TMethod");
  // An alignment of 1 puts the two pointers side by side, the layout that the slot checks below
  // rely on. The record is declared before the method type is made.
  record->addField(T(ntPointer), "Method", 1);
  record->addField(T(ntPointer), "Self", 1);
  C.GlobalDeclarations->addDeclaration(record);
  auto* type = C.addManaged(new TNoltType_MethodOfObject(&C));
  ASSERT_EQ(type->TMethodType, record);
  // These variables supply two distinct addresses and are never called or read.
  int code = 0, self = 0;
  std::unique_ptr<TNoltGlobalVar> value(type->NewRoutineVar(&code, &self));
  std::unique_ptr<TNoltGlobalVar> target(new TNoltGlobalVar(value->VarType, true, true, "m"));
  // Assignment returns its left operand, which target already owns, so the result must not go into
  // a second owner.
  EXPECT_EQ(target->VarType->EvalConst(op_Assign, target.get(), value.get(), 0), target.get());
  EXPECT_EQ(static_cast<void**>(target->Ptr)[0], &code);
  EXPECT_EQ(static_cast<void**>(target->Ptr)[1], &self);
  EXPECT_EQ(target->VarType, value->VarType);  // the operand types are restored
}

}  // namespace
