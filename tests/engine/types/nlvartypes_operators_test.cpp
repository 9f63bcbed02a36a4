// Operator typing, folding through the operator tables, and emitted code run
// by the code runner.
#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

class OperatorsTest : public NoltCompilerTest {
protected:
  TVarPtr Const(ENoltBaseType bt, const std::string& text) { return TVarPtr(T(bt)->NewGlobalVarFromString(text)); }
  // Makes a variable rather than a constant: the flags set here let it be assigned to and keep a
  // fold that uses it from counting as constant.
  TVarPtr Named(ENoltBaseType bt, const std::string& text, const std::string& name) {
    TVarPtr v(T(bt)->NewGlobalVarFromString(text, name));
    v->setFlags(false, true);
    return v;
  }
  // The returned pointer owns the result, so this suits operators that create a new value.
  // Assignments and unary plus hand back an operand, which would then be deleted twice; tests of
  // those call EvalConst directly.
  TVarPtr Fold(EOperator op, TNoltGlobalVar* l, TNoltGlobalVar* r) {
    return TVarPtr(l->VarType->EvalConst(op, l, r, 0));
  }
};

TEST_F(OperatorsTest, ResultTypesConvertTheSmallerOperand) {
  EXPECT_EQ(T(ntInt32)->ResultType(op_Plus, T(ntInt32), 0),
            T(OperatorResultTypeLookup(op_Plus, ntInt32, ntInt32)));
  // A null type means that the operator has no result for these operands.
  EXPECT_EQ(T(ntAnsiString)->ResultType(op_Minus, T(ntAnsiString), 0), nullptr);
  EXPECT_EQ(T(ntInt8)->ResultType(op_Plus, T(ntInt64), 0)->Size(), 8);
  EXPECT_EQ(T(ntInt32)->ResultType(op_Assign, T(ntInt8), 0), T(ntInt32));
  // The typed null selects the overload that takes a type, which a plain nullptr would leave
  // ambiguous with the one taking a variable.
  auto* p = dynamic_cast<TNoltType_Pointer*>(T(ntInt32)->ResultType(op_Addr, static_cast<TNoltType*>(nullptr), 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->TypeText(), "^Int32");
  EXPECT_EQ(C.getPointerType(ntInt32, true)->TypeText(), "^const Int32");
  EXPECT_EQ(C.getPointerType(nullptr, true)->TypeText(), "constPointer");
}

TEST_F(OperatorsTest, FoldingComputesConstantsThroughTheTables) {
  auto a = Const(ntInt32, "2"), b = Const(ntInt32, "3");
  auto sum = Fold(op_Plus, a.get(), b.get());
  EXPECT_EQ(sum->ValueToInt(), 5);
  EXPECT_TRUE(sum->isConstant());
  EXPECT_FALSE(sum->Writeable());

  auto x = Named(ntInt32, "4", "x");
  auto mixed = Fold(op_Multiply, x.get(), b.get());
  EXPECT_EQ(mixed->ValueToInt(), 12);
  // The value 12 is computed during folding, but one variable operand is enough to make the result
  // non-constant.
  EXPECT_FALSE(mixed->Constant());

  // Different integer types convert.
  auto small = Const(ntInt8, "100"), big = Const(ntInt64, "5000000000");
  auto wide = Fold(op_Plus, small.get(), big.get());
  EXPECT_EQ(wide->BaseType(), ntInt64);
  EXPECT_EQ(wide->Value<int64_t>(), 5000000100);

  // Unary plus returns the operand itself, so the result is compared as a raw pointer and not
  // given an owner. Unary minus creates a new value, which needs one.
  EXPECT_EQ(T(ntInt32)->EvalConst(op_UnaryPlus, a.get(), nullptr, 0), a.get());
  auto neg = TVarPtr(T(ntInt32)->EvalConst(op_UnaryMinus, a.get(), nullptr, 0));
  EXPECT_NE(neg.get(), a.get());
  EXPECT_EQ(neg->ValueToInt(), -2);

  auto s1 = Const(ntAnsiString, "ab"), s2 = Const(ntAnsiString, "cd");
  auto cat = Fold(op_Plus, s1.get(), s2.get());
  EXPECT_EQ(AnsiView(LoadManaged(cat->Ptr)), "abcd");
  EXPECT_TRUE(a->SameValue(Const(ntInt32, "2").get()));
}

TEST_F(OperatorsTest, CompoundAssignmentsFollowTheCOperatorsOption) {
  auto i = Named(ntInt32, "7", "i");
  auto d = Named(ntDouble, "7", "d");
  auto two = Const(ntInt32, "2");
  auto twoD = Const(ntDouble, "2");
  // The same operator divides according to the operand type: 7 / 2 gives 3 for integers and 3.5
  // for doubles. The left operand is changed in place and returned.
  EXPECT_EQ(T(ntInt32)->EvalConst(op_AssignDiv, i.get(), two.get(), 0), i.get());
  EXPECT_EQ(i->ValueToInt(), 3);  // integer division
  EXPECT_EQ(T(ntDouble)->EvalConst(op_AssignDiv, d.get(), twoD.get(), 0), d.get());
  EXPECT_DOUBLE_EQ(d->Value<double>(), 3.5);
  T(ntInt32)->EvalConst(op_AssignPlus, i.get(), two.get(), 0);
  // Starts from the 3 left by the division above: 3 + 2 = 5.
  EXPECT_EQ(i->ValueToInt(), 5);
}

TEST_F(OperatorsTest, AddressAndDereferenceShareStorage) {
  auto x = Named(ntInt32, "9", "x");
  auto addr = TVarPtr(T(ntInt32)->EvalConst(op_Addr, x.get(), nullptr, 0));
  EXPECT_EQ(*static_cast<void**>(addr->Ptr), x->Ptr);
  auto* ptrType = addr->VarType;
  // The dereferenced value is a view on the storage of x, not a copy, so x has to outlive it.
  auto deref = TVarPtr(ptrType->EvalConst(op_Deref, addr.get(), nullptr, 0));
  EXPECT_EQ(deref->Ptr, x->Ptr);

  // An unnamed constant has no address to take. The named one below does when efAddressOfConst is
  // passed, and the pointer type then records that its target is const.
  auto k = Const(ntInt32, "1");
  EXPECT_EQ(ErrorOf([&] { T(ntInt32)->EvalConst(op_Addr, k.get(), nullptr, 0); }), "Variable expected");
  TVarPtr namedConst(T(ntInt32)->NewGlobalVarFromString("1", "k"));
  namedConst->setConstant(true);
  auto constAddr = TVarPtr(T(ntInt32)->EvalConst(op_Addr, namedConst.get(), nullptr, efAddressOfConst));
  EXPECT_EQ(constAddr->VarType->TypeText(), "^const Int32");
}

TEST_F(OperatorsTest, FoldingErrorsNameOperatorAndTypes) {
  auto i = Named(ntInt32, "1", "i");
  auto s = Const(ntAnsiString, "x");
  auto v = Const(ntInt32, "1");
  // A failed assignment has its own message, which names the source type before the target. Other
  // binary operators list the left type first.
  EXPECT_EQ(ErrorOf([&] { T(ntInt32)->EvalConst(op_Assign, i.get(), s.get(), 0); }),
            "Can't assign \"AnsiString\" to \"Int32\"");
  EXPECT_EQ(ErrorOf([&] { T(ntInt32)->EvalConst(op_Plus, v.get(), s.get(), 0); }),
            "Operator \"Plus\" not compatible with types \"Int32\" and \"AnsiString\"");
  EXPECT_EQ(ErrorOf([&] { T(ntAnsiString)->EvalConst(op_NOT, s.get(), nullptr, 0); }),
            "Operator \"NOT\" not compatible with \"AnsiString\"");
  EXPECT_EQ(ErrorOf([&] { T(ntInt32)->EvalConst(op_Plus, nullptr, nullptr, 0); }),
            "Operator \"Plus\" is not supported for type");
  // The routine raises after the result value exists: it must not be left
  // behind (the leak checker watches this).
  auto zero = Const(ntInt32, "0");
  EXPECT_EQ(ErrorOf([&] { T(ntInt32)->EvalConst(op_DIV, v.get(), zero.get(), 0); }), "Division by zero");
}

TEST_F(OperatorsTest, ConstantsAreCachedByText) {
  TNoltGlobalVar* five = C.getConstant("5");
  EXPECT_EQ(C.getConstant("5"), five);
  EXPECT_EQ(five->BaseType(), ntInt8);
  EXPECT_EQ(C.getConstant("200")->BaseType(), ntUInt8);
  // The type asked for is part of the cache key, so the text "5" yields separate Int8 and Int32
  // constants.
  TNoltGlobalVar* five32 = C.getConstant("5", ntInt32);
  EXPECT_EQ(five32->BaseType(), ntInt32);
  EXPECT_NE(five32, five);
  EXPECT_EQ(C.getConstant(-1)->ValueToInt(), -1);
  EXPECT_EQ(C.getConstant("4000000000")->BaseType(), ntUInt32);
  // Without a requested type the value decides: 5 gives Int8, 200 gives UInt8, 4000000000 gives
  // UInt32, and 2^64 - 1 needs UInt64.
  EXPECT_EQ(C.getConstant("18446744073709551615")->BaseType(), ntUInt64);
}

TEST_F(OperatorsTest, TypeValuesAreCached) {
  // The value is shared by later callers, so the test does not delete it.
  TNoltGlobalVar* tv = C.getTypeVar(ntInt32);
  EXPECT_EQ(C.getTypeVar(ntInt32), tv);
  EXPECT_EQ(tv->VarType->TypeText(), "Int32");
}

// Code emitted for a frame: local x := 5; x := x + 3; x *= 2; g := x; and a
// string concatenated into a global, run by the code runner.
TEST_F(OperatorsTest, EmittedCodeRunsThroughTheRunner) {
  // The results go to globals because the locals are gone once the frame has closed, and the
  // checks come after the run.
  TNoltGlobalVar g(T(ntInt32), true, true, "g");
  TNoltGlobalVar text(T(ntAnsiString), true, true, "text");
  TNoltStackInfo* scope = C.IncStackInfo(true);
  TNoltStackVar* x = C.addStackVar(T(ntInt32), "x");
  TNoltStackVar* local = C.addStackVar(T(ntAnsiString), "local");
  TResVar none;
  TResVar xr = TResVar::New(x);
  T(ntInt32)->Eval(op_Assign, none, xr, TResVar::New(C.getConstant("5", ntInt32)), 0, nullptr);
  // Traced through the frame, x is 5, then 5 + 3 = 8, then 8 * 2 = 16, which is what g receives.
  TResVar sum = T(ntInt32)->Eval(op_Plus, none, xr, TResVar::New(C.getConstant("3", ntInt32)), 0, nullptr);
  T(ntInt32)->Eval(op_Assign, none, xr, sum, 0, nullptr);
  // The sum is given up only after it has been assigned to x, since the assignment reads it.
  sum.Spill();
  T(ntInt32)->Eval(op_AssignMul, none, xr, TResVar::New(C.getConstant("2", ntInt32)), 0, nullptr);
  T(ntInt32)->Eval(op_Assign, none, TResVar::New(&g), xr, 0, nullptr);

  TResVar localRes = TResVar::New(local);
  T(ntAnsiString)->Eval(op_Assign, none, localRes, TResVar::New(C.getConstant("ab", ntAnsiString)), 0, nullptr);
  TResVar cat =
      T(ntAnsiString)->Eval(op_Plus, none, localRes, TResVar::New(C.getConstant("cd", ntAnsiString)), 0, nullptr);
  T(ntAnsiString)->Eval(op_Assign, none, TResVar::New(&text), cat, 0, nullptr);
  cat.Spill();
  // This was the outermost scope, so closing it returns null and leaves no current one.
  EXPECT_EQ(C.DecStackInfo(dsEmit, true), nullptr);
  EXPECT_EQ(C.StackInfo, nullptr);
  (void)scope;

  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(g.ValueToInt(), 16);
  EXPECT_EQ(AnsiView(LoadManaged(text.Ptr)), "abcd");
  // The frame's strings were finalised by the epilogue: only the global holds one.
  EXPECT_EQ(NoltRefCount(LoadManaged(text.Ptr)), 1);
}

TEST_F(OperatorsTest, FramesWithoutLocalsKeepOnlyTheTryInstruction) {
  C.IncStackInfo(true);
  C.DecStackInfo(dsEmit, true);
  // try push, try pop, try end: no frame is opened, so none is closed.
  EXPECT_EQ(C.Emitter->CodeLength(), static_cast<int32_t>(NoltOpcodeLength(ocPushTry) + NoltOpcodeLength(ocPopTry) +
                                                          NoltOpcodeLength(ocEndTry)));
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  // Running the three instructions shows that the try push and pop balance without a frame around
  // them.
  runner.Run(0, {});
}

TEST_F(OperatorsTest, AnEmptyInnerScopeDoesNotCloseTheOuterFrame) {
  TNoltGlobalVar out(T(ntInt64), true, true, "out");
  C.IncStackInfo(true);
  TResVar x = TResVar::New(C.StackInfo->addVar(T(ntInt64), "x"));
  TResVar none;
  T(ntInt64)->Eval(op_Assign, none, x, TResVar::New(C.getConstant(41, ntInt64)), 0, nullptr);
  // Measured after the assignment to x, so the difference below counts the inner scope alone.
  const int32_t before = C.Emitter->CodeLength();
  C.IncStackInfo(true);
  C.DecStackInfo(dsEmit, true);
  EXPECT_EQ(C.Emitter->CodeLength() - before, static_cast<int32_t>(NoltOpcodeLength(ocPushTry) +
                                                                  NoltOpcodeLength(ocPopTry) +
                                                                  NoltOpcodeLength(ocEndTry)));
  // x is read after the inner scope has ended. Had that scope closed the outer frame, x would no
  // longer hold 41.
  T(ntInt64)->Eval(op_Assign, none, TResVar::New(&out), x, 0, nullptr);
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(out.ValueToInt(), 41);
}

TEST_F(OperatorsTest, ScopesOffsetsTemporariesAndLookups) {
  TNoltStackInfo scope(false);
  TNoltStackVar* a = scope.addVar(T(ntUInt8), "a");
  TNoltStackVar* b = scope.addVar(T(ntInt64), "b");
  scope.addVar(T(ntInt16), "c");
  // Each variable starts at a multiple of its size; the frame is whole words.
  EXPECT_EQ(a->Offset(), 0);
  EXPECT_EQ(b->Offset(), 8);
  EXPECT_EQ(scope.Vars(2)->Offset(), 16);
  // a takes byte 0, b the bytes 8 to 15, and c the bytes 16 and 17. The end at 18 is rounded up to
  // 24.
  EXPECT_EQ(scope.TotalSize(), 24);

  // A temporary is handed out locked. It can be reused after DecLock, for a type of the same shape
  // even if that is another object, and VarType then changes to the type requested.
  TNoltStackTempVar* t = scope.getTempVar(T(ntInt32));
  EXPECT_NE(scope.getTempVar(T(ntInt32)), t);  // locked: a new one
  t->DecLock();
  TNoltType sameShape(ntInt32, &C, "Int32");
  EXPECT_EQ(scope.getTempVar(&sameShape), t);
  EXPECT_EQ(t->VarType, &sameShape);

  // SYSTEM is refused although this scope never declared it, and A clashes with the local a
  // despite the letter case.
  EXPECT_EQ(ErrorOf([&] { scope.addVar(T(ntInt32), "SYSTEM"); }), "Duplicate declaration \"SYSTEM\"");
  EXPECT_EQ(ErrorOf([&] { scope.addVar(T(ntInt32), "A"); }), "Duplicate declaration \"A\"");

  TNoltStackInfo params(false);
  params.addVar(ppConst, T(ntInt64), "p");
  // A parameter counts towards the parameter size alone, so a frame without locals has nothing to
  // add.
  EXPECT_EQ(params.TotalNoParamSize(), 0);
  EXPECT_EQ(params.TotalParamSize(), 8);

  // Parameters stay packed as the call places them; the locals after them
  // are aligned, and the growth covers the padding.
  TNoltStackInfo mixed(false);
  mixed.addVar(ppConst, T(ntInt32), "p");
  mixed.addVar(ppConst, T(ntInt16), "q");
  TNoltStackVar* local = mixed.addVar(T(ntDouble), "d");
  EXPECT_EQ(mixed.Vars(1)->Offset(), 4);
  EXPECT_EQ(local->Offset(), 8);
  EXPECT_EQ(mixed.TotalSize(), 16);
  EXPECT_EQ(mixed.TotalParamSize(), 6);
  // The parameters end at 6 and d starts at 8, so the growth is 2 bytes of padding plus 8 for d:
  // 16 - 6 = 10.
  EXPECT_EQ(mixed.TotalNoParamSize(), 10);
}

TEST_F(OperatorsTest, HintsCollectWithLocation) {
  C.Hint("Variable \"%s\" not used", {"x"}, TDocPos{3, 7, ""});
  C.Hint("second", {}, TDocPos{});
  // Hints gather in one string, a line for each. The empty position of the second one adds no
  // location text.
  EXPECT_EQ(C.Hints, "Variable \"x\" not used at line 3, column 7\nsecond\n");
}

}  // namespace
