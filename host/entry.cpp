#include "host/entry.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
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

// Every road but the IDE's: help, dumps and headless scripts.
bool IsIDERoad(const TCommandLine& commandLine) {
  if (commandLine.Has("help") || commandLine.Has("dumpcompiler") || commandLine.Has("dumpplugin")) return false;
  return commandLine.Has("open") || !(commandLine.Has("run") || commandLine.Has("compile"));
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

const TStringArray& UsageText() {
  static const TStringArray lines = {
      "Usage:",
      "  Tavik.exe [options] \"path/to/script.tavik\"",
      "",
      "Options:",
      "  --run       Run a script",
      "  --compile   Compile a script",
      "  --open      Open a script in Tavik",
      "",
      "Examples:",
      "  Run a script without opening Tavik:",
      "    Tavik.exe --run \"script.tavik\"",
      "",
      "  Open a script in Tavik",
      "    Tavik.exe --open \"script.tavik\"",
      "",
      "  Open a script in Tavik and run",
      "    Tavik.exe --open --run \"script.tavik\"",
      "",
  };
  return lines;
}

int TavikMain(const TStringArray& arguments, TIDEEntry ide) {
  // A fault of the program's own ends it with a message and exit code 1.
  NoltInstallFaultHandler();
  // Every script this process makes, and every dump, declares the whole
  // library.
  SetScriptImports(&RegisterScriptImports);
  SetProgramCommandLine(TCommandLine(arguments));
  const TCommandLine& commandLine = ProgramCommandLine();
  RegisterUsageReport();
  if (IsIDERoad(commandLine)) {
    // The IDE makes its own application and runs every start-up stage
    // itself: Qt must exist before stage 4.
    SetProcessKind(EProcessKind::IDE);
    if (ide == nullptr) {
      std::fprintf(stderr, "tavik: this program has no IDE\n");
      return 1;
    }
    return ide();
  }
  // A headless process has no GUI application object.
  ApplyFormatSettings();
  TStartupStages stages;

  if (commandLine.Has("help")) {
    for (const std::string& line : UsageText()) OutputLine(line);
    return 0;
  }
  if (commandLine.Has("dumpcompiler"))
    return WriteDump([&commandLine] { TTavikScript().DumpCompiler(commandLine.LastArgument()); });
  if (commandLine.Has("dumpplugin"))
    return WriteDump([&commandLine] { DumpPlugin(commandLine.Value("dumpplugin"), commandLine.LastArgument()); });
  return RunHeadlessScript(commandLine);
}
