// Declaration sections and type forms through the compiler: the errors of
// each form, and what the declared types and constants hold.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/types/nlvartypes_method.h"
#include "engine/types/nlvartypes_pointer.h"
#include "engine/types/nlvartypes_record.h"
#include "engine/types/nlvartypes_string.h"

namespace {

// The bare message of compiling text, "" when it compiles.
std::string ErrorOf(TNoltCompiler& compiler, const std::string& text) {
  try {
    compiler.Compile(text, "t.tavik");
  } catch (const nlException& e) {
    return e.Error();
  }
  return "";
}

std::string ErrorOf(const std::string& text) {
  TNoltCompiler compiler;
  return ErrorOf(compiler, text);
}

struct TErrorCase {
  const char* Source;
  const char* Message;
};

TEST(DeclarationErrors, EachFormReportsItsFault) {
  const TErrorCase cases[] = {
      {"var A, B := 1; begin end.", "Runtime default value can only be assigned to one variable"},
      {"var X; begin end.", "Found unexpected token \"SemiColon\""},
      {"const D: Int32; begin end.", "Found unexpected token \"SemiColon\""},
      {"var X: Int32; begin end.", ""},
      {"var X: Int32; X: Int32; begin end.", "Duplicate declaration \"X\""},
      // A type of one name: ended by ";", ")" or "=" after spaces, tabs or a
      // line break; a name that is no type, or none at all.
      {"type T = Int32; var A: T ; B: T\t= 3; C: T\n; begin end.", ""},
      {"var X: Int32; Y: X; begin end.", "Type expected"},
      {"var Y: TNope; begin end.", "Unknown declaration \"TNope\""},
      {"var X: Int32; const C = X; begin end.", "Constant expression expected"},
      {"label L1, L2; label L1; begin end.", "Duplicate declaration \"L1\""},
      {"type P = ^TMissing; begin end.", "Forwarded declaration \"TMissing\" not resolved"},
      {"type R = record Next: ^TLater; end; TLater = Int32; begin end.", "Type expected"},
      {"type S = string[256]; begin end.", "Expression is not a valid range"},
      {"type S = string[-1]; begin end.", "Expression is not a valid range"},
      {"type S = Int32[5]; begin end.", "Out of type range"},
      {"type A = array[9..0] of Int32; begin end.", "Expression is not a valid range"},
      {"type A = array[0..9, 0..9] of Int32; begin end.", "Found unexpected token \",\", expected \"BracketClose\""},
      {"type E = (a = 5, b = 3); begin end.", "Expression is not a valid range"},
      {"type E = (a, a); begin end.", "Duplicate declaration \"a\""},
      {"type S = set of 0..256; begin end.", "Out of type range (value:256, low:0, high:255)"},
      {"type T = procedure Foo; begin end.", "Type expected"},
      {"type T = strict Int32; begin end.", "Pointer type expected"},
      {"type R = record A: Int32; A: Int32; end; begin end.", "Duplicate declaration \"A\""},
      {"type T = Int32; T = Int32; begin end.", "Duplicate declaration \"T\""},
      {"type P = procedure(x); begin end.", "Found unexpected token \")\", expected \"Colon\""},
      {"type P = procedure(a: Int32;); begin end.", "Found unexpected token \")\", expected \"SemiColon\""},
      {"type P = procedure(var x); Q = procedure(); begin end.", ""},
      {"type F = function(a: Int32 = 1): Int32; begin end.", ""},
      {"WriteLn(1); begin end.", "Block expected"},
      {"procedure P; forward; begin end.", "Forwarded declaration \"P\" not resolved"},
      {"procedure P; forward; procedure Q; forward; procedure P; begin end; begin end.",
       "Forwarded declaration \"Q\" not resolved"},
      {"procedure B; forward; procedure A; forward; begin end.", "Forwarded declaration \"B\" not resolved"},
      {"procedure P(a: Int32); forward; procedure P(a: Int64); begin end; begin end.",
       "Forwarded declaration doesn't match"},
      {"procedure P; begin end; procedure P; begin end; begin end.", "Duplicate declaration \"P\""},
      {"function F(a: Int32): Int32; overload; begin end; function F(b: Int32): Int32; overload; begin end; begin end.",
       "Cannot overload function"},
      {"procedure P(a, a: Int32); begin end; begin end.", "Duplicate declaration \"a\""},
      {"procedure P; WriteLn(1); begin end.", "Block expected"},
      {"procedure P; var X: Int32; begin end; begin end.", ""},
      {"type T = record X: Int32; end; procedure T.Bar; begin end; begin end.", ""},
      {"", "Expression expected"},
  };
  for (const TErrorCase& c : cases) EXPECT_EQ(ErrorOf(c.Source), c.Message) << c.Source;
}

// The message of reading one routine header after the declarations of prefix.
std::string HeaderErrorOf(const std::string& prefix, const std::string& header) {
  TNoltCompiler compiler;
  if (std::string error = ErrorOf(compiler, prefix + " begin end."); !error.empty()) return error;
  TNoltPushedDocumentPtr pushed = compiler.pushTokenizer(header, "header", true);
  std::string name;
  std::string result;
  try {
    compiler.Next();
    compiler.ParseMethodHeader(name, false);
  } catch (const nlException& e) {
    result = e.Error();
  }
  compiler.popTokenizer(std::move(pushed));
  return result;
}

TEST(DeclarationErrors, OperatorHeaders) {
  const TErrorCase cases[] = {
      {"operator + (a: T): T", "Operator \"ADD\" expects 2 parameters"},
      {"operator + (a, b, c: T): T", "Operator \"ADD\" expects 2 parameters"},
      {"operator + (a, b: Int32): Int32", "Cannot override operator \"ADD\" with types \"Int32\" and \"Int32\""},
      {"operator not (a, b: T): T", "Cannot overload operator \"not\""},
      {"operator + (a, b: T): T", ""},
      {"property Foo(a: Int32): Int32", "Property has to be of a type"},
      {"property T.Foo(a: Int32 = 1): Int32", "Properties do not support default parameters"},
      {"procedure Nope.Foo", "Type expected"},
  };
  for (const TErrorCase& c : cases)
    EXPECT_EQ(HeaderErrorOf("type T = record X: Int32; end;", c.Source), c.Message) << c.Source;
}

TEST(DeclarationErrors, OperatorNameAndMethodOfType) {
  TNoltCompiler compiler;
  ASSERT_EQ(ErrorOf(compiler, "type T = record X: Int32; end; begin end."), "");
  for (const char* header : {"operator * (a, b: T): T", "procedure T.Bar(x: Int32)"}) {
    TNoltPushedDocumentPtr pushed = compiler.pushTokenizer(header, "header", true);
    compiler.Next();
    std::string name;
    TNoltType_Method* method = compiler.ParseMethodHeader(name, false);
    compiler.popTokenizer(std::move(pushed));
    if (method->MethodDef == mdOperator) {
      EXPECT_EQ(name, "!op_MUL");
      EXPECT_EQ(method->Res, compiler.getGlobalType("T"));
    } else {
      EXPECT_EQ(name, "Bar");
      ASSERT_NE(dynamic_cast<TNoltType_MethodOfType*>(method), nullptr);
      EXPECT_EQ(static_cast<TNoltType_MethodOfType*>(method)->ObjectType, compiler.getGlobalType("T"));
    }
  }
}

class DeclarationTest : public ::testing::Test {
protected:
  TNoltCompiler C;
  void Compile(const std::string& text) { ASSERT_EQ(ErrorOf(C, text), "") << text; }
  TNoltType* Type(const std::string& name) { return C.getGlobalType(name); }
  TNoltGlobalVar* Var(const std::string& name) { return C.getGlobalVar(name); }
};

TEST_F(DeclarationTest, PackedRecordsDropTheAlignment) {
  Compile("type P = packed record a: UInt8; b: Int32; end; R = record a: UInt8; b: Int32; end; begin end.");
  EXPECT_EQ(static_cast<TNoltType_Record*>(Type("P"))->Field("b").Offset, 1);
  EXPECT_EQ(static_cast<TNoltType_Record*>(Type("R"))->Field("b").Offset, 4);
}

TEST_F(DeclarationTest, ForwardPointerGetsTheTypeDeclaredLater) {
  Compile("type P = ^TNode; TNode = record Next: P; end; begin end.");
  auto* pointer = dynamic_cast<TNoltType_Pointer*>(Type("P"));
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->PType, Type("TNode"));
}

