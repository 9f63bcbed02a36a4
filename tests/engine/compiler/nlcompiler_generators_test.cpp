// Members the compiler writes on demand: one per type combination, none
// where the generator does not apply.
#include <gtest/gtest.h>

#include "engine/compiler/nlcompiler.h"
#include "engine/types/nlvartypes_method.h"

namespace {

TNoltType_OverloadedMethod* SetOf(TNoltCompiler& c, const std::string& name) {
  return static_cast<TNoltType_OverloadedMethod*>(c.getGlobalVar(name)->VarType);
}

std::string ErrorOf(TNoltCompiler& c, const std::string& script) {
  try {
    c.Compile(script);
  } catch (const nlException& e) {
    return e.Error();
  }
  return "";
}

TEST(GeneratorTest, OneMemberPerTypeAndItSurvivesTheNextCompile) {
  TNoltCompiler c;
  const int32_t before = SetOf(c, "ToString")->Count();
  const std::string script =
      "type TR = record A: Int32; end; var r: TR; s: string; begin WriteLn(r); WriteLn(ToString(r)); "
      "_Dispose(s); _Dispose(s); end.";
  ASSERT_EQ(ErrorOf(c, script), "");
  EXPECT_EQ(SetOf(c, "ToString")->Count(), before + 1);
  EXPECT_EQ(SetOf(c, "_Dispose")->Count(), 1);
  // The members stay in their sets, so their bodies come with every compile.
  ASSERT_EQ(ErrorOf(c, "var t: string; begin _Dispose(t); end."), "");
  EXPECT_EQ(SetOf(c, "_Dispose")->Count(), 1);
}

TEST(GeneratorTest, NoMemberWhereTheGeneratorDoesNotApply) {
  struct TCase {
    const char* Script;
    const char* Set;
  };
  for (const TCase& t : {TCase{"var i: Int32; begin _Dispose(i); end.", "_Dispose"},
                         TCase{"var i: Int32; begin WriteLn(_ArrayMin(i)); end.", "_ArrayMin"},
                         TCase{"var i: Int32; s: string; begin _Assign(i, s); end.", "_Assign"},
                         TCase{"var i: Int32; begin WriteLn(_ArrayEquals(i, i)); end.", "_ArrayEquals"}}) {
    TNoltCompiler c;
    EXPECT_NE(ErrorOf(c, t.Script), "") << t.Script;
    EXPECT_EQ(SetOf(c, t.Set)->Count(), 0) << t.Script;
  }
}

}  // namespace
