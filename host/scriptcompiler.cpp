#include "host/scriptcompiler.h"

#include <chrono>
#include <thread>

#include "core/base.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/foundation/nlstrings.h"

namespace {

// The engine's native calling form: the parameters as an array of pointers
// to each argument's slot.
std::string_view AnsiParam(void** params) { return AnsiView(LoadManaged(params[0])); }

void ProgramWrite(void** params) { DebugWrite(std::string(AnsiParam(params))); }
void ProgramWriteLn(void**) { OutputLine(""); }

void ScriptSleep(void** params) {
  std::this_thread::sleep_for(std::chrono::milliseconds(*static_cast<const uint32_t*>(params[0])));
}

}  // namespace

TScriptCompiler::TScriptCompiler(std::string text, std::string fileName)
    : FText(std::move(text)), FFileName(std::move(fileName)) {
  OverrideOutputRoutines();
  DeclareTiming();
}

void TScriptCompiler::DeclareTiming() {
  DumpSection = "Timing";
  addGlobalFunc("procedure Sleep(MilliSeconds: UInt32);", reinterpret_cast<void*>(&ScriptSleep));
  DumpSection.clear();
}

void TScriptCompiler::OverrideOutputRoutines() {
  for (const char* name : {"_Write", "_WriteLn"})
    if (TNoltDeclaration* engineRoutine = GlobalDeclarations->Get(name, cpNone))
      GlobalDeclarations->Delete(engineRoutine, true);
  addGlobalFunc("procedure _Write(S: String);", reinterpret_cast<void*>(&ProgramWrite));
  addGlobalFunc("procedure _WriteLn();", reinterpret_cast<void*>(&ProgramWriteLn));
}

void TScriptCompiler::Compile() {
  if (!LibFFILoaded()) RaiseTavikException("ERROR: libffi is missing or incompatible");
  TNoltCompiler::Compile(FText, FFileName);
}
