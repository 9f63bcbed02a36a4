#include "host/script.h"

#include "core/datetime.h"
#include "core/fs.h"
#include "host/headless.h"
#include "host/scripthooks.h"

namespace {

// Options every program script compiles with; the others keep the
// compiler's defaults.
constexpr ECompilerOptionSet ScriptOptionsOn = CompilerOptionBit(coAutoInvoke) | CompilerOptionBit(coAutoObjectify) |
                                               CompilerOptionBit(coExplicitSelf) |
                                               CompilerOptionBit(coRelativeFileNames);
constexpr ECompilerOptionSet ScriptOptionsOff = CompilerOptionBit(coRecordInheritance);

}  // namespace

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
  FCompiler.reset();
  FCommunication.reset();
  delete FRunner.exchange(nullptr);
}

bool TTavikScript::Compile() {
  FCompiler = std::make_unique<TScriptCompiler>(ScriptText, ScriptFile);
  ECompilerOptionSet options = FCompiler->Options;
  options = Hints ? options | CompilerOptionBit(coHints) : options & ~CompilerOptionBit(coHints);
  // setOptions sets the default options too, so that they survive the
  // compiler's reset at the start of compiling.
  FCompiler->setOptions((options | ScriptOptionsOn) & ~ScriptOptionsOff);
  // Hints go out as the runner's yellow lines: flagged for the IDE, plain on
  // a terminal (which must never see the flag bytes), dropped under silent.
  // No plugin can be loaded yet, so none is listed as loaded.
  InstallScriptHooks(*FCompiler, TScriptHookSettings{FCommunication == nullptr, {}});
  FCompiler->OnHint = [](TNoltCompilerBase*, const std::string& message) {
    RunnerOutput(static_cast<EOutputLineFlags>(EOutputLineFlag::YELLOW), message);
  };

  const double start = HighResolutionTime();
  FCompiler->Compile();
  CompileTime = HighResolutionTime() - start;
  return true;
}

void TTavikScript::Run() {
  const double start = HighResolutionTime();
  // Stored before the run starts, so that the state-code reader can reach
  // it while the script runs.
  auto* runner = new TNoltCodeRunner(FCompiler->Emitter);
  delete FRunner.exchange(runner);
  try {
    runner->Run(0, {});
  } catch (...) {
    RunTime = HighResolutionTime() - start;
    throw;
  }
  RunTime = HighResolutionTime() - start;
}

void TTavikScript::SetState(int32_t state) {
  TNoltCodeRunner* runner = FRunner.load();
  if (runner == nullptr) return;
  switch (static_cast<ETavikScriptState>(state)) {
    case ETavikScriptState::STATE_PAUSED: runner->Pause(); break;
    case ETavikScriptState::STATE_STOP:
      UserTerminated = true;
      runner->Stop();
      break;
    case ETavikScriptState::STATE_RUNNING: runner->Resume(); break;
    default: break;
  }
  if (FCommunication) FCommunication->ScriptStateChanged(state);
}
