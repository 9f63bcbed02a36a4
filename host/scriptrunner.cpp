#include "host/scriptrunner.h"

#include <unistd.h>

#include "core/baseclass.h"
#include "engine/foundation/nlfaultguard.h"
#include "host/headless.h"
#include "host/processkind.h"
#include "host/stopsignals.h"

namespace {

constexpr EOutputLineFlags GreenLine = static_cast<EOutputLineFlags>(EOutputLineFlag::GREEN);

}  // namespace

TTavikScriptRunner::TTavikScriptRunner(const std::string& fileName, const std::string& channelID,
                                       const std::string& target, bool compileOnly, bool hints) {
  std::unique_ptr<TTavikScriptCommunication> channel;
  if (!channelID.empty()) channel = std::make_unique<TTavikScriptCommunication>(channelID);
  FScript = std::make_unique<TTavikScript>(fileName, std::move(channel));
  Configure(target, compileOnly, hints);
}

TTavikScriptRunner::TTavikScriptRunner(const std::string& channelID, const std::string& target, bool compileOnly,
                                       bool hints) {
  FScript = std::make_unique<TTavikScript>(std::make_unique<TTavikScriptCommunication>(channelID));
  Configure(target, compileOnly, hints);
}

void TTavikScriptRunner::Configure(const std::string& target, bool compileOnly, bool hints) {
  FScript->TargetWindow = target;
  FScript->Hints = hints;
  FCompileOnly = compileOnly;
}

void TTavikScriptRunner::Execute() {
  {
    // Freed on every way out, the reader first: once it is gone no code can
    // reach the script that is freed after it. The script goes before the
    // leak report, so that what its globals hold (the Target) is freed by
    // them and not reported. In a process that ends with the run, its
    // compiler is left to the exit.
    std::unique_ptr<TTavikScript> script = std::move(FScript);
    struct TEnd {
      std::unique_ptr<TTavikScript>& Script;
      bool WithProcess;
      ~TEnd() {
        if (WithProcess) TTavikScript::EndWithProcess(std::move(Script));
      }
    } end{script, EndsWithProcess};
    // A fault while compiling ends the process with a message, not a signal.
    NoltInstallFaultHandler();
    // The IDE holds a script's standard input for as long as it runs it: the
    // end of that input is the IDE gone, and a script must not go on driving
    // the desktop without it. It stops as for the IDE's stop, also one that
    // ends before the run has started.
    std::function<void()> onInputEnd;
    if (ProcessKind() == EProcessKind::SCRIPT_WITH_IDE) onInputEnd = [s = script.get()] { s->RequestStop(); };
    TStateCodeReader stateCodes(STDIN_FILENO, [s = script.get()](int32_t code) { s->SetState(code); }, onInputEnd);
    TStopSignalWatch stopSignals([s = script.get()] { s->RequestStop(); });

    try {
      script->Compile();
    } catch (const std::exception& e) {
      HandleScriptError(e, script->Communication());
      return;
    }
    RunnerOutput(GreenLine, CompileTimeLine(script->CompileTime));

    if (!FCompileOnly) {
      try {
        script->Run();
        RunnerOutput(GreenLine, RunTimeLine(script->RunTime));
      } catch (const std::exception& e) {
        HandleScriptError(e, script->Communication());
      }
    }
    PrintRunningThreads();
    // Ended by a signal, the process says so whatever became of the run.
    if (const int signal = StopSignalNumber()) SetHeadlessExitCode(128 + signal);
  }
  PrintLeakedThreads();
  PrintLeakedObjects();
}
