// The real executable, started as a child process the way a terminal or the
// IDE starts it.
#include "host/entry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "tests/host/tavikprocess.h"

namespace {

struct TTempDir {
  std::filesystem::path Path;
  TTempDir() {
    char name[] = "/tmp/tavik_entry_XXXXXX";
    Path = ::mkdtemp(name);
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
};

}  // namespace

TEST(Entry, HelpPrintsTheEighteenUsageLines) {
  const char* expected =
      "Usage:\n"
      "  Tavik.exe [options] \"path/to/script.tavik\"\n"
      "\n"
      "Options:\n"
      "  --run       Run a script\n"
      "  --compile   Compile a script\n"
      "  --open      Open a script in Tavik\n"
      "\n"
      "Examples:\n"
      "  Run a script without opening Tavik:\n"
      "    Tavik.exe --run \"script.tavik\"\n"
      "\n"
      "  Open a script in Tavik\n"
      "    Tavik.exe --open \"script.tavik\"\n"
      "\n"
      "  Open a script in Tavik and run\n"
      "    Tavik.exe --open --run \"script.tavik\"\n"
      "\n";
  EXPECT_EQ(UsageText().size(), 18u);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-help"}, {"--run", "--help", "missing.tavik"}}) {
    TTavikRun run = RunTavik(args);
    EXPECT_EQ(run.ExitCode, 0) << args[0];
    EXPECT_EQ(run.Out, expected) << args[0];
    EXPECT_EQ(run.Err, "");
  }
}

TEST(Entry, MissingScriptFileFails) {
  TTempDir dir;
  std::filesystem::create_symlink(dir.Path / "gone.tavik", dir.Path / "dangling.tavik");
  const std::string dangling = (dir.Path / "dangling.tavik").string();
  struct Case {
    std::vector<std::string> Args;
    std::string Named;
  };
  const Case cases[] = {
      {{"--run", "nofile.tavik"}, "nofile.tavik"},
      {{"--compile", "--run", "no such.tavik"}, "no such.tavik"},
      // The last argument is the file, whatever it looks like.
      {{"--run", "--hints"}, "--hints"},
      // The link is followed: a link to nothing is no script.
      {{"--run", dangling}, dangling},
  };
  for (const Case& c : cases) {
    TTavikRun run = RunTavik(c.Args);
    EXPECT_EQ(run.ExitCode, 1) << c.Named;
    EXPECT_EQ(run.Out, "Script \"" + c.Named + "\" does not exist.\n");
  }
}

TEST(Entry, RunWithoutFileNeedsAUsableChannel) {
  struct Case {
    std::vector<std::string> Args;
    std::string Line;
  };
  const Case cases[] = {
      {{"--run"}, "No script file given, and no IDE channel to ask for one."},
      {{"--tavikcommunication=", "--compile"}, "No script file given, and no IDE channel to ask for one."},
      {{"--tavikcommunication=12G", "--run"}, "\"12G\" is an invalid integer"},
      {{"--tavikcommunication=00000000000003E700000000000003E8", "--run"}, "Invalid channel descriptor 999"},
  };
  for (const Case& c : cases) {
    TTavikRun run = RunTavik(c.Args);
    EXPECT_EQ(run.ExitCode, 1) << c.Line;
    EXPECT_EQ(run.Out, c.Line + "\n");
  }
}

// Without a display the IDE cannot start: one line says why, and the exit
// code is a failure (with or without a file to open).
TEST(Entry, TheIDEWithoutADisplayFailsWithExitCode1) {
  TTempDir dir;
  const std::string script = (dir.Path / "a.tavik").string();
  std::ofstream(script) << "begin end.";
  // The user's platform choice would start the IDE without a display.
  ::unsetenv("QT_QPA_PLATFORM");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--open", "--run", script}, {}}) {
    TTavikRun run = RunTavik(args, {.Env = {"DISPLAY="}});
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(run.Err, "tavik: the IDE needs an X display (DISPLAY is unset or cannot be opened)\n");
    EXPECT_EQ(run.Out, "");
  }
}

// Under a locale with a decimal comma, checked in a child process: the
// locale switches change the whole process, and the C library keeps memory of
// a LOCPATH locale for the life of the process. Returns 0 when all holds, 77
// when the locale cannot be used, else the number of the failed check.
// The C locale alone is what a GUI toolkit sets; a C++ global locale may
// have been set as well.
static int CheckPointUnderCommaLocale(bool cppLocaleToo) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) return 77;
  if (Format("%.2f", 3.5) != "3,50") return 1;
  if (cppLocaleToo) {
    std::locale::global(std::locale("de_DE.UTF-8"));
    std::ostringstream before;
    before << 3.5;
    if (before.str() != "3,5") return 1;
  }

  ApplyFormatSettings();
  if (Format("%.2f", 3.5) != "3.50") return 2;
  if (Format("%.2f", 12345.678) != "12345.68") return 3;
  // Character handling keeps the user's locale.
  if (std::string(std::setlocale(LC_CTYPE, nullptr)) != "de_DE.UTF-8") return 4;
  std::ostringstream after;
  after << 3.5;
  if (after.str() != "3.5") return 5;
  return 0;
}

TEST(FormatSettings, PointAsDecimalSeparatorUnderACommaLocale) {
  TTempDir dir;
  std::string command = "localedef -i de_DE -f UTF-8 " + (dir.Path / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir.Path / "de_DE.UTF-8"))
    GTEST_SKIP() << "cannot build a de_DE locale";
  for (bool cppLocaleToo : {false, true}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("LOCPATH", dir.Path.c_str(), 1);
      ::_exit(CheckPointUnderCommaLocale(cppLocaleToo));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "de_DE locale not usable";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check, C++ locale set: " << cppLocaleToo;
  }
}
