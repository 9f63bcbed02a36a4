// The engine's default run-time library, seen by a plain compiler: every
// library/NAME.tavik is compiled and run with TZ=UTC under C.UTF-8 (a first
// line "// TZ=..." picks another zone) in a fresh folder that holds a small
// tree of files and links, and what it writes must equal NAME.expected.
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "engine/foundation/nleval_library.h"
#include "engine/types/nlvartypes_method.h"
#include "tests/engine/compiler/nlscript_driver.h"
#include "tests/temp_dir.h"

namespace {

using namespace nlscript_driver;

fs::path ScriptDir() { return fs::path(TAVIK_TEST_SOURCE_DIR) / "library"; }

// outside/sentinel.txt; tree/a.txt, tree/sub/b.txt, tree/sub/c.TXT,
// tree/noext, tree/.txt; tree/out -> ../outside; tree/sub/loop -> .. (a
// cycle).
struct TTempTree : TTempDir {
  TTempTree() : TTempDir("tavik-library") {
    fs::create_directories(Path / "outside");
    fs::create_directories(Path / "tree" / "sub");
    for (const char* file : {"outside/sentinel.txt", "tree/a.txt", "tree/sub/b.txt", "tree/sub/c.TXT", "tree/noext",
                             "tree/.txt"})
      std::ofstream(Path / file) << "x";
    fs::create_directory_symlink("../outside", Path / "tree" / "out");
    fs::create_directory_symlink("..", Path / "tree" / "sub" / "loop");
  }
};

class LibraryScript : public testing::TestWithParam<std::string> {
protected:
  static void SetUpTestSuite() {
    // Before the first use of the locale, which is then kept.
    setenv("LC_ALL", "C.UTF-8", 1);
  }
};

TEST_P(LibraryScript, OutputMatches) {
  const fs::path script = ScriptDir() / (GetParam() + ".tavik");
  const std::string text = ReadFile(script);
  std::string zone = "UTC";
  if (text.starts_with("// TZ=")) zone = text.substr(6, text.find('\n') - 6);
  setenv("TZ", zone.c_str(), 1);
  tzset();
  TTempTree tree;
  const fs::path previous = fs::current_path();
  fs::current_path(tree.Path);
  const std::string output = RunScript(text, script.filename().string(), [](TNoltCompiler&) {});
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(tree.Path / "outside" / "sentinel.txt")) << "a link led a deletion out of the tree";
  EXPECT_EQ(output, ReadFile(ScriptDir() / (GetParam() + ".expected")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, LibraryScript, testing::ValuesIn(ScriptNames(ScriptDir())), ParamName);

// The names a plain compiler declares, in order, as the headers of the
// library's tables name them.
std::string RoutineName(const std::string& header) {
  const size_t start = header.find(' ') + 1;
  return header.substr(start, header.find_first_of("(:;", start) - start);
}

TEST(LibraryDeclarations, EveryTableHeaderIsDeclaredInOrder) {
  struct TCase {
    const TNoltRoutineTable& Table;
    int Count;
  };
  const TCase cases[] = {{NoltMathRoutines(), 50},
                         {NoltStringRoutines(), 114},
                         {NoltDateTimeRoutines(), 41},
                         {NoltVariantRoutines(), 41},
                         {NoltFileRoutines(), 34}};
  TNoltCompiler compiler;
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Table.Count, c.Count);
    // Each overload set holds its routines in table order.
    std::map<std::string, int> seen;
    for (const TNoltRuntimeRoutine& routine : c.Table) {
      const std::string name = RoutineName(routine.Header);
      if (name.find('.') != std::string::npos) continue;  // methods of String and Char
      TNoltGlobalVar* declared = compiler.getGlobalVar(name);
      ASSERT_NE(declared, nullptr) << routine.Header;
      const int index = seen[name]++;
      auto* overloads = dynamic_cast<TNoltType_OverloadedMethod*>(declared->VarType);
      if (overloads == nullptr) {
        EXPECT_EQ(index, 0) << routine.Header;
        EXPECT_EQ(declared->Value<void*>(), routine.Address) << routine.Header;
        continue;
      }
      ASSERT_LT(index, overloads->Count()) << routine.Header;
      EXPECT_EQ(overloads->Member(index)->Value<void*>(), routine.Address) << routine.Header;
    }
  }
}

}  // namespace
