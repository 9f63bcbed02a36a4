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
#include "tests/temp_dir.h"

// The examples name the program by its own file name, whatever it is called.
std::string ExpectedUsage(const std::string& program) {
  return "Usage:\n"
         "  " + program + " [options] \"path/to/script.tavik\"\n"
         "\n"
         "Options:\n"
         "  --run       Run a script\n"
         "  --compile   Compile a script\n"
         "  --open      Open a script in Tavik\n"
         "  --dumpcompiler=FILE        Write the script library's declarations to FILE\n"
         "  --dumpplugin=PLUGIN FILE   Write the declarations of the plugin PLUGIN to FILE\n"
         "\n"
         "Examples:\n"
         "  Run a script without opening Tavik:\n"
         "    " + program + " --run \"script.tavik\"\n"
         "\n"
         "  Open a script in Tavik\n"
         "    " + program + " --open \"script.tavik\"\n"
         "\n"
         "  Open a script in Tavik and run\n"
         "    " + program + " --open --run \"script.tavik\"\n"
         "\n";
}

TEST(Entry, HelpPrintsTheUsageLines) {
  EXPECT_EQ(UsageText().size(), 20u);
  const std::string expected = ExpectedUsage(std::filesystem::path(TAVIK_EXECUTABLE).filename().string());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-help"}, {"--run", "--help", "missing.tavik"}}) {
    TTavikRun run = RunTavik(args);
    EXPECT_EQ(run.ExitCode, 0) << args[0];
    EXPECT_EQ(run.Out, expected) << args[0];
    EXPECT_EQ(run.Err, "");
  }
}

TEST(Entry, HelpNamesTheProgramByItsFileName) {
  TTempDir dir("tavik_entry");
  const std::filesystem::path copy = dir.Path / "my-automation";
  std::filesystem::copy_file(TAVIK_EXECUTABLE, copy);
  TTavikRunOptions options;
  options.Executable = copy.string();
  TTavikRun run = RunTavik({"--help"}, options);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, ExpectedUsage("my-automation"));
}

// A dump never lands on a script or on a file named like an option: without
// a file of its own it prints its usage line and writes nothing.
TEST(Entry, DumpsWriteOnlyToAnOutputFileOfTheirOwn) {
  TTempDir dir("tavik_entry");
  const std::string script = (dir.Path / "a.tavik").string();
  const std::string text = "begin end.";
  std::ofstream(script) << text;
  const std::string out = (dir.Path / "out.txt").string();
  const std::string program = std::filesystem::path(TAVIK_EXECUTABLE).filename().string();
  const std::string compilerUsage = "Usage: " + program + " --dumpcompiler=FILE\n";
  const std::string pluginUsage = "Usage: " + program + " --dumpplugin=PLUGIN FILE\n";
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--dumpcompiler"}, compilerUsage},
      {{"--dumpcompiler", "--run", script}, compilerUsage},
      {{"--dumpcompiler", script}, compilerUsage},
      {{"--dumpplugin=lib.so", script}, pluginUsage},
      {{"--dumpplugin=lib.so"}, pluginUsage},
      // The single-dash form's value is the plugin, not the output file.
      {{"-dumpplugin", script}, pluginUsage},
  };
  for (const auto& [args, usage] : refused) {
    TTavikRun run = RunTavik(args);
    EXPECT_EQ(run.ExitCode, 2) << args.back();
    EXPECT_EQ(run.Out, usage) << args.back();
  }
  std::ifstream kept(script);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
  EXPECT_FALSE(std::filesystem::exists("--dumpcompiler"));

  for (const std::vector<std::string>& args : {std::vector<std::string>{"--dumpcompiler=" + out, "--run", script},
                                               {"-dumpcompiler", out}}) {
    std::filesystem::remove(out);
    TTavikRun run = RunTavik(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_GT(std::filesystem::file_size(out), 1000u) << args[0];
  }
}

TEST(Entry, MissingScriptFileFails) {
  TTempDir dir("tavik_entry");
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

// A folder given as the script is refused by name, not compiled as an
// empty text.
TEST(Entry, AFolderIsNotAScript) {
  TTempDir dir("tavik_entry");
  std::filesystem::create_directory(dir.Path / "lib");
  std::filesystem::create_directory_symlink(dir.Path / "lib", dir.Path / "link.tavik");
  const std::string lib = (dir.Path / "lib").string(), link = (dir.Path / "link.tavik").string();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--run", lib}, {"--compile", lib + "/"},
                                               {"--run", link}}) {
    TTavikRun run = RunTavik(args);
    EXPECT_EQ(run.ExitCode, 1) << args[1];
    EXPECT_EQ(run.Out, "Script \"" + args[1] + "\" is not a file\n");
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
  TTempDir dir("tavik_entry");
  const std::string script = (dir.Path / "a.tavik").string();
  std::ofstream(script) << "begin end.";
  // The user's platform choice would start the IDE without a display.
  ::unsetenv("QT_QPA_PLATFORM");
  TTavikRunOptions noDisplay;
  noDisplay.Env = {"DISPLAY="};
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--open", "--run", script}, {}}) {
    TTavikRun run = RunTavik(args, noDisplay);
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
  TTempDir dir("tavik_entry");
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
