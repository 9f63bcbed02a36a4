#include "host/script.h"

#include <charconv>

#include "core/datetime.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/script_pluginloader.h"
#include "core/threading.h"
#include "core/vartype_string.h"
#include "engine/foundation/nlffiwrappers.h"
#include "engine/foundation/nlwakeup.h"
#include "host/declarationdump.h"
#include "host/headless.h"
#include "host/plugincallbacks.h"
#include "host/scriptevents.h"
#include "host/scriptinternals.h"
#include "host/scriptthreads.h"
#include "host/scripthooks.h"

namespace {

// Options every program script compiles with; the others keep the
// compiler's defaults.
constexpr ECompilerOptionSet ScriptOptionsOn = CompilerOptionBit(coAutoInvoke) | CompilerOptionBit(coAutoObjectify) |
                                               CompilerOptionBit(coExplicitSelf) |
                                               CompilerOptionBit(coRelativeFileNames);
constexpr ECompilerOptionSet ScriptOptionsOff = CompilerOptionBit(coRecordInheritance);

TScriptImports ScriptImports = nullptr;

}  // namespace

void SetScriptImports(TScriptImports imports) { ScriptImports = imports; }

bool ParseTargetWindow(const std::string& text, uint64_t& window) {
  const std::string trimmed = StringTrim(text);
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  int base = 10;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    first += 2;
    base = 16;
  } else if (first != last && *first == '-') {
    int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    window = static_cast<uint64_t>(value);
    return error == std::errc() && end == last;
  } else if (first != last && *first == '+') {
    ++first;
  }
  // An unsigned parse refuses any further sign ("0x-1", "++1").
  if (first == last) return false;
  auto [end, error] = std::from_chars(first, last, window, base);
  return error == std::errc() && end == last;
}

TTavikScript::TTavikScript() = default;

TTavikScript::TTavikScript(std::unique_ptr<TTavikScriptCommunication> communication)
    : FCommunication(std::move(communication)) {
  TScriptSource source = FCommunication->GetScript();
  ScriptFile = std::move(source.Name);
  ScriptText = std::move(source.Text);
}

TTavikScript::TTavikScript(const std::string& fileName, std::unique_ptr<TTavikScriptCommunication> communication)
    : ScriptFile(fileName), FCommunication(std::move(communication)) {
  ScriptText = TTavikFile::FileRead(fileName);
}

TTavikScript::~TTavikScript() {
  // No script thread may run on the code once it is freed.
  if (FCompiler) StopScriptThreads(FCompiler->Emitter);
  FCompiler.reset();
  FPlugins.clear();
  FCommunication.reset();
  delete FRunner.exchange(nullptr);
}

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIK_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_LEAK_CHECKED 1
#endif
#ifdef TAVIK_LEAK_CHECKED
constexpr bool LeakChecked = true;
#else
constexpr bool LeakChecked = false;
#endif

}  // namespace

void TTavikScript::EndWithProcess(std::unique_ptr<TTavikScript> script) {
  if (!LeakChecked && script->FCompiler) {
    StopScriptThreads(script->FCompiler->Emitter);
    static auto& leftToExit = *new std::vector<std::unique_ptr<TScriptCompiler>>;
    leftToExit.push_back(std::move(script->FCompiler));
  }
  script.reset();
}

bool TTavikScript::Compile() {
  FCompiler = std::make_unique<TScriptCompiler>(ScriptText, ScriptFile);
  ECompilerOptionSet options = FCompiler->Options;
  options = Hints ? options | CompilerOptionBit(coHints) : options & ~CompilerOptionBit(coHints);
  // setOptions sets the default options too, so that they survive the
  // compiler's reset at the start of compiling.
  FCompiler->setOptions((options | ScriptOptionsOn) & ~ScriptOptionsOff);
  InstallScriptHooks(*FCompiler, TScriptHookSettings{FCommunication == nullptr, &GetLoadedPlugins, &FindLoadedPlugin});
  FCompiler->OnHandleDirective = [this](TNoltPreprocessor* sender, const std::string& directive,
                                        const std::string& argument, bool inPeek, bool inIgnore) {
    return HandleDirective(sender, directive, argument, inPeek, inIgnore);
  };
  // Hints go out as the runner's yellow lines: flagged for the IDE, plain on
  // a terminal (which must never see the flag bytes), dropped under silent.
  FCompiler->OnHint = [](TNoltCompilerBase*, const std::string& message) {
    RunnerOutput(static_cast<EOutputLineFlags>(EOutputLineFlag::YELLOW), message);
  };

  RegisterScriptEvents(*FCompiler);
  RegisterScriptInternalMethods(*this);
  if (ScriptImports != nullptr) ScriptImports(*this);

  const double start = HighResolutionTime();
  FCompiler->Compile();
  CompileTime = HighResolutionTime() - start;
  return true;
}

