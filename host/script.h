// One script of a script process: its text and file, the program's compiler
// built for it, the code runner that executes it and the channel to the IDE
// when there is one. It times compiling and running, and applies the state
// codes (pause, resume, stop) that arrive from standard input.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/nlcoderunner.h"
#include "host/scriptcommunication.h"
#include "host/scriptcompiler.h"
#include "host/scriptplugin.h"

// The procedure the script library declares to release what its globals
// hold; the script object calls it after the terminate procedures.
inline constexpr const char* ReleaseGlobalsProc = "_ReleaseGlobals";

class TTavikScript;

// The window a "--target" text names, blanks around it aside: a 64-bit
// integer in decimal (signed or unsigned; a negative one as its 64-bit
// pattern) or in hexadecimal after "0x", as window tools print ids. False
// for any other text, also an empty one (which names the desktop).
bool ParseTargetWindow(const std::string& text, uint64_t& window);

// Declares the program's script library on a script's compiler. The script
// object knows nothing of the import units that make it: the program entry
// (or a program that makes scripts itself, such as a test) hands the
// registration over once, before the first script compiles. Until then
// scripts see only the engine's and the host's own declarations.
using TScriptImports = void (*)(TTavikScript& script);
void SetScriptImports(TScriptImports imports);

class TTavikScript {
public:
  TTavikScript();
  // Asks the IDE for the script's file name and text (GET_SCRIPT).
  explicit TTavikScript(std::unique_ptr<TTavikScriptCommunication> communication);
  // Reads the whole file; communication may be null.
  TTavikScript(const std::string& fileName, std::unique_ptr<TTavikScriptCommunication> communication);
  ~TTavikScript();
  TTavikScript(const TTavikScript&) = delete;
  // Ends a script in a process that ends right after it: what the
  // destructor stops is stopped, but the compiler (declarations, code and
  // data, the bulk of the memory) stays reachable until the exit frees it
  // with the process. A build with the leak checker frees it as usual.
  static void EndWithProcess(std::unique_ptr<TTavikScript> script);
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
  // The plugins the script's LOADLIB directives loaded, in load order.
  const std::vector<std::unique_ptr<TTavikScriptPlugin>>& Plugins() const { return FPlugins; }

  // Builds the compiler and compiles; true on success, errors are raised.
  // CompileTime covers the compile step only, not the set-up before it.
  bool Compile();
  // Runs the compiled code on a new code runner; RunTime is stored also when
  // the run fails. After the run, failed or not, the plugins hear that the
  // script stopped and the script's terminate procedures run (the
  // user-terminate ones first after a stop); then the run's error, or one of
  // those procedures, is raised.
  void Run();
  // A state code from the IDE (or from the script itself). Before a code
  // runner exists it does nothing at all; afterwards every code, also one
  // that changes nothing, is reported to the IDE. Pause and resume tell the
  // plugins and run the script's pause and resume procedures on the calling
  // thread.
  void SetState(int32_t state);
  // A stop that is kept when it comes before the run: applied as the stop
  // code as soon as a code runner exists (a stop signal during the compile
  // must not be lost as a state code would be).
  void RequestStop();
  // Writes the declaration dump of the script library: a dump-mode compiler
  // that every registration declares into, then its records by section.
  void DumpCompiler(const std::string& fileName);

private:
  std::unique_ptr<TScriptCompiler> FCompiler;
  std::vector<std::unique_ptr<TTavikScriptPlugin>> FPlugins;
  // Read by the state-code reader's thread while the runner thread creates
  // it; stays after the run so that late codes still reach it.
  std::atomic<TNoltCodeRunner*> FRunner{nullptr};
  std::atomic<bool> FStopRequested{false};
  std::unique_ptr<TTavikScriptCommunication> FCommunication;

  // The LOADLIB directive: finds, loads and imports a plugin at the
  // directive's place; its errors become engine errors there.
  bool HandleDirective(TNoltPreprocessor* sender, const std::string& directive, const std::string& argument,
                       bool inPeek, bool inIgnore);
};
