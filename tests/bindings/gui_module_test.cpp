// The GUI library opened on demand: the executable itself loads no Qt, a
// script that makes a form opens the library beside the executable and
// works, and an executable without its library fails that script with a
// clear error instead of crashing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>

#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct TOutcome {
  int ExitCode = -1;
  std::string Output;  // standard output and error
};

TOutcome RunShell(const std::string& command) {
  TOutcome outcome;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.Output.append(buffer, n);
  const int status = ::pclose(pipe);
  outcome.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class GuiModule : public ::testing::Test {
protected:
  void SetUp() override { Folder = Dir.emplace("tavik_guimodule").Path; }
  void TearDown() override { Dir.reset(); }

  // The executable alone in the test's folder: a hard link where the
  // folders share a file system (the process sees the link's path as its
  // own), else a copy.
  fs::path AloneExecutable() {
    const fs::path alone = Folder / "tavik";
    std::error_code linked;
    fs::create_hard_link(TAVIK_EXECUTABLE, alone, linked);
    if (linked) fs::copy_file(TAVIK_EXECUTABLE, alone);
    return alone;
  }

  std::string Script(const std::string& text) {
    const fs::path file = Folder / "script.tavik";
    std::ofstream(file) << text;
    return file.string();
  }

  std::optional<TTempDir> Dir;
  fs::path Folder;
};

// Whether the process maps Qt, read at the script's end.
constexpr const char* QtMapped = "WriteLn(Pos('libQt6Core', FileRead('/proc/self/maps')) > 0);\n";

const std::string FormScript = std::string(
                                   "var F: TLazForm;\n"
                                   "begin\n"
                                   "  F := TLazForm.Create(nil);\n"
                                   "  F.Caption := 'made';\n"
                                   "  WriteLn(F.Caption);\n"
                                   "  F.Free;\n  ") +
                               QtMapped + "end.\n";

TEST_F(GuiModule, TheExecutableNeedsNoQt) {
  // Every library the executable loads at start, as the dynamic loader
  // lists them.
  const TOutcome listed = RunShell("/lib64/ld-linux-x86-64.so.2 --list " TAVIK_EXECUTABLE);
  ASSERT_EQ(listed.ExitCode, 0) << listed.Output;
  EXPECT_NE(listed.Output.find("libc.so"), std::string::npos) << listed.Output;
  for (const char* library : {"libQt6", "libicu", "libfontconfig", "libxkbcommon", "libGL", "libdbus"})
    EXPECT_EQ(listed.Output.find(library), std::string::npos) << library << " in\n" << listed.Output;
}

TEST_F(GuiModule, FormScriptOpensTheLibraryBesideTheExecutable) {
  const TOutcome run = RunShell(std::string("QT_QPA_PLATFORM=offscreen " TAVIK_EXECUTABLE " --run --silent ") +
                           Script(FormScript));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "made\nTrue\n");
}

TEST_F(GuiModule, ScriptsWithoutGuiNamesLoadNoQt) {
  const fs::path alone = AloneExecutable();
  const struct {
    const char* Name;
    std::string Executable;
    std::string Body;
  } cases[] = {
      {"empty", TAVIK_EXECUTABLE, ""},
      {"library", TAVIK_EXECUTABLE, "  WriteLn(Point(1, 2).Offset(1, 1), ' ', Format('%d', [3]));\n"},
      {"without the library", alone.string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TOutcome run = RunShell(c.Executable + " --run --silent " + Script("begin\n" + c.Body + "  " + QtMapped + "end.\n"));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(run.Output.ends_with("False\n")) << run.Output;
  }
}

TEST_F(GuiModule, WithoutTheLibraryTheCompileFailsWithItsReason) {
  // A copy of the executable alone in a folder; the real library stays in
  // the build folder, which is also the working folder (never searched).
  const fs::path alone = AloneExecutable();
  const std::string buildFolder = fs::path(TAVIK_EXECUTABLE).parent_path().string();
  const TOutcome run = RunShell("cd " + buildFolder + " && " + alone.string() + " --run --silent " + Script(FormScript));
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_NE(run.Output.find("GUI library is missing: " + (Folder / "libtavik_gui.so").string()), std::string::npos)
      << run.Output;
}

}  // namespace
