#include "engine/types/nlvartypes.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"
#include "engine/types/nlvartypes_ordinal.h"
#include "engine/types/nlvartypes_pointer.h"

namespace {

class TypesTest : public NoltCompilerTest {
protected:
  std::unique_ptr<TNoltGlobalVar> Const(ENoltBaseType bt, const std::string& text) {
    return std::unique_ptr<TNoltGlobalVar>(T(bt)->NewGlobalVarFromString(text));
  }
};

TEST_F(TypesTest, StorageClassificationAndIntegerKinds) {
  TNoltType record(ntRecord, &C);
  EXPECT_EQ(record.Size(), -1);
  EXPECT_FALSE(record.NeedInitialization());  // managed kind, but no size yet

  TNoltType set(ntSmallSet, &C);
  EXPECT_TRUE(set.NeedInitialization());
  EXPECT_FALSE(set.NeedFinalization());
  EXPECT_TRUE(T(ntAnsiString)->NeedFinalization());
  EXPECT_FALSE(T(ntInt32)->NeedInitialization());

  TNoltType largeEnum(ntLargeEnum, &C);
  EXPECT_EQ(T(ntWordBool)->IntegerBaseType(), ntUInt16);
  EXPECT_EQ(T(ntWideChar)->IntegerBaseType(), ntUInt16);
  EXPECT_EQ(largeEnum.IntegerBaseType(), ntUInt32);
  EXPECT_EQ(T(ntCurrency)->IntegerBaseType(), ntUnknown);
}

TEST_F(TypesTest, ValueReadingAndTexts) {
  uint8_t ff = 0xFF;
  double d = 1.5;
  EXPECT_EQ(T(ntUInt8)->ValueToInt(&ff), 255);
  EXPECT_EQ(T(ntInt8)->ValueToInt(&ff), -1);
  EXPECT_EQ(T(ntDouble)->ValueToInt(&d), -1);
  EXPECT_EQ(T(ntUInt8)->ValueToString(nullptr), "UInt8 (nil)");
  int32_t v = -42;
  EXPECT_EQ(T(ntInt32)->ValueToString(&v), "-42");
  EXPECT_EQ(T(ntUnicodeString)->TypeText(), "UnicodeString");
}

TEST_F(TypesTest, BoundsConstantsAreCachedAndReadTheTable) {
  TNoltGlobalVar* lo = T(ntUInt16)->LowConstant();
  TNoltGlobalVar* hi = T(ntUInt16)->HighConstant();
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(lo->ValueToInt(), 0);
  EXPECT_EQ(hi->ValueToInt(), 65535);
  EXPECT_EQ(T(ntUInt16)->HighConstant(), hi);
  EXPECT_EQ(T(ntInt8)->LowConstant()->ValueToInt(), -128);
  EXPECT_EQ(T(ntSingle)->LowConstant(), nullptr);
  TNoltType noCompiler(ntInt32, nullptr);
  EXPECT_EQ(noCompiler.LowConstant(), nullptr);
}

TEST_F(TypesTest, IdentityOfClonesAndDistinctCopies) {
  TNoltType* int32 = T(ntInt32);
  std::unique_ptr<TNoltType> deep(int32->Clone(true));
  EXPECT_TRUE(int32->SameType(deep.get(), false));
  std::unique_ptr<TNoltType> distinct(int32->Clone(true));
  distinct->TypeID = 7;
  EXPECT_FALSE(int32->SameType(distinct.get(), false));
  // Same fields, other class: equal only when the class is ignored.
  TNoltType plain(ntInt32, &C, "Int32");
  EXPECT_FALSE(int32->SameType(&plain, false));
  EXPECT_TRUE(int32->SameType(&plain, true));
  EXPECT_FALSE(int32->SameType(nullptr, true));
}

TEST_F(TypesTest, MembersRefuseDuplicatesAndNeedACompiler) {
  TNoltType type(ntInt32, &C);
  type.addSubDeclaration(new TNoltGlobalVar(T(ntInt32), true, true, "A"));
  type.addSubDeclaration(new TNoltGlobalVar(T(ntInt32), true, true));
  type.addSubDeclaration(new TNoltGlobalVar(T(ntInt32), true, true));  // unnamed: no check
  EXPECT_TRUE(type.HasMember("a"));
  auto* second = new TNoltGlobalVar(T(ntInt32), true, true, "a");
  EXPECT_THROW(
      {
        try {
          type.addSubDeclaration(second);
        } catch (const nlException& e) {
          EXPECT_STREQ(e.what(), "Duplicate declaration \"a\"");
          throw;
        }
      },
      nlException);
  delete second;
  TNoltType orphan(ntInt32, nullptr);
  orphan.addSubDeclaration(new TNoltGlobalVar(T(ntInt32), true, true, "A"));
  EXPECT_FALSE(orphan.HasMember("A"));
}

TEST_F(TypesTest, ClearBaseTypesKeepsObjectsUnlessFreed) {
  T(ntInt32)->addSubDeclaration(new TNoltGlobalVar(T(ntInt32), true, true, "Helper"));
  TNoltType* before = T(ntInt32);
  ClearBaseTypes(C.BaseTypes, false);
  EXPECT_EQ(T(ntInt32), before);
  EXPECT_EQ(before->ManagedDecls()->getCount(), 0);
}

// Literal text to value, one row per rule.
TEST_F(TypesTest, ValuesFromText) {
  struct Row {
    ENoltBaseType Type;
    const char* Text;
    int64_t Raw;
  } rows[] = {
      {ntUInt8, "300", 44},          // cut to the width, no range check
      {ntInt8, "200", -56},
      {ntUInt64, "18446744073709551615", -1},  // parsed unsigned
      {ntCurrency, "1.23456", 12346},          // scaled, rounded
      {ntCurrency, "0.00005", 0},              // ties to even
      {ntCurrency, "0.00015", 2},
      {ntAnsiChar, "#65", 65},
      {ntAnsiChar, "65", 65},
      {ntAnsiChar, "A", 65},
      {ntAnsiChar, "7", 55},  // one character is the character itself
      {ntAnsiChar, "07", 7},
      {ntInt32, "-2147483648", INT32_MIN},
  };
  for (const Row& r : rows) {
    auto v = Const(r.Type, r.Text);
    int64_t raw = 0;
    std::memcpy(&raw, v->Ptr, static_cast<size_t>(v->Size()));
    if (v->Size() < 8 && r.Raw < 0) raw = v->ValueToInt();
    EXPECT_EQ(raw, r.Raw) << NoltTypeToString(r.Type) << " from " << r.Text;
  }
  auto wide = std::unique_ptr<TNoltGlobalVar>(T(ntWideChar)->NewGlobalVarFromString(std::u16string(u"\u20AC")));
  EXPECT_EQ(wide->Value<char16_t>(), u'\u20AC');
  EXPECT_FLOAT_EQ(Const(ntSingle, "2.5")->Value<float>(), 2.5f);
}

TEST_F(TypesTest, BadLiteralTextRaises) {
  for (const char* text : {"", "#x"}) {
    try {
      Const(ntAnsiChar, text);
      ADD_FAILURE() << text;
    } catch (const nlException& e) {
      EXPECT_STREQ(e.what(), "Invalid value for type \"AnsiChar\"");
    }
  }
  EXPECT_THROW(Const(ntInt32, "12a"), nlException);
  EXPECT_THROW(Const(ntDouble, "1,5"), nlException);
  TNoltType noLiterals(ntRecord, &C);
  EXPECT_THROW(noLiterals.NewGlobalVarFromString(""), nlException);
}

// --- Variables.

TEST_F(TypesTest, VariableFlagsByKind) {
  TNoltGlobalVar anon(T(ntInt32), true, true);
  TNoltGlobalVar named(T(ntInt32), true, true, "x");
  EXPECT_TRUE(anon.isConstant());
  EXPECT_TRUE(named.Writeable());
  EXPECT_FALSE(named.Constant());

  TNoltStackTempVar temp(T(ntInt32));
  EXPECT_TRUE(temp.Writeable());
  EXPECT_FALSE(temp.Constant());
  temp.IncLock(2);
  EXPECT_EQ(temp.DecLock(5), 0);

  TNoltType big(ntVariant, &C);
  TNoltParameterVar pConst(ppConst, T(ntInt32), nullptr, "a");
  TNoltParameterVar pVar(ppVar, &big, nullptr, "b");
  EXPECT_TRUE(pConst.isConstant());
  EXPECT_TRUE(pVar.Writeable());
  EXPECT_EQ(pVar.Size(), 8);
  EXPECT_FALSE(pVar.NeedFinalization());
}

TEST_F(TypesTest, FrameOffsetsFollowJoinOrder) {
  TNoltStackVarList frame(nullptr, dpIgnore, false), other(nullptr, dpIgnore, false);
  TNoltStackVar a(T(ntInt32), &frame, "a"), b(T(ntInt64), &frame, "b"), c(T(ntUInt8), &frame, "c");
  EXPECT_EQ(a.Offset(), 0);
  EXPECT_EQ(b.Offset(), 8);
  EXPECT_EQ(c.Offset(), 16);
  TNoltStackVar loose(T(ntInt32), nullptr, "l");
  EXPECT_EQ(loose.Offset(), 0);
  TNoltStackVar d(T(ntInt64), &other, "d");
  a.setStack(&other);
  EXPECT_EQ(a.Offset(), 8);
  EXPECT_EQ(b.Offset(), 0);
}

TEST_F(TypesTest, ProxiesNameAndReferTheOuterVariable) {
  TNoltStackVarList outer(nullptr, dpIgnore, false), inner(nullptr, dpIgnore, false), innermost(nullptr, dpIgnore, false);
  TNoltStackVar x(T(ntInt32), &outer, "x");
  TNoltStackInheritedVar p1(&x, &inner);
  TNoltStackInheritedVar p2(&p1, &innermost);
  EXPECT_EQ(p1.Name(), "!x");
  EXPECT_EQ(p2.Name(), "!!x");
  EXPECT_EQ(p2.Parent, &x);
  EXPECT_EQ(p1.ParType, ppVar);
  TNoltStackVar k(T(ntInt32), &outer, "k");
  k.setConstant(true);
  TNoltStackInheritedVar pk(&k, &inner);
  EXPECT_EQ(pk.ParType, ppConstRef);
}

TEST_F(TypesTest, GlobalStorageIsAlignedZeroedAndOptional) {
  TNoltType unsized(ntRecord, &C);
  struct TThree : TNoltType {
    using TNoltType::TNoltType;
    int64_t Size() override { return 3; }
  } threeBytes(ntRecord, &C);
  TNoltGlobalVar g(&threeBytes, true, true);
  ASSERT_NE(g.Ptr, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g.Ptr) % 16, 0u);
  EXPECT_EQ(g.Value<uint8_t>(), 0);
  EXPECT_TRUE(g.IsZero());
  TNoltGlobalVar none(&unsized, true, true, "r");
  EXPECT_EQ(none.Ptr, nullptr);
  EXPECT_EQ(none.ValueToString(), "r");
  EXPECT_EQ(none.ValueToInt(), -1);
}

