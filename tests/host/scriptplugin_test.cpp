// Native plugins end to end: a script loads the test plugin with LOADLIB and
// calls what it declares; bad and missing plugins fail at the directive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/base.h"
#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct TPluginDir : TTempDir {
  TPluginDir() : TTempDir("tavik_plugin") {
    // Found beside the script under its bare name.
    fs::copy_file(TEST_PLUGIN, Path / "testplugin.so");
  }
  std::string Add(const std::string& name, const std::string& text) {
    std::ofstream(Path / name) << text;
    return (Path / name).string();
  }
};

std::string WithoutTimingLines(const std::string& out) {
  static const std::regex timing(R"(Succesfully (compiled|executed) in [0-9.]+ milliseconds\.\n)");
  return std::regex_replace(out, timing, "");
}

std::string ErrorAt(const std::string& what, int line, int column, const std::string& file) {
  return Format("%s at line %d, column %d in file \"%s\"", what, line, column, file);
}

}  // namespace

// A second LOADLIB of the same file imports nothing more.
TEST(ScriptPlugin, LoadedRoutinesTypesAndCodeAreCallable) {
  TPluginDir dir;
  const std::string script = dir.Add("uses.tavik",
                                     "{$LOADLIB testplugin}\n"
                                     "{$LOADLIB testplugin.so}\n"
                                     "var a, b: Int32; p: TPluginPoint; s: TPluginInts;\n"
                                     "begin\n"
                                     "  {$IF LOADEDLIB(testplugin)}WriteLn({$MACRO LOADEDLIB(TestPlugin.dll)});{$ENDIF}\n"
                                     "  WriteLn(PluginAdd(2, 3));\n"
                                     "  WriteLn(PluginHalf(5));\n"
                                     "  a := 1; b := 2; PluginSwapInts(a, b);\n"
                                     "  WriteLn(a); WriteLn(b);\n"
                                     "  WriteLn(PluginGreet('you'));\n"
                                     "  WriteLn(PluginTriple(7));\n"
                                     "  WriteLn(PluginVersions);\n"
                                     "  WriteLn(PluginAttachedWithNull);\n"
                                     "  WriteLn(PluginRanOnMainThread);\n"
                                     "  p.X := 3; p.Y := 4;\n"
                                     "  WriteLn(PluginPointSum(p));\n"
                                     "  WriteLn(PluginPointSize); WriteLn(PluginPointYOffset);\n"
                                     "  s := PluginSquares(3);\n"
                                     "  WriteLn(Length(s)); WriteLn(s[2]);\n"
                                     "  PluginFail;\n"
                                     "  WriteLn('not reached');\n"
                                     "end.\n");
  TTavikRun run = RunTavik({"--run", script});
  EXPECT_EQ(run.ExitCode, 1);
  // The plugin hears that the script stopped also when the run failed, and
  // its error is the script's run-time error.
  EXPECT_EQ(WithoutTimingLines(run.Out),
            (dir.Path / "testplugin.so").string() + "\n5\n2.5\n2\n1\nHello, you\n21\n4000\nTrue\nTrue\n7\n8\n4\n3\n4\n"
            "plugin: the script stopped\n" +
                ErrorAt("Runtime error: \"the plugin refuses\"", 20, 3, script) + "\nStack Trace:\n  0) Line 20 in \"main\" in file \"" + script + "\"\n");
}

TEST(ScriptPlugin, DirectiveErrorsStandAtTheDirective) {
  TPluginDir dir;
  struct Case {
    std::string Directive;
    std::string Error;
  };
  const Case cases[] = {
      {"{$LOADLIB nothere}", "Plugin \"nothere\" not found"},
      // A name may not climb out of the folders it is searched in.
      {"{$LOADLIB ../" + dir.Path.filename().string() + "/testplugin}",
       "Invalid plugin name \"../" + dir.Path.filename().string() + "/testplugin\""},
      {"{$LOADLIB }", "Invalid plugin name \"\""},
  };
  for (const Case& c : cases) {
    const std::string script = dir.Add("bad.tavik", "begin\n  " + c.Directive + "\nend.\n");
    TTavikRun run = RunTavik({"--run", script});
    EXPECT_EQ(run.ExitCode, 1) << c.Directive;
    // At the directive's argument.
    EXPECT_EQ(run.Out, ErrorAt(c.Error, 2, 13, script) + "\n") << c.Directive;
  }
  // Inside a branch that is not compiled the directive loads nothing.
  const std::string skipped = dir.Add("skipped.tavik", "{$IFDEF NOTSET}{$LOADLIB testplugin}{$ENDIF}\nbegin\n  {$IF LOADEDLIB(testplugin)}WriteLn('loaded');{$ELSE}WriteLn('not loaded');{$ENDIF}\nend.\n");
  TTavikRun run = RunTavik({"--run", skipped});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(WithoutTimingLines(run.Out), "not loaded\n");
}

// A script named without a folder finds the plugin beside it in the working
// folder, and so does one named by a relative path from elsewhere.
TEST(ScriptPlugin, PluginBesideAScriptNamedRelatively) {
  TPluginDir dir;
  dir.Add("one.tavik",
          "{$LOADLIB testplugin}\n"
          "begin\n"
          "  {$IF FINDLIB(testplugin)}WriteLn({$MACRO FINDLIB(testplugin)});{$ENDIF}\n"
          "  WriteLn(PluginAdd(2, 3));\n"
          "end.\n");
  struct Case {
    std::string Folder, Script, Found;
  };
  const std::string name = dir.Path.filename().string();
  const Case cases[] = {{dir.Path.string(), "one.tavik", "testplugin.so"},
                        {dir.Path.parent_path().string(), name + "/one.tavik", name + "/testplugin.so"}};
  for (const Case& c : cases) {
    TTavikRunOptions options;
    options.WorkingFolder = c.Folder;
    TTavikRun run = RunTavik({"--run", c.Script}, options);
    EXPECT_EQ(run.ExitCode, 0) << c.Script << "\n" << run.Out;
    EXPECT_EQ(WithoutTimingLines(run.Out), c.Found + "\n5\nplugin: the script stopped\n") << c.Script;
  }
}

// Only a library of the other word size is called an architecture mismatch;
// any other load failure reports what the loader said.
TEST(ScriptPlugin, LoadFailuresReportTheirCause) {
  TPluginDir dir;
  std::string elf32(64, '\0');
  elf32.replace(0, 7, "\x7f" "ELF\x01\x01\x01");
  {
    std::ofstream(dir.Path / "narrow.so", std::ios::binary) << elf32;
  }
  dir.Add("text.so", "not a library\n");
  struct Case {
    std::string Plugin, Error;
  };
  const Case cases[] = {
      {"narrow", "Loading plugin failed. Architecture mismatch? (expected a 64 bit plugin)"},
      {"text", "Runtime error"},
  };
  for (const Case& c : cases) {
    const std::string script = dir.Add("load.tavik", "{$LOADLIB " + c.Plugin + "}\nbegin\nend.\n");
    TTavikRun run = RunTavik({"--run", script});
    const std::string file = (dir.Path / (c.Plugin + ".so")).string();
    EXPECT_EQ(run.ExitCode, 1) << c.Plugin;
    EXPECT_NE(run.Out.find("Loading plugin failed: " + file + "\nError: " + file + ": "), std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find("Architecture mismatch") != std::string::npos, c.Plugin == "narrow") << run.Out;
  }
}
