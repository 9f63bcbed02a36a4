/*
 * Checks array types in two ways: EvalConst works on variables at once, while Eval writes code
 * that has no effect until TNoltCodeRunner runs it. Dynamic arrays are pointers to shared,
 * reference-counted blocks, so many checks compare addresses and counts and not just contents.
 * Static arrays keep their elements in the variable itself and are indexed from their low bound.
 * The compiler C owns the types, and the tests own the variables and the results of EvalConst.
 */
#include "engine/types/nlvartypes_array.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

// Builds array types and filled arrays for the tests. Variables are locals of a test body and so
// are destroyed before C, whose types they refer to.
class ArrayTest : public NoltCompilerTest {
protected:
  // addManaged hands the type to the compiler, so callers keep a plain pointer and don't delete
  // it.
  TNoltType_DynArray* Dyn(TNoltType* element) { return C.addManaged(new TNoltType_DynArray(element, &C)); }
  TNoltType_StaticArray* Static(int64_t lo, int64_t hi, TNoltType* element) {
    return C.addManaged(new TNoltType_StaticArray(lo, hi, element, &C));
  }
  // A named, writeable global array of Int32 holding the values.
  TVarPtr Ints(TNoltType_DynArray* type, std::initializer_list<int32_t> values, const std::string& name = "a") {
    // The length is set before the data pointer is read, because that call creates the block. For
    // an empty list the pointer isn't used.
    TVarPtr v(type->NewGlobalVar(nullptr, name));
    type->VarSetLength(v.get(), static_cast<int64_t>(values.size()));
    auto* data = static_cast<int32_t*>(LoadManaged(v->Ptr));
    for (int32_t x : values) *data++ = x;
    return v;
  }
};

TEST_F(ArrayTest, TextsSizesAndBounds) {
  auto* dyn = Dyn(T(ntInt32));
  EXPECT_EQ(dyn->TypeText(), "array of Int32");
  EXPECT_EQ(Dyn(nullptr)->TypeText(), "array");
  auto* st = Static(5, 7, T(ntInt32));
  EXPECT_EQ(st->TypeText(), "array [5..7] of Int32");
  // Both bounds count: 7 - 5 + 1 = 3 elements of 4 bytes.
  EXPECT_EQ(st->Size(), 12);
  EXPECT_EQ(st->LowConstant()->ValueToInt(), 5);
  // The length belongs to the value, not the type, so the type has no high constant;
  // HighConstantOf below reads it from a variable and gives -1 for an empty array.
  EXPECT_EQ(dyn->HighConstant(), nullptr);
  TVarPtr empty(dyn->NewGlobalVar(nullptr, "e"));
  EXPECT_EQ(empty->ValueToString(), "[]");
  EXPECT_EQ(dyn->HighConstantOf(empty->Ptr)->ValueToInt(), -1);
  auto a = Ints(dyn, {1, 2, 3});
  EXPECT_EQ(a->ValueToString(), "[1, 2, 3]");
  EXPECT_EQ(dyn->ResultType(op_Index, T(ntInt32), 0), T(ntInt32));
  // A static array with the same element type may be assigned to a dynamic one; a different
  // element type gives no result type, which means the assignment is refused.
  EXPECT_EQ(dyn->ResultType(op_Assign, st, 0), dyn);
  EXPECT_EQ(dyn->ResultType(op_Assign, Dyn(T(ntInt64)), 0), nullptr);
}

TEST_F(ArrayTest, ConstantIndexesAreCheckedAgainstKnownBounds) {
  auto* st = Static(5, 7, T(ntInt32));
  TVarPtr s(st->NewGlobalVar(nullptr, "s"));
  // Index 5 is the first element, and the result refers to the array's own storage instead of a
  // copy.
  TVarPtr first(st->EvalConst(op_Index, s.get(), C.getConstant("5"), efCheckConstIndex));
  EXPECT_EQ(first->Ptr, s->Ptr);
  // The caller owns what EvalConst returns; delete covers the case where nothing is raised.
  EXPECT_EQ(ErrorOf([&] { delete st->EvalConst(op_Index, s.get(), C.getConstant("8"), efCheckConstIndex); }),
            "Index out of range (index:8, low:5, high:7)");
  auto* dyn = Dyn(T(ntInt32));
  auto a = Ints(dyn, {4, 5});
  TVarPtr second(dyn->EvalConst(op_Index, a.get(), C.getConstant("1"), efCheckConstIndex));
  EXPECT_EQ(second->ValueToInt(), 5);
  // For a dynamic array the bounds come from its present length, 2, hence high 1.
  EXPECT_EQ(ErrorOf([&] { delete dyn->EvalConst(op_Index, a.get(), C.getConstant("2"), efCheckConstIndex); }),
            "Index out of range (index:2, low:0, high:1)");
  // An index of the wrong type is refused even without a check flag, and the message names the
  // type, not the value.
  EXPECT_EQ(ErrorOf([&] { delete dyn->EvalConst(op_Index, a.get(), C.getConstant("x", ntAnsiString), 0); }),
            "Invalid index \"AnsiString\"");
}

