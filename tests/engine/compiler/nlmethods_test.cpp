// Declarations of methods of types, properties, overrides and inline for
// counters that the compiler refuses, each with the message it gives.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/types/nlvartypes_method.h"

namespace {

// The bare message of compiling text, "" when it compiles.
std::string ErrorOf(const std::string& text) {
  TNoltCompiler compiler;
  try {
    compiler.Compile(text, "t.tavik");
  } catch (const nlException& e) {
    return e.Error();
  }
  return "";
}

struct TErrorCase {
  const char* Source;
  const char* Message;
};

const std::string Foo = "type TFoo = record x: Int32; end; ";

TEST(MethodDeclarationErrors, EachFormReportsItsFault) {
  const TErrorCase cases[] = {
      {"procedure TNope.Bar; begin end; begin end.", "Type expected"},
      {"procedure TFoo.Hello; begin end; procedure TFoo.Hello; begin end; begin end.", "Duplicate declaration \"Hello\""},
      {"procedure TFoo.x; begin end; begin end.", "Duplicate declaration \"x\""},
      {"procedure TFoo.A(n: Int32); overload; begin end; procedure TFoo.A(m: Int32); overload; begin end; begin end.",
       "Cannot overload function"},
      {"property Count: Int32; begin end; begin end.", "Property has to be of a type"},
      {"property TFoo.P(a: Int32 = 1): Int32; begin end; begin end.", "Properties do not support default parameters"},
      {"property TFoo.P: Int32; overload; begin end; begin end.", "Found unexpected token \"Overload\""},
      {"procedure TFoo.P(a: Int32); overload; begin end; property TFoo.P: Int32; begin end; begin end.",
       "Cannot overload \"Method\" with a \"Property\""},
      {"procedure TFoo.Hello; override; begin end; begin end.", "Cannot find parent declaration"},
      {"procedure TFoo.Hello; begin end; procedure TFoo.Hello(a: Int32); override; begin end; begin end.",
       "Forwarded declaration doesn't match"},
      {"function F: Int32; begin end; function F: string; override; begin end; begin end.",
       "Forwarded declaration doesn't match"},
      // The Self of a static method is the type, which has no field values.
      {"procedure TFoo.Make; static; begin WriteLn(Self.x); end; begin end.", "Unknown declaration \"x\""},
      // Without the option, members need "Self.".
      {"procedure TFoo.Hello; begin WriteLn(x); end; begin end.", ""},
      {"{$explicitself on} procedure TFoo.Hello; begin WriteLn(x); end; begin end.", "Unknown declaration \"x\""},
      {"{$explicitself on} procedure TFoo.Hello; begin WriteLn(Self.x); end; begin end.", ""},
      {"procedure TFoo.Hello; begin end; begin TFoo.Hello(); end.",
       "Variable expected. \"TFoo.Hello\" is not a static method"},
      // A method value needs an object; a static method is a plain routine.
      {"procedure TFoo.Hello; begin end; type TN = procedure of object; var n: TN; begin n := @TFoo.Hello; end.",
       "Variable expected. \"TFoo.Hello\" is not a static method"},
      {"function TFoo.Make: TFoo; static; begin end; type TM = function: TFoo; var m: TM; begin m := @TFoo.Make; end.",
       ""},
      // A construct method only fills an object New has made.
      {"type TObj = object x: Int32; end; function TObj.Construct: TObj; static; begin end; var o: TObj; "
       "begin o := TObj.Construct(); end.",
       "Cannot invoke construct like this. The `new` operator is requried"},
      {"type TObj = object x: Int32; end; function TObj.Construct: TObj; begin end; var o: TObj; "
       "begin o := New(TObj); end.",
       "Invalid construct method: \"Not static method\""},
      {"procedure P; var n: Int32; procedure TFoo.Q; begin end; begin end; begin end.",
       "Parent declaration is out of scope"},
      {"procedure P; type T = record v: Int32; end; var n: Int32; procedure T.Q; begin n := 1; end; begin end; "
       "begin end.",
       "Declaration \"n\" out of scope"},
      {"property TFoo.P(v: Int32); begin end; var f: TFoo; begin WriteLn(f.P); end.",
       "Don't know which property to call with params ()"},
      {"property TFoo.P: Int32; begin Result := 1; end; var f: TFoo; begin f.P := 2; end.",
       "Don't know which property to call with params (Int64)"},
      // A static nested routine does not reach its parent's variables.
      {"procedure P; var n: Int32; procedure Q; static; begin n := 1; end; begin end; begin end.",
       "Declaration \"n\" out of scope"},
      {"procedure P; var n: Int32; function Q(a: Int32): Int32; static; begin Result := a; end; "
       "begin n := Q(1); end; begin end.",
       ""},
      {"procedure P(a: Int32); overload; forward; procedure P(a: Int32); overload; forward; begin end.",
       "Duplicate declaration \"P\""},
      {"function F(a: Int32): Int32; overload; forward; function F(a: Int32): string; begin end; begin end.",
       "Duplicate declaration \"F\""},
      {"procedure P(a: Int32); forward; procedure P(a: Int64); begin end; begin end.",
       "Forwarded declaration doesn't match"},
  };
  for (const TErrorCase& c : cases) EXPECT_EQ(ErrorOf(Foo + c.Source), c.Message) << c.Source;
}

TEST(InlineForCounter, NeedsOneVariableAndTheOption) {
  const TErrorCase cases[] = {
      {"{$X+} begin for var i := 1 to 3 do ; end.", ""},
      {"{$X+} var s: string; begin for var c: Char in s do ; end.", ""},
      {"{$X+} begin for var i, j: Int32 in [1] do ; end.", "Variable expected"},
      {"{$X+} begin for var i := 1 do ; end.", "Found unexpected token \"Do\""},
      {"begin for var i := 1 to 3 do ; end.", "Invalid evaluation"},
      {"{$X+} begin for var c: Char in do ; end.", "Invalid evaluation"},
  };
  for (const TErrorCase& c : cases) EXPECT_EQ(ErrorOf(c.Source), c.Message) << c.Source;
}

// A native method receives its object's address first.
void NativeScaled(void** params, void* result) {
  *static_cast<int32_t*>(result) = *static_cast<int32_t*>(params[0]) * *static_cast<int32_t*>(params[1]);
}

TEST(HostMethodsOfTypes, NativeAndSourceMethodsJoinTheTypesMembers) {
  TNoltCompiler c;
  c.addGlobalType("record V: Int32; end", "TBox");
  c.addGlobalFunc("function TBox.Scaled(by: Int32): Int32;", reinterpret_cast<void*>(&NativeScaled));
  auto* grow = static_cast<TNoltType_MethodOfType*>(
      c.addManagedType(new TNoltType_MethodOfType(&c, c.getGlobalType("TBox"))));
  grow->addParam({ppNormal, c.getBaseType(ntInt32), nullptr});
  c.addGlobalFunc(grow, "Grow", "begin Self.V := Self.V + Param0; end;", nullptr);
  testing::internal::CaptureStdout();
  c.Compile("var b: TBox; begin b.V := 3; b.Grow(4); WriteLn(b.V, ' ', b.Scaled(10)); end.");
  TNoltCodeRunner runner(c.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "7 70\n");
}

// Record inheritance is on for a bare compiler: a type derived from another
// overrides a method it inherits, and inherited calls the parent's.
TEST(InheritedMethods, AnOverrideInADerivedTypeCallsTheParentsMethod) {
  TNoltCompiler c;
  testing::internal::CaptureStdout();
  c.Compile(
      "type TBase = record x: Int32; end; TChild = record(TBase) y: Int32; end;"
      "procedure TBase.Show(tag: string); begin WriteLn(tag, ' base ', Self.x); end;"
      "procedure TChild.Show(tag: string); override; begin inherited; WriteLn(tag, ' child ', Self.y); end;"
      "var b: TBase; c: TChild;"
      "begin b.x := 1; c.x := 2; c.y := 3; b.Show('b'); c.Show('c'); end.");
  TNoltCodeRunner runner(c.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "b base 1\nc base 2\nc child 3\n");
}

// The objectify routine makes a method-of-object value of a plain routine:
// its code forwards the arguments to the routine its object part points at.
TEST(ObjectifyRoutine, ForwardsArgumentsAndResultToThePlainRoutine) {
  TNoltCompiler c;
  TNoltType* int32 = c.getBaseType(ntInt32);
  auto* wanted = new TNoltType_MethodOfObject(&c);
  c.addGlobalType(wanted, "TBound");
  wanted->addParam({ppNormal, int32, nullptr});
  wanted->addParam({ppVar, int32, nullptr});
  wanted->Res = int32;
  TNoltGlobalVar* bound = c.addGlobalVar(wanted, "Bound");
  auto* set = static_cast<TNoltType_OverloadedMethod*>(c.getGlobalVar("_Objectify")->VarType);
  EXPECT_EQ(set->OnMissingOverload(set, int32, {}, nullptr), nullptr);
  // Asked while the script compiles, as a use in it would: the hook of an
  // external declaration stands in for one.
  TNoltGlobalVar* forward = nullptr;
  c.OnHandleExternal = [&](TNoltCompiler*, TNoltGlobalVar*) {
    forward = set->OnMissingOverload(set, wanted, {}, nullptr);
    return true;
  };
  testing::internal::CaptureStdout();
  c.Compile(
      "procedure Ask; external;"
      "type TPlain = function(a: Int32; var b: Int32): Int32;"
      "function Sum(a: Int32; var b: Int32): Int32; begin b := b + 1; Result := a + b; end;"
      "var target: TPlain; n: Int32;"
      "begin target := @Sum; n := 10; WriteLn(Bound(5, n), ' ', n); end.");
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(set->Count(), 0);
  // The value: the forwarding code, and where the plain routine is kept.
  auto** pair = static_cast<void**>(bound->Ptr);
  std::memcpy(&pair[0], forward->Ptr, sizeof(void*));
  pair[1] = c.getGlobalVar("target")->Ptr;
  TNoltCodeRunner runner(c.Emitter);
  runner.Run(0, {});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "16 11\n");
}

}  // namespace
