// Host declarations from text, delayed code and the base vocabulary.
#include <gtest/gtest.h>

#include <sstream>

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

TEST(DelayedCodeTest, CodeBeforeTheMainProgramMadeWhileCompilingIsAnError) {
  // The routine set-up length of a new object is made while the main
  // program compiles, after the code before it: a declaration made then
  // cannot add code for before the main program any more.
  TNoltCompiler c;
  c.Pending().Add("_ObjectSetLength", [&c] { c.addDelayedCode("begin WriteLn('late'); end;", "!late", false, true); });
  const std::string script = "type TObj = object X: Int32; end;\nvar O: TObj;\nbegin\n  O := new TObj();\n  WriteLn('main');\nend.";
  EXPECT_EQ(CompileAndRun(c, script), "Error: Code before the main program was added after it was compiled\n");
  // A compile that makes it while parsing runs it first.
  TNoltCompiler d;
  d.Pending().Add("Early", [&d] { d.addDelayedCode("begin WriteLn('early'); end;", "!early", false, true); });
  EXPECT_EQ(CompileAndRun(d, "begin\n  {$IFDECL Early}{$ENDIF}\n  WriteLn('main');\nend."), "early\nmain\n");
}

// A host routine written in script (after-main code) whose body makes on
// first use a global with set-up code for before the main program: the
// set-up keeps its own place and runs first, also on the next compile.
TEST(DelayedCodeTest, CodeQueuedWhileHostCodeParsesKeepsItsOwnFlags) {
  TNoltCompiler c;
  c.Pending().Add("Ready", [&c] {
    c.addGlobalVar("Boolean", "False", "Ready");
    c.addDelayedCode("begin Ready := True; WriteLn('set up'); end;", "!setup", false, true);
  });
  c.Pending().Add("Check", [&c] {
    c.addDelayedCode("procedure Check; begin WriteLn('ready ', Ready); end;", "!check", true, true);
  });
  EXPECT_EQ(CompileAndRun(c, "begin Check(); end."), "set up\nready True\n");
  EXPECT_EQ(CompileAndRun(c, "begin Check(); end."), "set up\nready True\n");
}

// A document that ends too soon (nothing in it, no final "end.") fails at
// its end: the error names the file, the line and the column after its last
// character.
TEST(CompileDriverTest, ErrorsAtTheEndOfTheDocumentNameTheFileAndItsEnd) {
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"", "Expression expected at line 1, column 1 in file \"s.tavik\""},
      {"  \n\n", "Expression expected at line 3, column 1 in file \"s.tavik\""},
      {"// only a comment", "Expression expected at line 1, column 18 in file \"s.tavik\""},
      {"begin\n  WriteLn(1);\n", "Found unexpected token \"\", expected \"End\" at line 3, column 1 in file \"s.tavik\""},
      {"begin\n  WriteLn(1);", "Found unexpected token \"\", expected \"End\" at line 2, column 14 in file \"s.tavik\""},
  };
  for (const auto& c : cases) {
    TNoltCompiler compiler;
    try {
      compiler.Compile(c.Script, "s.tavik");
      ADD_FAILURE() << c.Script;
    } catch (const nlException& e) {
      EXPECT_EQ(std::string(e.what()), c.Error) << c.Script;
    }
  }
}

TEST(DelayedCodeTest, AFailedCompileLeavesTheCompilerUsable) {
  TNoltCompiler c;
  c.addDelayedCode("begin WriteLn('kept'); end.", "", true, true);
  try {
    c.Compile("begin\n{$IFDEF Nolt}\nend.");
    ADD_FAILURE();
  } catch (const nlException& e) {
    EXPECT_EQ(e.Error(), "Conditional statement not properly closed");
    EXPECT_EQ(e.DocPos().Line, 2);
  }
  EXPECT_EQ(CompileAndRun(c, "begin\n{$IFDEF Nolt}WriteLn('main');{$ENDIF}\nend."), "main\nkept\n");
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

void Twice(void** params, void* result) { *static_cast<int64_t*>(result) = 2 * *static_cast<int64_t*>(params[0]); }

TEST(HostDeclarationTest, MemoryVariablesParameterListsAndBoundRoutines) {
  TNoltCompiler c;
  int64_t shared = 5;
  c.addGlobalVar(ntInt64, &shared, "Shared");
  TNoltType* int64Type = c.getBaseType(ntInt64);
  c.addGlobalFunc({int64Type}, {ppNormal}, {nullptr}, int64Type, reinterpret_cast<void*>(&Twice), "Twice");
  int32_t pair[2] = {3, 4};
  c.addGlobalVar("array[0..1] of Int32", pair, "Pair");
  EXPECT_EQ(CompileAndRun(c, "begin WriteLn(Twice(Shared), ' ', Pair[1]); Shared := 11; Pair[0] := 7; end."), "10 4\n");
  EXPECT_EQ(shared, 11);
  EXPECT_EQ(pair[0], 7);
  EXPECT_THROW(c.Compile("begin Twice := nil; end."), nlException);

  int anObject = 0;
  TNoltGlobalVar* bound = c.addGlobalMethod("procedure Notify(i: Int32);", reinterpret_cast<void*>(&Twice), &anObject);
  EXPECT_NE(dynamic_cast<TNoltType_MethodOfObject*>(bound->VarType), nullptr);
  EXPECT_EQ(c.getGlobalVar("Notify"), bound);
  EXPECT_FALSE(bound->Writeable());
  TNoltGlobalVar* fromPair = c.addGlobalMethod("procedure Notify2;", TNoltBoundMethod{reinterpret_cast<void*>(&Twice), &anObject});
  EXPECT_EQ(static_cast<void**>(fromPair->Ptr)[1], &anObject);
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

namespace {

TEST(UnusedHintsTest, NameWhatNothingRefersTo) {
  TNoltCompiler c;
  c.setOptions(c.Options | CompilerOptionBit(coHints));
  c.addGlobalVar(c.getBaseType(ntInt32), "HostVar");
  c.Compile(
      "var x, y: Int32;\n"
      "const C = 1;\n"
      "procedure P(a: Int32; out o: Int32); var l: Int32; begin end;\n"
      "function F: Int32; begin end;\n"
      "begin y := 1; end.");
  // The messages in order; where they point is the declaration parser's.
  std::string messages;
  std::istringstream lines(c.TNoltCompilerBase::Hints);
  for (std::string line; std::getline(lines, line);) messages += line.substr(0, line.find(" at line")) + "\n";
  EXPECT_EQ(messages,
            "Variable \"x\" not used\n"
            "Parameter \"a\" not used\n"
            "Parameter \"o\" not set\n"
            "Variable \"l\" not used\n"
            "Result not set\n");
}

}  // namespace
