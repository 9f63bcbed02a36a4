// Scripts starting scripts: real children of the program, their arguments as
// the child sees them, the parameter check that starts nothing, a child that
// does not compile, and a read that ends as soon as its text arrived.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/host/tavikprocess.h"

namespace {

class ScriptProcesses : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("tavik_process_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (Dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // Runs the parent script; its output without the timing lines.
  std::string Run(const std::string& text) {
    const TTavikRun run = RunTavik({"--run", Write("parent.tavik", text)});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    return run.Out;
  }

  std::filesystem::path Dir;
};

TEST_F(ScriptProcesses, ChildSeesItsParametersInOrder) {
  const std::string child = Write("child.tavik",
                                  "var a: TStringArray; i: Integer;\nbegin\n  a := GetProcessArgs();\n"
                                  "  for i := 1 to High(a) do WriteLn('arg ', a[i]);\n"
                                  "  WriteLn('x=', GetProcessArg('x'));\nend.\n");
  const std::string out = Run("var o: String;\nbegin\n  WriteLn(RunTavikScript('" + child +
                              "', ['x=1'], o));\n  Write(o);\nend.\n");
  EXPECT_NE(out.find("True"), std::string::npos) << out;
  EXPECT_NE(out.find("arg --x=1\narg --run\narg " + child + "\nx=1\n"), std::string::npos) << out;
}

TEST_F(ScriptProcesses, InvalidParameterStartsNothing) {
  const std::string child = Write("child.tavik", "begin\n  WriteLn('started');\nend.\n");
  const std::string out = Run("begin\n  try\n    RunTavikScript('" + child +
                              "', ['x']);\n  except\n    WriteLn(GetExceptionMessage);\n  end;\nend.\n");
  EXPECT_NE(out.find("RunScript: Invalid parameter \"x\". Expected \"name=value\""), std::string::npos) << out;
  EXPECT_EQ(out.find("started"), std::string::npos) << out;
}

TEST_F(ScriptProcesses, ChildThatDoesNotCompileIsFalse) {
  const std::string child = Write("child.tavik", "begin\n  WriteLn(1 +);\nend.\n");
  EXPECT_NE(Run("begin\n  WriteLn('result ', RunTavikScript('" + child + "', []));\nend.\n").find("result False"),
            std::string::npos);
}

// The child prints "a", "END" and then sleeps: the read ends with END while
// the child still runs, long before the read's own time is up (shown by
// the child still running, not by a clock).
TEST_F(ScriptProcesses, ReadStringUntilReturnsOnItsText) {
  const std::string child = Write("child.tavik", "begin\n  WriteLn('a');\n  WriteLn('END');\n  Sleep(60000);\nend.\n");
  const std::string out = Run("var p: TRunningProcessPiped; s: String;\nbegin\n  p := StartTavikScriptPiped('" + child +
                              "', []);\n  s := p.ReadStringUntil('END', 120000);\n"
                              "  WriteLn('ends ', Copy(s, Length(s) - 2, 3), ' running ', p.Running);\n"
                              "  p.Terminate(0);\n  p.Free();\nend.\n");
  EXPECT_NE(out.find("ends END running True"), std::string::npos) << out;
}

}  // namespace
