// One script of a script process: its text and file, the program's compiler
// built for it, the code runner that executes it and the channel to the IDE
// when there is one. It times compiling and running, and applies the state
// codes (pause, resume, stop) that arrive from standard input.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/nlcoderunner.h"
#include "host/scriptcommunication.h"
#include "host/scriptcompiler.h"

class TTavikScript {
public:
  TTavikScript();
  // Asks the IDE for the script's file name and text (GET_SCRIPT).
  explicit TTavikScript(std::unique_ptr<TTavikScriptCommunication> communication);
  // Reads the whole file; communication may be null.
  TTavikScript(const std::string& fileName, std::unique_ptr<TTavikScriptCommunication> communication);
  ~TTavikScript();
  TTavikScript(const TTavikScript&) = delete;
  TTavikScript& operator=(const TTavikScript&) = delete;

  // Set when a stop request arrived; never reset.
  std::atomic<bool> UserTerminated{false};
  // The target text of the command line, for the target set-up.
  std::string TargetWindow;
  bool Hints = false;
  std::string ScriptText;
  // Empty for an unsaved IDE tab.
  std::string ScriptFile;
  double CompileTime = 0;
  double RunTime = 0;

  TScriptCompiler* Compiler() const { return FCompiler.get(); }
  TNoltCodeRunner* Runner() const { return FRunner.load(); }
  TTavikScriptCommunication* Communication() const { return FCommunication.get(); }

  // Builds the compiler and compiles; true on success, errors are raised.
  // CompileTime covers the compile step only, not the set-up before it.
  bool Compile();
  // Runs the compiled code on a new code runner; RunTime is stored also when
  // the run fails, and the run's error is raised again.
  void Run();
  // A state code from the IDE (or from the script itself). Before a code
  // runner exists it does nothing at all; afterwards every code, also one
  // that changes nothing, is reported to the IDE.
  void SetState(int32_t state);

private:
  std::unique_ptr<TScriptCompiler> FCompiler;
  // Read by the state-code reader's thread while the runner thread creates
  // it; stays after the run so that late codes still reach it.
  std::atomic<TNoltCodeRunner*> FRunner{nullptr};
  std::unique_ptr<TTavikScriptCommunication> FCommunication;
};