TEST_F(ArrayTest, AssignmentSharesAndLengthChangesCopyOnWrite) {
  auto* dyn = Dyn(T(ntInt32));
  auto a = Ints(dyn, {1, 2, 3});
  TVarPtr b(dyn->NewGlobalVar(nullptr, "b"));
  dyn->EvalConst(op_Assign, b.get(), a.get(), 0);
  EXPECT_EQ(LoadManaged(b->Ptr), LoadManaged(a->Ptr));
  EXPECT_EQ(NoltRefCount(LoadManaged(a->Ptr)), 2);
  // The block has two holders, so b gets a copy before it grows, and the two new elements are
  // zero.
  dyn->VarSetLength(b.get(), 5);
  EXPECT_NE(LoadManaged(b->Ptr), LoadManaged(a->Ptr));
  EXPECT_EQ(a->ValueToString(), "[1, 2, 3]");
  EXPECT_EQ(b->ValueToString(), "[1, 2, 3, 0, 0]");
  dyn->EvalConst(op_Assign, a.get(), a.get(), 0);  // self-assignment keeps the value
  EXPECT_EQ(a->ValueToString(), "[1, 2, 3]");

  TVarPtr appended(dyn->EvalConst(op_Plus, a.get(), C.getConstant("9", ntInt32), 0));
  EXPECT_EQ(appended->ValueToString(), "[1, 2, 3, 9]");
  EXPECT_EQ(a->ValueToString(), "[1, 2, 3]");  // the left operand is untouched
}

// a := a[0] on an array of arrays: the inner array is referenced before the
// outer one (which holds it) is released.
TEST_F(ArrayTest, AssignmentFromInsideTheOldValue) {
  auto* inner = Dyn(T(ntInt32));
  auto* outer = Dyn(inner);
  TVarPtr a(outer->NewGlobalVar(nullptr, "a"));
  outer->VarSetLength(a.get(), 2);
  auto first = Ints(inner, {7, 8}, "first");
  TVarPtr slot(outer->EvalConst(op_Index, a.get(), C.getConstant("0"), 0));
  slot->setWriteable(true);
  inner->EvalConst(op_Assign, slot.get(), first.get(), 0);
  // Dropping this variable leaves a[0] as the inner block's one holder, so the counts below start
  // from 1.
  first.reset();
  // Seen as the outer type, a[0] is assigned over a itself.
  TVarPtr element(outer->EvalConst(op_Index, a.get(), C.getConstant("0"), 0));
  // Kept aside because element->Ptr points into the outer block, which goes away in the assignment
  // below.
  void* innerData = LoadManaged(element->Ptr);
  EXPECT_EQ(NoltRefCount(innerData), 1);
  TVarPtr asOuter(new TNoltGlobalVar(outer, element->Ptr, false));
  outer->EvalConst(op_Assign, a.get(), asOuter.get(), 0);
  EXPECT_EQ(LoadManaged(a->Ptr), innerData);
  // The count goes from 1 to 2 when a takes the block and back to 1 when the outer array lets go
  // of its elements. Releasing first would have freed the block before it was taken.
  EXPECT_EQ(NoltRefCount(innerData), 1);
  // a now holds the old inner block, read as the outer type: clear it as plain data.
  void* data = LoadManaged(a->Ptr);
  // Left as it is, the destructor of a would treat the numbers 7 and 8 as inner array pointers;
  // the nil stored next gives it nothing to release.
  NoltArrayRelease(data);
  StoreManaged(a->Ptr, nullptr);
}

TEST_F(ArrayTest, StaticArraysAssignByPosition) {
  auto* from = Static(1, 3, T(ntAnsiString));
  auto* to = Static(0, 2, T(ntAnsiString));
  TVarPtr src(from->NewGlobalVar(nullptr, "src")), dst(to->NewGlobalVar(nullptr, "dst"));
  // A string element is an 8-byte pointer, so element k lies at 8 * k whatever the low bound is.
  for (int k = 0; k < 3; ++k)
    StoreManaged(static_cast<uint8_t*>(src->Ptr) + 8 * k, NewAnsi(std::string(1, static_cast<char>('x' + k))));
  // Bounds 1..3 and 0..2 differ, but the lengths agree, and that is what counts.
  EXPECT_EQ(to->ResultType(op_Assign, from, 0), to);
  to->EvalConst(op_Assign, dst.get(), src.get(), 0);
  EXPECT_EQ(dst->ValueToString(), "[\"x\", \"y\", \"z\"]");
  auto* wide = Static(0, 2, T(ntInt64));
  auto* narrow = Static(0, 2, T(ntInt32));
  TVarPtr w(wide->NewGlobalVar(nullptr, "w")), n(narrow->NewGlobalVar(nullptr, "n"));
  // The elements are 4 and 8 bytes wide, so they must be converted one by one; a block copy would
  // put this value in the wrong place and lose its sign.
  static_cast<int32_t*>(n->Ptr)[2] = -5;
  wide->EvalConst(op_Assign, w.get(), n.get(), 0);
  EXPECT_EQ(static_cast<int64_t*>(w->Ptr)[2], -5);
  // Four elements can't take three: with static arrays the lengths must match.
  EXPECT_EQ(Static(0, 3, T(ntInt32))->ResultType(op_Assign, narrow, 0), nullptr);
}