TEST_F(TypesTest, ManagedStringsAreReleasedAndCopied) {
  auto s = Const(ntAnsiString, "hello");
  void* text = LoadManaged(s->Ptr);
  EXPECT_EQ(NoltRefCount(text), 1);
  std::unique_ptr<TNoltGlobalVar> shallow(s->Clone(false));
  EXPECT_EQ(shallow->Ptr, s->Ptr);
  std::unique_ptr<TNoltGlobalVar> deep(s->Clone(true));
  EXPECT_NE(deep->Ptr, s->Ptr);
  EXPECT_EQ(AnsiView(LoadManaged(deep->Ptr)), "hello");
  EXPECT_TRUE(deep->isConstant());
  deep.reset();  // releases its reference; ASan reports any double free
  shallow.reset();
  EXPECT_EQ(AnsiView(LoadManaged(s->Ptr)), "hello");
}

TEST_F(TypesTest, ZeroAndEqualValues) {
  auto minusOne = Const(ntInt32, "-1");
  auto zero64 = Const(ntInt64, "0");
  EXPECT_FALSE(minusOne->IsZero());
  EXPECT_TRUE(zero64->IsZero());
  auto five = Const(ntInt32, "5"), five2 = Const(ntInt32, "5"), six = Const(ntInt32, "6");
  EXPECT_TRUE(five->SameValue(five2.get()));
  EXPECT_FALSE(five->SameValue(six.get()));
}

