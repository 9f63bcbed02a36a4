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
#include "core/vartype_string.h"
#include "engine/foundation/nlfaultguard.h"
#include "host/analytics.h"
#include "host/commandline.h"
#include "host/declarationdump.h"
#include "host/headless.h"
#include "host/script.h"
#include "host/scriptrunner.h"
#include "host/scriptcommunication.h"
#include "host/stopsignals.h"

namespace {

// Stage 5 frees what stage 4 created, on every way out of the entry.
struct TStartupStages {
  TStartupStages() { RunInitMethods(4); }
  ~TStartupStages() { RunInitMethods(5); }
};

constexpr int EXIT_USAGE = 2;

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

bool IsFolder(const std::string& fileName) {
  struct stat info;
  return ::stat(fileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The last argument names a dump's output file only when it is a name of its
// own: not an option, not the value of a single-dash option before it, and
// not a script that the dump would overwrite.
std::string LastArgumentAsOutputFile(const TCommandLine& commandLine) {
  const TStringArray& arguments = commandLine.Arguments();
  if (arguments.empty()) return "";
  const std::string& last = arguments.back();
  if (last.empty() || last[0] == '-') return "";
  if (arguments.size() >= 2) {
    const std::string& before = arguments[arguments.size() - 2];
    if (before.size() >= 2 && before[0] == '-' && before[1] != '-') return "";
  }
  if (last.ends_with(".tavik") && FileExists(last)) return "";
  return last;
}

// The usage lines name the program by the file a user starts.
std::string ProgramFileName() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error || self.filename().empty() ? std::string("tavik") : self.filename().string();
}

// Writes a dump to fileName, or, when there is no file to write, prints the
// option's usage line and writes nothing.
template <class Dump>
int WriteDumpTo(const std::string& fileName, const char* usage, Dump dump) {
  if (fileName.empty()) {
    OutputLine(Format("Usage: %s %s", ProgramFileName(), usage));
    return EXIT_USAGE;
  }
  return WriteDump([&] { dump(fileName); });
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
    // A folder reads as an empty text, which would only fail to compile.
    if (IsFolder(last)) {
      OutputLine(Format("Script \"%s\" is not a file", last));
      return 1;
    }
  } else {
    // Without a file the script text can only come from the IDE.
    if (channelID.empty()) {
      OutputLine("No script file given, and no IDE channel to ask for one.");
      return 1;
    }
  }

  // A window id mistyped must not leave the script driving the desktop.
  const std::string target = commandLine.Value("target");
  uint64_t window = 0;
  if (!StringTrim(target).empty() && !ParseTargetWindow(target, window)) {
    OutputLine(Format("Invalid target \"%s\"", target));
    return 1;
  }

  // Before the runner exists, so that no signal finds the default action.
  InstallStopSignals();
  if (ProcessKind() == EProcessKind::SCRIPT_WITH_IDE) StopWhenParentDies();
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
  static const std::string program = ProgramFileName();
  static const TStringArray lines = {
      "Usage:",
      "  " + program + " [options] \"path/to/script.tavik\"",
      "",
      "Options:",
      "  --run       Run a script",
      "  --compile   Compile a script",
      "  --open      Open a script in Tavik",
      "  --dumpcompiler=FILE        Write the script library's declarations to FILE",
      "  --dumpplugin=PLUGIN FILE   Write the declarations of the plugin PLUGIN to FILE",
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
  if (commandLine.Has("dumpcompiler")) {
    std::string fileName = commandLine.Value("dumpcompiler");
    if (fileName.empty()) fileName = LastArgumentAsOutputFile(commandLine);
    return WriteDumpTo(fileName, "--dumpcompiler=FILE",
                       [](const std::string& file) { TTavikScript().DumpCompiler(file); });
  }
  if (commandLine.Has("dumpplugin"))
    return WriteDumpTo(LastArgumentAsOutputFile(commandLine), "--dumpplugin=PLUGIN FILE",
                       [&commandLine](const std::string& file) { DumpPlugin(commandLine.Value("dumpplugin"), file); });
  return RunHeadlessScript(commandLine);
}
