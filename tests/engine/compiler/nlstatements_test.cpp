// Statements as small scripts: every statements/NAME.tavik beside this file
// is compiled and run, and what it writes must equal NAME.expected. The
// scripts count in a few host variables, so they need no declarations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/compiler/nlcompiler.h"
#include "engine/foundation/nlcoderunner.h"

namespace {

namespace fs = std::filesystem;

fs::path ScriptDir() { return fs::path(__FILE__).parent_path() / "statements"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The output of the script, or its compile or run error as the last line.
std::string RunScript(const std::string& script, const std::string& fileName = "test") {
  testing::internal::CaptureStdout();
  try {
    TNoltCompiler compiler;
    for (const char* name : {"i", "j", "k", "n"}) compiler.addGlobalVar(compiler.getBaseType(ntInt32), name);
    compiler.addGlobalVar(compiler.getBaseType(ntInt8), "b8");
    compiler.addGlobalVar(compiler.getBaseType(ntUInt8), "u8");
    compiler.addGlobalVar(compiler.getGlobalType("string"), "s");
    compiler.addGlobalVar(compiler.getBaseType(ntBoolean), "ok");
    compiler.Compile(script, fileName);
    TNoltCodeRunner runner(compiler.Emitter);
    runner.Run(0, {});
  } catch (const nlException& e) {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + "Error: " + e.what() + "\n";
  }
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

class StatementScript : public testing::TestWithParam<std::string> {};

TEST_P(StatementScript, OutputMatches) {
  fs::path script = ScriptDir() / (GetParam() + ".tavik");
  EXPECT_EQ(RunScript(ReadFile(script), script.filename().string()), ReadFile(ScriptDir() / (GetParam() + ".expected")));
}

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ScriptDir()))
    if (entry.path().extension() == ".tavik") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, StatementScript, testing::ValuesIn(ScriptNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
