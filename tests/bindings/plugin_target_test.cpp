// A plugin target chosen by a script: the plugin writes its debug canvas
// into the script's own variable (or nil), and a missing library is the
// loader's message. The script loads the plugin first, as a script plugin
// gets the host's routines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host/tavikprocess.h"

TEST(PluginTarget, DebugCanvasLandsInTheScriptVariable) {
  const std::string lib = TARGET_TEST_PLUGIN;
  const std::string file = "/tmp/tavik_plugin_target_" + std::to_string(getpid()) + ".tavik";
  std::ofstream(file) << "{$LOADLIB " + lib + "}\nvar C: TExternalCanvas;\nbegin\n"
                         "  Target.SetPlugin('" + lib + "', 'fixed', C);\n"
                         "  WriteLn(C <> nil, ' ', C.Width, 'x', C.Height, ' ', Target.Width, ' ', C.Name);\n"
                         "  Target.SetPlugin('" + lib + "', 'none', C);\n  WriteLn(C = nil);\n"
                         "  try\n    Target.SetKOVA('/nonexistent.so', '');\n  except\n"
                         "    WriteLn(GetExceptionMessage);\n  end;\nend.\n";
  const TTavikRun run = RunTavik({"--run", file});
  std::remove(file.c_str());
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("True 100x50 100 debug canvas\nTrue\nSetTargetKOVA: Plugin \"/nonexistent.so\" not found"),
            std::string::npos)
      << run.Out << run.Err;
}
