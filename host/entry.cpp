#include "host/entry.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <memory>

#include "bindings/imports.h"
#include "core/http_async.h"
#include "core/initializations.h"
#include "engine/foundation/nlfaultguard.h"
#include "host/analytics.h"
#include "host/commandline.h"
#include "host/declarationdump.h"
#include "host/headless.h"
#include "host/script.h"
#include "host/scriptrunner.h"
#include "host/scriptcommunication.h"

namespace {

// Stage 5 frees what stage 4 created, on every way out of the entry.
struct TStartupStages {
  TStartupStages() { RunInitMethods(4); }
  ~TStartupStages() { RunInitMethods(5); }
};

constexpr int EXIT_NOT_BUILT = 2;

// A dump that cannot be written fails the process with its reason, rather
// than leaving it as an unhandled error.
template <class Dump>
int WriteDump(Dump dump) {
  try {
    dump();
  } catch (const std::exception& e) {
    OutputLine(e.what());
    return 1;
  }
  return 0;
}

int NotBuiltYet(const char* what) {
  std::fprintf(stderr, "tavik: %s is not built yet\n", what);
  return EXIT_NOT_BUILT;
}

bool FileExists(const std::string& fileName) {
  struct stat info;
  return ::stat(fileName.c_str(), &info) == 0;
}

int RunHeadlessScript(const TCommandLine& commandLine) {
  const std::string channelID = commandLine.Value("tavikcommunication");
  SetProcessKind(commandLine.Has("tavikcommunication") ? EProcessKind::SCRIPT_WITH_IDE : EProcessKind::SCRIPT);

  const std::string last = commandLine.LastArgument();
  if (last != "--run" && last != "--compile") {
    // A file that is not there is a failure: a caller that checks the exit
    // code must not take it for a successful run.
    if (!FileExists(last)) {
      OutputLine(Format("Script \"%s\" does not exist.", last));
      return 1;
    }
  } else {
    // Without a file the script text can only come from the IDE.
    if (channelID.empty()) {
      OutputLine("No script file given, and no IDE channel to ask for one.");
      return 1;
    }
  }

  const std::string target = commandLine.Value("target");
  const bool compileOnly = commandLine.Has("compile");
  const bool hints = commandLine.Has("hints");
  std::unique_ptr<TTavikScriptRunner> runner;
  try {
    if (last != "--run" && last != "--compile")
      runner = std::make_unique<TTavikScriptRunner>(last, channelID, target, compileOnly, hints);
    else
      runner = std::make_unique<TTavikScriptRunner>(channelID, target, compileOnly, hints);
  } catch (const std::exception& e) {
    // A channel that does not open or a file that cannot be read: nothing
    // to run, and a caller must see the failure.
    OutputLine(e.what());
    return 1;
  }
  runner->EndsWithProcess = true;
  RunHeadless([&runner] { runner->Execute(); });
  // Requests a script left running would otherwise meet the libraries'
  // clean-up at exit.
  EndBackgroundRequests();
  return HeadlessExitCode();
}

}  // namespace

void ApplyFormatSettings() {
  static_assert(TavikFormatSettings.DecimalSeparator == '.', "the C locale's decimal separator");
  // Only the number category changes: character handling (input methods,
  // multibyte conversion) keeps the user's locale that the toolkit adopted.
  const std::locale current;
  if (current.name() != "C")
    std::locale::global(std::locale(current, std::locale::classic(), std::locale::numeric));
  std::setlocale(LC_NUMERIC, "C");
}

namespace {

// The examples name the program by the file a user starts.
std::string ProgramFileName() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error || self.filename().empty() ? std::string("tavik") : self.filename().string();
}

}  // namespace

const TStringArray& UsageText() {
  static const std::string program = ProgramFileName();
  static const TStringArray lines = {
      "Usage:",
      "  " + program + " [options] \"path/to/script.tavik\"",
      "",
      "Options:",
      "  --run       Run a script",
      "  --compile   Compile a script",
      "  --open      Open a script in Tavik",
      "",
      "Examples:",
      "  Run a script without opening Tavik:",
      "    " + program + " --run \"script.tavik\"",
      "",
      "  Open a script in Tavik",
      "    " + program + " --open \"script.tavik\"",
      "",
      "  Open a script in Tavik and run",
      "    " + program + " --open --run \"script.tavik\"",
      "",
  };
  return lines;
}

int TavikMain(const TStringArray& arguments) {
  // A fault of the program's own ends it with a message and exit code 1.
  NoltInstallFaultHandler();
  // Every script this process makes, and every dump, declares the whole
  // library.
  SetScriptImports(&RegisterScriptImports);
  SetProgramCommandLine(TCommandLine(arguments));
  const TCommandLine& commandLine = ProgramCommandLine();
  // A headless process has no GUI application object; the IDE creates its
  // own before this point once it exists.
  ApplyFormatSettings();
  RegisterUsageReport();
  TStartupStages stages;

  if (commandLine.Has("help")) {
    for (const std::string& line : UsageText()) OutputLine(line);
    return 0;
  }
  if (commandLine.Has("dumpcompiler"))
    return WriteDump([&commandLine] { TTavikScript().DumpCompiler(commandLine.LastArgument()); });
  if (commandLine.Has("dumpplugin"))
    return WriteDump([&commandLine] { DumpPlugin(commandLine.Value("dumpplugin"), commandLine.LastArgument()); });
  if (!commandLine.Has("open") && (commandLine.Has("run") || commandLine.Has("compile")))
    return RunHeadlessScript(commandLine);

  SetProcessKind(EProcessKind::IDE);
  return NotBuiltYet("the IDE");
}