TEST_F(DeclarationTest, DistinctCopyHasItsOwnIdentityAnAliasKeepsIt) {
  Compile("type TInt = type Int32; TSame = Int32; begin end.");
  TNoltType* int32 = C.getBaseType(ntInt32);
  EXPECT_FALSE(Type("TInt")->SameType(int32, false));
  EXPECT_TRUE(Type("TSame")->SameType(int32, false));
}

TEST_F(DeclarationTest, HintAfterAnAliasMarksTheNewNameOnly) {
  Compile("type TOld = Int32 deprecated; TRec = record A: Int32; end experimental; begin end.");
  EXPECT_TRUE(Type("TOld")->Hints.Has(dhDeprecated));
  EXPECT_FALSE(C.getBaseType(ntInt32)->Hints.Has(dhDeprecated));
  EXPECT_TRUE(Type("TRec")->Hints.Has(dhExperimental));
}

TEST_F(DeclarationTest, ConstantsAndVariablesGetTheirFlags) {
  Compile("const C = 5; A, B = 2; var V = 3; var X: Int32; const E := X; begin end.");
  EXPECT_TRUE(Var("C")->isConstant());
  EXPECT_EQ(Var("C")->ValueToInt(), 5);
  // Every name of a list declaration gets the value.
  EXPECT_EQ(Var("A")->ValueToInt(), 2);
  EXPECT_EQ(Var("B")->ValueToInt(), 2);
  EXPECT_TRUE(Var("V")->Writeable());
  EXPECT_EQ(Var("V")->ValueToInt(), 3);
  // A const given its value when the code runs is read-only, not constant.
  EXPECT_FALSE(Var("E")->Writeable());
  EXPECT_FALSE(Var("E")->Constant());
}

