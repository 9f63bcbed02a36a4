// Host declarations from text, delayed code and the base vocabulary.
#include <gtest/gtest.h>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"
#include "engine/types/nlvartypes_method.h"

namespace {

std::string CompileAndRun(TNoltCompiler& c, const std::string& script) {
  testing::internal::CaptureStdout();
  std::string error;
  try {
    c.Compile(script);
    TNoltCodeRunner runner(c.Emitter);
    runner.Run(0, {});
  } catch (const nlException& e) {
    error = std::string("Error: ") + e.what() + "\n";
  }
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout() + error;
}

TEST(BaseDefinitionsTest, EveryBaseNameIsDeclared) {
  TNoltCompiler c;
  for (const char* name :
       {"!cmp", "!move", "System", "nil", "!label", "ConstPointer", "string", "Char", "EvalBool", "TMethod", "SizeInt",
        "SizeUInt", "NativeInt", "NativeUInt", "PtrInt", "PtrUInt", "TStringArray", "TBooleanArray", "TIntegerArray",
        "TSingleArray", "TDoubleArray", "True", "False", "_LocationToStr", "_Write", "_WriteLn", "_Assert",
        "_RangeCheck", "_SStr_Copy", "_AStr_Copy", "_UStr_Delete", "_AStr_Insert", "_ArraySortWeighted",
        "_ArrayReverse", "GetMem", "FillMem", "Move", "CompareMem", "Assigned", "BitCount", "RaiseException",
        "UniqueString", "ToString", "_Dispose", "_DisposeObject", "_Assign", "_Objectify", "_ArraySort",
        "_ArrayRange", "_ArrayMin", "_ArrayMax", "_ArrayUnique", "_ArrayIndexOf", "_ArrayIndicesOf", "_ArrayMode",
        "_ArraySum", "_ArrayMean", "_ArrayMedian", "_ArrayVariance", "_ArrayStdev", "_ArrayDifference",
        "_ArraySymDifference", "_ArrayIntersection", "_ArrayEquals", "_EnumToString", "_SmallSetToString",
        "_LargeSetToString", "_ArrayToString", "_Swap", "_ArraySetLength", "_ObjectSetLength", "_ArrayCopy",
        "_ArrayDelete", "_ArrayInsert", "_ArraySlice"})
    EXPECT_NE(c.GlobalDeclarations->Get(name, cpNone), nullptr) << name;
  EXPECT_FALSE(c.IsImporting());
}

TEST(DelayedCodeTest, RunsAroundTheMainProgramAndGlobalCodeSurvivesReset) {
  TNoltCompiler c;
  c.addDelayedCode("begin WriteLn('before'); end.", "", false, true);
  c.addDelayedCode("begin WriteLn('after'); end.", "", true, true);
  c.addDelayedCode("begin WriteLn('once'); end.", "", true, false);
  EXPECT_EQ(CompileAndRun(c, "procedure Never; begin WriteLn('never'); end; begin WriteLn('main'); end."),
            "before\nmain\nafter\n");
  EXPECT_EQ(CompileAndRun(c, "begin WriteLn('again'); end."), "before\nagain\nafter\n");
}

TEST(HostTextTest, DeclaresFromTextAndReportsErrorsInTheHeader) {
  TNoltCompiler c;
  c.addGlobalType("record A, B: Int32; end", "THostRec");
  c.addGlobalVar("Int32", "7", "Seven");
  auto* triple = static_cast<TNoltType_Method*>(c.addManagedType(new TNoltType_Method(&c)));
  triple->addParam({ppNormal, c.getBaseType(ntInt64), nullptr});
  triple->Res = c.getBaseType(ntInt64);
  c.addGlobalFunc(triple, "Triple", "begin Result := Param0 * 3; end;", nullptr);
  EXPECT_EQ(CompileAndRun(c, "var r: THostRec; begin r.B := Seven; WriteLn(Triple(r.B)); end."), "21\n");

  struct TCase {
    const char* Header;
    const char* Message;
  };
  for (const TCase& t : {TCase{"procedure P(a: Int32); begin end", "Found unexpected token \"begin\", expected \"NULL\" in \"procedure P(a: Int32); begin end\""},
                         TCase{"procedure P(a: Int32;)", "Found unexpected token \")\", expected \"SemiColon\" in \"procedure P(a: Int32;)\""}}) {
    try {
      c.addGlobalFunc(t.Header, nullptr);
      ADD_FAILURE() << t.Header;
    } catch (const nlException& e) {
      EXPECT_EQ(e.Error(), t.Message);
      EXPECT_EQ(e.DocPos().Line, 1);
      EXPECT_GT(e.DocPos().Col, 20);
      EXPECT_TRUE(e.DocPos().FileName.empty());
    }
  }
  EXPECT_THROW(c.addGlobalVar("Int32", "", "Seven"), nlException);
}

TEST(HostTextTest, FailingTextLeavesTheStateAsItWas) {
  TNoltCompiler c;
  c.addDefine("MINE");
  c.setCurrentOptions(c.Options & ~CompilerOptionBit(coHints));
  const uint32_t options = c.Options;
  EXPECT_THROW(c.addGlobalType("record X: NoSuchType; end", "TBad"), nlException);
  EXPECT_EQ(c.Options, options);
  EXPECT_TRUE(c.hasDefine("MINE"));
  EXPECT_EQ(c.StackInfo, nullptr);
  // Host text reads with the base defines only.
  c.addGlobalType("{$IFDEF MINE} Int32 {$ELSE} string {$ENDIF}", "TPicked");
  EXPECT_EQ(c.getGlobalType("TPicked")->BaseType, ntAnsiString);
}

}  // namespace
