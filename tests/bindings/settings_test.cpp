// A script's own settings, from a script run by the real executable with a
// data folder of its own: a value that cannot be stored is a run-time
// error with the reason, not a call that returns as if it was stored.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

TEST(ScriptSettings, SetSettingOnAnUnwritableFileRaisesTheReason) {
  TTempDir dir("tavik_scriptsettings");
  const std::filesystem::path copy = dir.Path / "tavik";
  std::filesystem::copy_file(TAVIK_EXECUTABLE, copy);
  const std::filesystem::path data = dir.Path / "Data", file = data / "settings.ini";
  std::filesystem::create_directories(data);
  std::ofstream(file) << "[General]\n";
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const std::filesystem::path script = dir.Path / "set.tavik";
  std::ofstream(script) << "begin\n  SetSetting('Mine', 'Key', 'value');\n  WriteLn('stored');\nend.\n";
  TTavikRunOptions options;
  options.Executable = copy.string();
  const TTavikRun run = RunTavik({"--run", script.string()}, options);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out.find("stored"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Cannot write \"" + file.string() + "\": Permission denied"), std::string::npos)
      << run.Out << run.Err;
}

}  // namespace