TEST_F(TypesTest, FinalizeValueEmptiesGlobalsAndRestoresReadOnly) {
  auto s = Const(ntAnsiString, "x");
  ASSERT_TRUE(s->isConstant());
  T(ntAnsiString)->FinalizeValue(s.get(), false, nullptr);
  EXPECT_EQ(LoadManaged(s->Ptr), nullptr);
  EXPECT_FALSE(s->Writeable());
  auto z = Const(ntInt32, "0");
  T(ntInt32)->FinalizeValue(z.get(), false, nullptr);  // needs nothing
}

// --- Result variables.

TEST_F(TypesTest, ResVarLocationsAndFlags) {
  EXPECT_TRUE(NullResVar.isConstant());
  EXPECT_FALSE(NullResVar.Writeable());
  EXPECT_EQ(TResVar::New(nullptr).Location, vlNone);

  TNoltParameterVar pVar(ppVar, T(ntInt32), nullptr, "v"), pConst(ppConst, T(ntInt32), nullptr, "c");
  TResVar rv = TResVar::New(&pVar);
  EXPECT_EQ(rv.Location, vlStackVar);
  EXPECT_TRUE(rv.ByPointer);
  EXPECT_FALSE(TResVar::New(&pConst).ByPointer);

  TResVar stack = C.getTempStackVar(ntInt32);
  stack.ByPointer = true;
  EXPECT_TRUE(stack.Writeable());
  stack.ByPointer = false;
  stack.StackWriteable = true;
  stack.setConstantFlag(true, false);
  EXPECT_TRUE(stack.StackWriteable);
  stack.setConstant(true);
  EXPECT_FALSE(stack.StackWriteable);

  TNoltGlobalVar g(T(ntInt32), true, true, "g");
  TResVar a = TResVar::New(&g), b = TResVar::New(&g);
  a.setWriteable(false);
  EXPECT_FALSE(b.Writeable());
}

