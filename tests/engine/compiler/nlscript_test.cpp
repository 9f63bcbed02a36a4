// Language tests as small scripts: every scripts/NAME.tavik beside this file
// is compiled and run, and what it writes must equal NAME.expected.
#include "tests/engine/compiler/nlscript_driver.h"

namespace {

using namespace nlscript_driver;

fs::path ScriptDir() { return fs::path(TAVIK_TEST_SOURCE_DIR) / "scripts"; }

class ScriptTest : public testing::TestWithParam<std::string> {};

TEST_P(ScriptTest, OutputMatches) {
  fs::path script = ScriptDir() / (GetParam() + ".tavik");
  EXPECT_EQ(RunScript(ReadFile(script), script.filename().string(), [](TNoltCompiler&) {}),
            ReadFile(ScriptDir() / (GetParam() + ".expected")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, testing::ValuesIn(ScriptNames(ScriptDir())), ParamName);

}  // namespace
