#include "engine/types/nlvartypes_string.h"

#include <gtest/gtest.h>

#include "tests/engine/types/nlcompiler_fixture.h"

#include <memory>

#include "engine/foundation/nlcoderunner.h"
#include "engine/foundation/nlstrings.h"
#include "engine/types/nlvartypes_compiler.h"

namespace {

using TVarPtr = std::unique_ptr<TNoltGlobalVar>;

class StringTest : public NoltCompilerTest {
protected:
  TNoltType_ShortString* Short(uint8_t capacity) { return C.addManaged(new TNoltType_ShortString(&C, capacity)); }
  TVarPtr Text(ENoltBaseType bt, const std::string& text, const std::string& name = "") {
    TVarPtr v(T(bt)->NewGlobalVarFromString(text, name));
    if (!name.empty()) v->setFlags(false, true);
    return v;
  }
};

TEST_F(StringTest, TextsOfTypesAndValues) {
  EXPECT_EQ(T(ntShortString)->TypeText(), "ShortString[255]");
  EXPECT_EQ(T(ntShortString)->Size(), 256);
  EXPECT_EQ(T(ntAnsiString)->TypeText(), "AnsiString");
  EXPECT_EQ(Text(ntAnsiString, "abc")->ValueToString(), "\"abc\"");
  EXPECT_EQ(Text(ntUnicodeString, "abc")->ValueToString(), "\"abc\"");
  EXPECT_EQ(Text(ntWideString, "abc")->ValueToString(), "\" abc\"");
  EXPECT_EQ(Text(ntShortString, "abc")->ValueToString(), "\"abc\"");
  EXPECT_EQ(Short(5)->Size(), 6);
}

TEST_F(StringTest, ShortStringConstantsKeepTheirCapacity) {
  TVarPtr cut(Short(5)->NewGlobalVarFromString("abcdefgh"));
  EXPECT_EQ(ShortView(cut->Ptr), "abcde");
  TVarPtr whole(T(ntShortString)->NewGlobalVarFromString("abcdefgh"));
  EXPECT_EQ(ShortView(whole->Ptr), "abcdefgh");
}

TEST_F(StringTest, ShortStringAssignmentCutsToCapacity) {
  auto* five = Short(5);
  TVarPtr target(five->NewGlobalVar(nullptr, "t"));
  auto source = Text(ntAnsiString, "abcdefgh");
  five->EvalConst(op_Assign, target.get(), source.get(), 0);
  EXPECT_EQ(ShortView(target->Ptr), "abcde");
  TVarPtr full(T(ntShortString)->NewGlobalVar(nullptr, "f"));
  T(ntShortString)->EvalConst(op_Assign, full.get(), source.get(), 0);
  EXPECT_EQ(ShortView(full->Ptr), "abcdefgh");
  auto* three = Short(3);
  TVarPtr small(three->NewGlobalVar(nullptr, "s"));
  three->EvalConst(op_Assign, small.get(), target.get(), 0);  // another capacity
  EXPECT_EQ(ShortView(small->Ptr), "abc");
}

TEST_F(StringTest, IndicesCountFromOne) {
  auto s = Text(ntAnsiString, "xyz");
  TVarPtr first(T(ntAnsiString)->EvalConst(op_Index, s.get(), C.getConstant("1"), efCheckConstIndex));
  EXPECT_EQ(first->Value<char>(), 'x');
  try {
    delete T(ntAnsiString)->EvalConst(op_Index, s.get(), C.getConstant("0"), efCheckConstIndex);
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_STREQ(e.what(), "Index out of range (index:0, low:1, high:3)");
  }
  auto u = Text(ntUnicodeString, "\xE2\x82\xAC" "b");
  TVarPtr u1(T(ntUnicodeString)->EvalConst(op_Index, u.get(), C.getConstant("1"), 0));
  EXPECT_EQ(u1->Value<char16_t>(), u'\u20AC');

  auto sh = Text(ntShortString, "hello");
  for (const char* ok : {"1", "5"}) delete T(ntShortString)->EvalConst(op_Index, sh.get(), C.getConstant(ok), efCheckConstIndex);
  for (const char* bad : {"0", "6"}) {
    try {
      delete T(ntShortString)->EvalConst(op_Index, sh.get(), C.getConstant(bad), efCheckConstIndex);
      ADD_FAILURE() << bad;
    } catch (const nlException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Index out of range (index:") + bad + ", low:1, high:5)");
    }
  }
}

TEST_F(StringTest, WritingACharacterUnsharesTheString) {
  auto a = Text(ntAnsiString, "abc", "a");
  TVarPtr b(T(ntAnsiString)->NewGlobalVar(nullptr, "b"));
  T(ntAnsiString)->EvalConst(op_Assign, b.get(), a.get(), 0);
  EXPECT_EQ(LoadManaged(a->Ptr), LoadManaged(b->Ptr));
  TVarPtr c(T(ntAnsiString)->EvalConst(op_Index, b.get(), C.getConstant("1"), efAssignTarget));
  c->Value<char>() = 'X';
  EXPECT_EQ(AnsiView(LoadManaged(a->Ptr)), "abc");
  EXPECT_EQ(AnsiView(LoadManaged(b->Ptr)), "Xbc");
  TVarPtr read(T(ntAnsiString)->EvalConst(op_Index, a.get(), C.getConstant("1"), 0));
  EXPECT_EQ(NoltRefCount(LoadManaged(a->Ptr)), 1);
}

TEST_F(StringTest, EmittedCharacterReadAndShortAssignment) {
  auto s = Text(ntAnsiString, "pqr", "s");
  TNoltGlobalVar out(T(ntAnsiChar), true, true, "out");
  auto* five = Short(5);
  TNoltGlobalVar shortOut(five, true, true, "short");
  C.IncStackInfo(true);
  TResVar none;
  TResVar ch = T(ntAnsiString)->Eval(op_Index, none, TResVar::New(s.get()), TResVar::New(C.getConstant("2")), 0, nullptr);
  T(ntAnsiChar)->Eval(op_Assign, none, TResVar::New(&out), ch, 0, nullptr);
  ch.Spill();
  five->Eval(op_Assign, none, TResVar::New(&shortOut), TResVar::New(C.getConstant("abcdefgh", ntAnsiString)), 0,
             nullptr);
  C.DecStackInfo(dsEmit, true);
  C.Emitter->EmitOp(ocHalt, nullptr);
  TNoltCodeRunner runner(C.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(out.Value<char>(), 'q');
  EXPECT_EQ(ShortView(shortOut.Ptr), "abcde");
}

}  // namespace