// Emitted indexing, assignment and release of a dynamic array of Int32,
// and a static array copied as one word, run by the code runner.
TEST_F(ArrayTest, EmittedArrayCodeRuns) {
  auto* dyn = Dyn(T(ntInt32));
  auto source = Ints(dyn, {10, 20, 30}, "source");
  TNoltGlobalVar out(T(ntInt32), true, true, "out");
  TNoltGlobalVar copy(dyn, true, true, "copy");
  auto* st = Static(0, 1, T(ntInt16));
  TNoltGlobalVar s1(st, true, true, "s1"), s2(st, true, true, "s2");
  static_cast<int16_t*>(s1.Ptr)[1] = 77;

  // Opens the frame that addStackVar puts local into; DecStackInfo below closes it and, with
  // dsEmit, writes the code that releases local.
  C.IncStackInfo(true);
  TNoltStackVar* local = C.addStackVar(dyn, "local");
  TResVar none;
  TResVar l = TResVar::New(local);
  dyn->Eval(op_Assign, none, l, TResVar::New(source.get()), 0, nullptr);
  // With source and local sharing the block, this must leave the count unchanged, or the total
  // checked at the end would be off.
  dyn->Eval(op_Assign, none, l, l, 0, nullptr);  // self-assignment
  TResVar element = dyn->Eval(op_Index, none, l, TResVar::New(C.getConstant("2")), efCheckIndex, nullptr);
  T(ntInt32)->Eval(op_Assign, none, TResVar::New(&out), element, 0, nullptr);
  // The element was last used in the assignment above and is spilled before the frame is closed.
  element.Spill();
  dyn->Eval(op_Assign, none, TResVar::New(&copy), l, 0, nullptr);
  st->Eval(op_Assign, none, TResVar::New(&s2), TResVar::New(&s1), 0, nullptr);
  C.DecStackInfo(dsEmit, true);
  // The runner needs an instruction to stop at, so the halt comes last.
  C.Emitter->EmitOp(ocHalt, nullptr);

  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(out.ValueToInt(), 30);
  EXPECT_EQ(LoadManaged(copy.Ptr), LoadManaged(source->Ptr));
  // Source, local and copy make three holders while the code runs; the release at the end of the
  // frame leaves two.
  EXPECT_EQ(NoltRefCount(LoadManaged(source->Ptr)), 2);  // the local's reference was released
  EXPECT_EQ(static_cast<int16_t*>(s2.Ptr)[1], 77);
}

TEST_F(ArrayTest, EmittedStaticIndexShiftsByTheLowBound) {
  auto* st = Static(5, 7, T(ntInt32));
  TNoltGlobalVar s(st, true, true, "s");
  // Storage position 1 is index 6, since 6 - 5 = 1.
  static_cast<int32_t*>(s.Ptr)[1] = 66;
  TNoltGlobalVar out(T(ntInt32), true, true, "out"), outConst(T(ntInt32), true, true, "outConst");
  C.IncStackInfo(true);
  TNoltStackVar* i = C.addStackVar(T(ntInt32), "i");
  TResVar none;
  // i gets its 6 from emitted code, so its value isn't known while the index is being compiled.
  T(ntInt32)->Eval(op_Assign, none, TResVar::New(i), TResVar::New(C.getConstant("6", ntInt32)), 0, nullptr);
  // The same element is read through a variable, shifted by the low bound when run, and through a
  // constant, whose position is known beforehand; both must reach 66.
  for (auto [index, target] : {std::pair{TResVar::New(i), &out}, std::pair{TResVar::New(C.getConstant("6")), &outConst}}) {
    TResVar e = st->Eval(op_Index, none, TResVar::New(&s), index, efCheckConstIndex, nullptr);
    T(ntInt32)->Eval(op_Assign, none, TResVar::New(target), e, 0, nullptr);
    e.Spill();
  }
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(out.ValueToInt(), 66);
  EXPECT_EQ(outConst.ValueToInt(), 66);
}

TEST_F(ArrayTest, RunTimeIndexCheckRaises) {
  auto* dyn = Dyn(T(ntInt32));
  auto source = Ints(dyn, {1}, "source");
  TNoltGlobalVar index(T(ntInt32), true, true, "i");
  // The index is a variable, so the code compiles without complaint and 3 meets the bound of a
  // one-element array only in Run.
  index.Value<int32_t>() = 3;
  C.IncStackInfo(true);
  TResVar none;
  TResVar element = dyn->Eval(op_Index, none, TResVar::New(source.get()), TResVar::New(&index), efCheckIndex, nullptr);
  element.Spill();
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  try {
    runner.Run(0, {});
    // Reached only if Run returns without raising.
    ADD_FAILURE();
  } catch (const nlException& e) {
    // Searches for the message instead of comparing the whole text, which leaves room for anything
    // the runner puts around it.
    EXPECT_NE(std::string(e.what()).find("Index out of range (index:3, low:0, high:0)"), std::string::npos) << e.what();
  }
}

}  // namespace