void TTavikScript::DumpCompiler(const std::string& fileName) {
  FCompiler = std::make_unique<TScriptCompiler>(TScriptCompiler::TDumpMode{});
  RegisterScriptEvents(*FCompiler);
  RegisterScriptInternalMethods(*this);
  if (ScriptImports != nullptr) ScriptImports(*this);
  WriteDumpFile(fileName, CompilerDumpBytes(FCompiler->DumpItems()));
}

bool TTavikScript::HandleDirective(TNoltPreprocessor* sender, const std::string& directive,
                                   const std::string& argument, bool inPeek, bool inIgnore) {
  if (NoltUpperCase(directive) != "LOADLIB") return false;
  if (inPeek || inIgnore) return true;
  const TDocPos pos = sender->DocPos();
  try {
    const std::string name = StringTrim(argument);
    // The directive loads native code, but only the plugin it names: a name
    // that climbs out of the plugin folders could load any library.
    if (!IsPluginName(name)) RaiseTavikException("Invalid plugin name \"%s\"", name);
    // A plugin this script imported already is in: its declarations exist,
    // and a second plugin object would attach the library twice.
    const std::string file = TavikEnv::FindPlugin(name, SourceFolder(sender));
    for (const auto& loaded : FPlugins)
      if (!file.empty() && loaded->FileName() == file) return true;
    auto plugin = std::make_unique<TTavikScriptPlugin>(name, SourceFolder(sender));
    plugin->Import(*FCompiler);
    FPlugins.push_back(std::move(plugin));
  } catch (const nlException&) {
    // Errors of the plugin's own declarations already carry their place.
    throw;
  } catch (const std::exception& e) {
    NoltException(e.what(), pos);
  }
  return true;
}

void TTavikScript::Run() {
  const double start = HighResolutionTime();
  // Stored before the run starts, so that the state-code reader can reach
  // it while the script runs.
  auto* runner = new TNoltCodeRunner(FCompiler->Emitter);
  // A stop that came after an earlier run ended is no stop of this one.
  NoltClearWakeUp();
  InstallScriptStopQuery();
  delete FRunner.exchange(runner);
  // After the runner is there: a request that found none is applied here.
  if (FStopRequested) SetState(static_cast<int32_t>(ETavikScriptState::STATE_STOP));
  std::exception_ptr runError;
  try {
    runner->Run(0, {});
  } catch (...) {
    runError = std::current_exception();
  }
  // Served: the terminate procedures' own waits wait again.
  NoltClearWakeUp();
  RunTime = HighResolutionTime() - start;
  // An error of these replaces the run's own.
  for (const auto& plugin : FPlugins) plugin->NotifyStop();
  if (UserTerminated) RunScriptEvent(*FCompiler, "UserTerminate");
  RunScriptEvent(*FCompiler, "Terminate");
  TNoltCodeRunner(FCompiler->Emitter).Run(FCompiler->GlobalsFinalization, {});
  // What the script library's own globals hold (the Target) is released
  // last, so that the terminate procedures and the script's own globals may
  // still use it.
  if (FCompiler->GlobalDeclarations->Get(ReleaseGlobalsProc, cpNone) != nullptr)
    CallProc(*FCompiler, ReleaseGlobalsProc);
  if (runError) std::rethrow_exception(runError);
}

void TTavikScript::RequestStop() {
  FStopRequested = true;
  if (FRunner.load() != nullptr) SetState(static_cast<int32_t>(ETavikScriptState::STATE_STOP));
}

void TTavikScript::SetState(int32_t state) {
  TNoltCodeRunner* runner = FRunner.load();
  if (runner == nullptr) return;
  // A failing event procedure or plugin neither keeps the script paused nor
  // hides the state change from the IDE; its error is raised afterwards.
  std::exception_ptr eventError;
  try {
    switch (static_cast<ETavikScriptState>(state)) {
      case ETavikScriptState::STATE_PAUSED:
        runner->Pause();
        for (const auto& plugin : FPlugins) plugin->NotifyPause();
        RunScriptEvent(*FCompiler, "Pause");
        break;
      case ETavikScriptState::STATE_STOP:
        UserTerminated = true;
        runner->Stop();
        // Waits in natives return, so that the stop is served now.
        NoltWakeWaits();
        // Callbacks of native code run on runners of their own.
        StopFFICallbacks(FCompiler->Emitter);
        break;
      case ETavikScriptState::STATE_RUNNING:
        for (const auto& plugin : FPlugins) plugin->NotifyResume();
        RunScriptEvent(*FCompiler, "Resume");
        break;
      default: break;
    }
  } catch (...) {
    eventError = std::current_exception();
  }
  if (state == static_cast<int32_t>(ETavikScriptState::STATE_RUNNING)) runner->Resume();
  if (FCommunication) FCommunication->ScriptStateChanged(state);
  if (eventError) std::rethrow_exception(eventError);
}