TEST_F(DeclarationTest, RecordConstantMembersAndShortStrings) {
  Compile("type R = record const A, B = 1; const D: Int32; X: Int32; end; S = string[20]; begin end.");
  auto* record = static_cast<TNoltType_Record*>(Type("R"));
  EXPECT_TRUE(record->HasMember("A"));
  EXPECT_TRUE(record->HasMember("B"));
  EXPECT_TRUE(record->HasMember("D"));
  auto* shortString = dynamic_cast<TNoltType_ShortString*>(Type("S"));
  ASSERT_NE(shortString, nullptr);
  EXPECT_EQ(shortString->Capacity(), 20);
}

TEST_F(DeclarationTest, MethodTypes) {
  Compile("type A = procedure(x: Int32) of object; B = external function: Int32; begin end.");
  EXPECT_NE(dynamic_cast<TNoltType_MethodOfObject*>(Type("A")), nullptr);
  EXPECT_EQ(Type("B")->BaseType, ntImportedMethod);
}

TEST_F(DeclarationTest, ExtendedSyntaxTakesStatementsBetweenBlocks) {
  C.setOptions(C.Options | CompilerOptionBit(coExtendedSyntax));
  Compile("var A: Int32; begin end; A := 2; begin end.");
}

TEST_F(DeclarationTest, ConstSectionRestoresBoolEval) {
  const bool before = C.HasOption(coBoolEval);
  Compile("const C = True; begin end.");
  EXPECT_EQ(C.HasOption(coBoolEval), before);
}

}  // namespace


namespace {

TEST(DeclarationHints, DeprecatedTypeIsReportedWhereUsedOnce) {
  TNoltCompiler compiler;
  compiler.setOptions(compiler.Options | CompilerOptionBit(coHints));
  std::vector<std::string> hints;
  compiler.OnHint = [&hints](TNoltCompilerBase*, const std::string& msg) { hints.push_back(msg); };
  ASSERT_EQ(ErrorOf(compiler, "type TOld = record A: Int32; end deprecated; var x: TOld; begin x.A := 1; end."), "");
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_NE(hints[0].find("TOld"), std::string::npos) << hints[0];
}

}  // namespace

namespace {

void NativeAddOne(void** params) { ++*static_cast<int32_t*>(params[0]); }

TEST(ExternalRoutines, TheHostGivesTheAddress) {
  const char* source = "procedure Inc1(var x: Int32); external; var v: Int32 = 4; begin Inc1(v); end.";
  EXPECT_EQ(ErrorOf(source), "Block expected");
  TNoltCompiler refusing;
  refusing.OnHandleExternal = [](TNoltCompiler*, TNoltGlobalVar*) { return false; };
  EXPECT_EQ(ErrorOf(refusing, source), "Cannot find parent declaration");

  TNoltCompiler compiler;
  std::string declared;
  compiler.OnHandleExternal = [&declared](TNoltCompiler*, TNoltGlobalVar* routine) {
    declared = routine->Name();
    void* address = reinterpret_cast<void*>(&NativeAddOne);
    std::memcpy(routine->Ptr, &address, sizeof address);
    return true;
  };
  ASSERT_EQ(ErrorOf(compiler, source), "");
  EXPECT_EQ(declared, "Inc1");
  TNoltCodeRunner runner(compiler.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(compiler.getGlobalVar("v")->ValueToInt(), 5);
}

}  // namespace