TEST_F(TypesTest, ResVarLocksAndOffsets) {
  TNoltStackVarList frame(nullptr, dpIgnore, false);
  auto* temp = new TNoltStackTempVar(T(ntInt32), &frame);
  std::unique_ptr<TNoltStackTempVar> owner(temp);
  TResVar r = TResVar::New(temp);
  TResVar copy = r.IncLock(1);
  EXPECT_EQ(temp->Locked, 1);
  EXPECT_EQ(copy.StackVar, r.StackVar);
  r.IncLock(0);
  EXPECT_EQ(temp->Locked, 1);
  copy.Spill(1);
  EXPECT_EQ(copy.Location, vlNone);
  EXPECT_EQ(temp->Locked, 0);
  r.Spill(1);
  EXPECT_EQ(temp->Locked, 0);

  TResVar frameVar = TResVar::New(temp);
  frameVar.IncOffset(4);
  EXPECT_EQ(frameVar.Offset, 4);
  TResVar stack = C.getTempStackVar(ntInt32);
  stack.IncOffset(4);
  EXPECT_EQ(stack.Offset, -4);
  TNoltGlobalVar g(T(ntInt64), true, true, "g");
  void* before = g.Ptr;
  TResVar global = TResVar::New(&g);
  global.IncOffset(4);
  EXPECT_EQ(global.Offset, 0);
  EXPECT_EQ(g.Ptr, static_cast<uint8_t*>(before) + 4);
  g.Ptr = before;
  global.ByPointer = true;
  global.IncOffset(4);
  EXPECT_EQ(global.Offset, 4);
}

TEST_F(TypesTest, ResVarInScopeFindsProxies) {
  TNoltStackInfo outer(false), inner(false, &outer);
  TNoltStackVar* x = outer.addVar(T(ntInt32), "x");
  TResVar r = TResVar::New(x);
  EXPECT_EQ(r.InScope(&outer, nullptr).StackVar, x);
  EXPECT_THROW(r.InScope(&inner, nullptr), nlException);
  TNoltStackInheritedVar* proxy = inner.addInheritedVar(x);
  TResVar seen = r.InScope(&inner, nullptr);
  EXPECT_EQ(seen.StackVar, proxy);
  EXPECT_TRUE(seen.ByPointer);
}

}  // namespace
