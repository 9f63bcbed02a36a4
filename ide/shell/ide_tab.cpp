#include "ide/shell/ide_tab.h"

#include <signal.h>
#include <unistd.h>

#include <QFileDialog>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <list>
#include <map>

#include "core/datetime.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/dialog.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_popupmenu.h"
#include "ide/editor/showdeclaration.h"
#include "ide/ide_events.h"
#include "ide/shell/form_output.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_scriptcommunication.h"
#include "ide/widgets/gui_application.h"
#include "target/platform/process.h"

namespace {

constexpr int OUTPUT_POLL_MS = 500;
constexpr int32_t OUTPUT_READ_SIZE = 8192;
constexpr int32_t KILLED_BY_STOP = 1001;
constexpr uint32_t ERROR_LINE_COLOR = 0x0000A5;  // $00BBGGRR

int32_t NextTabUID = 0;

// The child leads a process group of its own, which the programs it starts
// join: killing the group ends them with it instead of leaving them to run
// on without their script.
void KillChildGroup(TRunningProcessPiped& Process, int32_t ExitCode) {
  if (Process.Running()) ::kill(-Process.PID(), SIGKILL);
  Process.Terminate(ExitCode);
}

// Runners whose tab closed, waiting for their output thread's end.
std::list<std::unique_ptr<TTavikScriptTabRunner>>& EndingRunners() {
  static auto* runners = new std::list<std::unique_ptr<TTavikScriptTabRunner>>;
  return *runners;
}

// Runners alive now by serial number (main thread): the output thread's
// last call may find its runner freed at the IDE's end, and a later runner
// at the same address is not it.
std::map<uint64_t, TTavikScriptTabRunner*>& LiveRunners() {
  static auto* runners = new std::map<uint64_t, TTavikScriptTabRunner*>;
  return *runners;
}
uint64_t NextRunnerSerial = 0;

}  // namespace

// --- runner

TTavikScriptTabRunner::TTavikScriptTabRunner(TTavikScriptTab* Tab)
    : FTab(Tab), FSerial(++NextRunnerSerial), FBox(Tab->OutputBox()) {
  LiveRunners()[FSerial] = this;
}

TTavikScriptTabRunner::~TTavikScriptTabRunner() {
  LiveRunners().erase(FSerial);
  SetState(ETavikScriptState::STATE_NONE);
  if (FOutputThread != nullptr) {
    // Only reached for a runner that never ended on its own (the IDE is
    // going): its child goes first, so the thread ends too.
    if (FProcess) KillChildGroup(*FProcess, 0);
    FOutputThread->WaitFor();
    delete FOutputThread;
  }
  FChannel.reset();
}

void TTavikScriptTabRunner::Start(const TStringArray& Args) {
  AssertMainThread("TTavikScriptTabRunner.Start");
  FileName = FTab->FileName();
  ScriptTitle = FTab->ScriptTitle();
  Script = FTab->GetScript();
  FStartTime = HighResolutionTime();

  FChannel = std::make_unique<TTavikScriptInstanceCommunication>(this);
  FArguments = {"--tavikcommunication=" + FChannel->ClientID()};
  if (TavikSettings().Compiler.ShowHints->AsBoolean()) FArguments.push_back("--hints");
  FArguments.insert(FArguments.end(), Args.begin(), Args.end());
  if (!FileName.empty()) FArguments.push_back(FileName);

  const std::string executable = TavikExecutable();
  TPipedStartOptions options;
  const auto descriptors = FChannel->ClientDescriptors();
  options.InheritDescriptors.assign(descriptors.begin(), descriptors.end());
  options.OwnProcessGroup = true;
  FProcess = StartProcessPiped(executable, FArguments, TTavikPath::PathExtractDir(executable), {}, options);
  FChannel->ReleaseClientDescriptors();

  FOutputThread = RunInThread([this] { ReadOutput(); }, false);
  SetState(ETavikScriptState::STATE_RUNNING);
}

void TTavikScriptTabRunner::ReadOutput() {
  // What followed the last line break so far. Only new bytes are searched
  // for one, so a long line costs its length once, not once per read.
  std::string pending;
  std::vector<char> buffer(OUTPUT_READ_SIZE);
  auto hand = [&](const std::string& Lines) {
    std::lock_guard<std::mutex> guard(FBoxLock);
    if (FBox != nullptr) FBox->Add(Lines);
  };
  auto drain = [&] {
    for (int32_t available; (available = FProcess->ReadBytesAvailable()) > 0;) {
      const int32_t n = FProcess->Read(buffer.data(), std::min(available, OUTPUT_READ_SIZE));
      if (n <= 0) break;
      const auto* last = static_cast<const char*>(memrchr(buffer.data(), '\n', size_t(n)));
      if (last == nullptr) {
        pending.append(buffer.data(), size_t(n));
        continue;
      }
      const size_t complete = size_t(last - buffer.data()) + 1;
      pending.append(buffer.data(), complete);
      hand(pending);
      pending.assign(buffer.data() + complete, size_t(n) - complete);
    }
  };
  try {
    // Output is taken as it comes, so the child never waits long on a full
    // pipe; the box still shows it at its own pace.
    while (FProcess->Running()) {
      drain();
      if (!FProcess->WaitForOutput(OUTPUT_POLL_MS)) FProcess->WaitOnExit(OUTPUT_POLL_MS);
    }
    drain();
  } catch (const std::exception& e) {
    OutputLine(Format("Script process[%d] output thread crashed: %s", FProcess->PID(), e.what()));
  }
  // Output that did not end with a line break is still output: its last line.
  if (!pending.empty()) hand(pending + "\n");
  QueueOnMainThread([serial = FSerial] {
    if (const auto live = LiveRunners().find(serial); live != LiveRunners().end()) live->second->DoOutputThreadTerminated();
  });
}

void TTavikScriptTabRunner::DoOutputThreadTerminated() {
  AssertMainThread("TTavikScriptTabRunner.DoOutputThreadTerminated");
  if (FProcess->Running()) KillChildGroup(*FProcess, 0);
  FOutputThread->WaitFor();
  delete FOutputThread;
  FOutputThread = nullptr;
  if (FTab != nullptr) {
    // The run's last lines show now, not at the box's next tick.
    if (FTab->OutputBox() != nullptr) FTab->OutputBox()->Flush();
    if (HasError) {
      JumpToError();
      if (FTab->OutputBox() != nullptr) FTab->OutputBox()->ShowTab();
    }
    FTab->RunnerEnded(this);  // frees this runner
    return;
  }
  auto& ending = EndingRunners();
  auto self = std::find_if(ending.begin(), ending.end(), [this](const auto& r) { return r.get() == this; });
  if (self != ending.end()) ending.erase(self);
}

void TTavikScriptTabRunner::JumpToError() {
  const bool ownFile = ErrorFile == FTab->FileName() || (FTab->FileName().empty() && ErrorFile == FTab->ScriptTitle());
  if (ownFile) {
    if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->SetCurrentTab(FTab);
    FTab->FocusLine(ErrorLine, ErrorColumn);
    return;
  }
  if (TavikScriptTabsForm != nullptr && TavikScriptTabsForm->Open(ErrorFile, true))
    if (TTavikScriptTab* current = TavikScriptTabsForm->GetCurrentTab()) current->FocusLine(ErrorLine, ErrorColumn);
}

void TTavikScriptTabRunner::WriteState() {
  // A child that has gone takes nothing: the write fails quietly.
  const auto code = static_cast<int32_t>(FState);
  const uint8_t bytes[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
  if (FProcess) FProcess->Write(bytes, 4);
}

void TTavikScriptTabRunner::Resume() {
  FState = ETavikScriptState::STATE_RUNNING;
  WriteState();
}

void TTavikScriptTabRunner::Pause() {
  FState = ETavikScriptState::STATE_PAUSED;
  WriteState();
}

void TTavikScriptTabRunner::Stop() {
  if (FState == ETavikScriptState::STATE_STOP) {
    if (FProcess) KillChildGroup(*FProcess, KILLED_BY_STOP);
    return;
  }
  FState = ETavikScriptState::STATE_STOP;
  WriteState();
  // Shown at once, not when the child answers: the buttons offer what a
  // stopping script allows (a Run then waits for its end).
  SetState(ETavikScriptState::STATE_STOP);
}

bool TTavikScriptTabRunner::Ending() const {
  return FState == ETavikScriptState::STATE_STOP || FProcess == nullptr || !FProcess->Running();
}

void TTavikScriptTabRunner::Kill() {
  if (FProcess) KillChildGroup(*FProcess, 0);
}

void TTavikScriptTabRunner::SetState(ETavikScriptState Value) {
  FState = Value;
  if (FTab != nullptr) NotifyIDE(ETavikIDEEvent::SCRIPTSTATE_CHANGE, TabEventSender(FTab));
}

void TTavikScriptTabRunner::SetError(const std::string& Message, const std::string& File, int32_t Line,
                                     int32_t Column) {
  HasError = true;
  ErrorMessage = Message;
  ErrorFile = File;
  ErrorLine = Line;
  ErrorColumn = Column;
}

int64_t TTavikScriptTabRunner::TimeRunning() const {
  return FStartTime == 0 ? 0 : int64_t(HighResolutionTime() - FStartTime);
}

void TTavikScriptTabRunner::DetachFromTab() {
  std::lock_guard<std::mutex> guard(FBoxLock);
  FBox = nullptr;
  FTab = nullptr;
}

void FreeEndingRunners() { EndingRunners().clear(); }

// --- tab

TTavikScriptTab::TTavikScriptTab(TTavikTabControl* TabControl) : TTavikTab(TabControl), FUID(++NextTabUID) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FEditor = new TTavikEditor(this, UseColors | UseKeystrokes);
  layout->addWidget(FEditor);
  FEditor->AddStatusChangeHandler(this, [this](int changes) {
    if (changes & (scCaretX | scCaretY | scModified)) NotifyIDE(ETavikIDEEvent::TAB_CARETMOVED, TabEventSender(this));
  });
  FEditor->OnModified = [this] { UpdateCaption(); };
  FEditor->OnGetFileName = [this] { return FFileName; };
  FEditor->OnClickLink = [this] { ShowDeclarationAtCaret(); };
  auto* popup = new TTavikTabPopupMenu(this);
  popup->OnFind = [] {
    if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->Find();
  };
  popup->OnReplace = [] {
    if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->Replace();
  };
  FEditor->PopupMenu = popup;

  if (TavikOutputForm != nullptr) {
    FOutputBox = TavikOutputForm->AddTab("Untitled");
    FOutputBox->SetTabImage(3);
  }

  const int64_t kind = TavikSettings().Editor.DefaultScriptType->AsInteger();
  const std::string defaultFile = TavikSettings().Editor.DefaultScriptFile->AsString();
  if (kind == 0)
    SetSavedText(TTavikFile::FileIsRegular(defaultFile) ? TTavikFile::FileRead(defaultFile) : "");
  else if (kind == 1)
    SetSavedText(TavikSettings().Editor.DefaultScript->AsString());
  UpdateCaption();
  NotifyIDE(ETavikIDEEvent::TAB_ADDED, TabEventSender(this));
}

TTavikScriptTab::~TTavikScriptTab() {
  gui::RemoveAsyncCalls(this);
  NotifyIDE(ETavikIDEEvent::TAB_CLOSED, TabEventSender(this));
  if (FScriptRunner) {
    // The child goes now; its runner lives on until its output thread ends.
    FScriptRunner->Kill();
    FScriptRunner->DetachFromTab();
    EndingRunners().push_back(std::move(FScriptRunner));
  }
  if (TavikOutputForm != nullptr && FOutputBox != nullptr) TavikOutputForm->RemoveTab(FOutputBox);
}

std::string TTavikScriptTab::GetScript() const { return FEditor->Text(); }

// The component's save point: undoing back to it counts as unmodified, and
// asking costs nothing however long the text is.
bool TTavikScriptTab::IsModified() const { return FEditor->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) != 0; }

void TTavikScriptTab::MarkSaved() {
  FEditor->MarkTextSaved();
  FEditor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
  UpdateCaption();
}

void TTavikScriptTab::SetSavedText(const std::string& Text) {
  FEditor->SetText(Text);
  FEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  FEditor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
  FEditor->ResetChangedLines();
}

void TTavikScriptTab::MakeCurrent() {
  if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->SetCurrentTab(this);
}

void TTavikScriptTab::ShowDeclarationAtCaret() {
  struct TLookup {
    std::string Script, FileName, Expression;
    int32_t CaretPos;
  };
  auto* lookup = new TLookup{GetScript(), FFileName, FEditor->GetExpressionAt(FEditor->CaretColumn(), FEditor->CaretLine()),
                             FEditor->GetCaretPos(true)};
  // Dropped with the tab's other queued calls when the tab goes first.
  gui::QueueAsyncCall(
      [](void* data) {
        std::unique_ptr<TLookup> queued(static_cast<TLookup*>(data));
        FindDeclaration(queued->Script, queued->FileName, queued->CaretPos, queued->Expression);
      },
      lookup, this);
}

void TTavikScriptTab::UpdateCaption() {
  const std::string caption = IsModified() ? "*" + FScriptTitle : FScriptTitle;
  if (caption == FCaption) return;
  FCaption = caption;
  SetCaption(caption);
  if (FOutputBox != nullptr) FOutputBox->SetTabCaption(caption);
  NotifyIDE(ETavikIDEEvent::TAB_MODIFIED, TabEventSender(this));
}

std::string TTavikScriptTab::TitleOf(const std::string& FileName) {
  const std::string name = TTavikPath::PathExtractName(FileName);
  if (name.ends_with(".tavik")) return name.substr(0, name.find(".tavik"));
  return name;
}

void TTavikScriptTab::SetFile(const std::string& FileName) {
  FFileName = FileName;
  FScriptTitle = TitleOf(FileName);
  FCaption.clear();
  UpdateCaption();
}

bool TTavikScriptTab::Save(std::string FileName) {
  if (FileName.empty()) FileName = AskFileName();
  if (FileName.empty()) return false;
  if (FileName == FFileName && !ConfirmOverwriteChangedFile()) return false;
  // Made read-only since it was opened: never replaced behind the user's back.
  if (FileName == FFileName && TTavikFile::FileExists(FileName) && !TTavikFile::FileIsWritable(FileName)) {
    if (TavikDialog(ETavikDialogIcon::WARNING,
                    DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO), "Tavik",
                    "File \"" + FileName + "\" is read-only.\nSave the script under another name?") !=
        ETavikDialogButton::YES)
      return false;
    return Save("");
  }
  const std::string text = GetScript();
  std::string error;
  TTavikAtomicReplace write;
  if (!write.Begin(FileName, error) || !write.Write(text, error) || !write.Commit(error)) {
    TavikDialog(ETavikDialogIcon::ERROR, DialogButton(ETavikDialogButton::OK), "Tavik",
                "Unable to save script: " + error);
    return false;
  }
  FEditor->setReadOnly(false);
  FEditor->MarkTextSaved();
  FEditor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
  SetFile(FileName);
  // What was written, not what the name shows by now: a tool that rewrites
  // the file as soon as it is saved (a formatter, a sync) made a change
  // that must be asked about.
  FFileVersion.RememberWritten(TFileStamp::Written(FileName, write.Target(), write.Written()), text);
  return true;
}

bool TTavikScriptTab::ChangedOnDisk() {
  FChange = FFileName.empty() ? TFileVersion::EChange::NONE : FFileVersion.Compare(FFileName);
  return FChange != TFileVersion::EChange::NONE;
}

bool TTavikScriptTab::ConfirmOverwriteChangedFile() {
  return !ChangedOnDisk() || AskAboutChangedFile() == EChangedFileAnswer::OVERWRITE;
}

TTavikScriptTab::EChangedFileAnswer TTavikScriptTab::AskAboutChangedFile() {
  MakeCurrent();
  // A bare Return must not swap the user's unsaved edits for the other
  // version: with edits, the default is to do nothing.
  const auto defaultButton = IsModified() ? std::optional(ETavikDialogButton::CANCEL) : std::nullopt;
  // A save follows the name: into a file the user never opened, when the
  // name leads to one now.
  const TFileStamp now = TFileStamp::Of(FFileName);
  const std::string question =
      FChange == TFileVersion::EChange::OTHER_FILE && now.LeadsElsewhere(FFileName)
          ? "File \"" + FFileName + "\" now leads to another file, \"" + now.Leads +
                "\".\nDo you want to load that file?\n\nNo overwrites \"" + now.Leads +
                "\" with this script; Cancel saves nothing."
          : "File \"" + FFileName + "\" has changed on disk.\nDo you want to reload it?\n\n"
            "No overwrites it with this script; Cancel saves nothing.";
  switch (TavikDialog(ETavikDialogIcon::WARNING,
                      DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO) |
                          DialogButton(ETavikDialogButton::CANCEL),
                      "Tavik", question, defaultButton)) {
    case ETavikDialogButton::YES:
      Reload();
      return EChangedFileAnswer::RELOADED;
    case ETavikDialogButton::NO:
      return EChangedFileAnswer::OVERWRITE;
    default:
      return EChangedFileAnswer::CANCELLED;
  }
}

std::string TTavikScriptTab::AskFileName() {
  const std::string folder =
      FFileName.empty() ? TavikEnv::ScriptsPath : TTavikPath::PathExtractDir(FFileName);
  const QString chosen = QFileDialog::getSaveFileName(this, "Save Script", QString::fromStdString(folder),
                                                      "Tavik Files (*.tavik *.pas *.inc);;Any Files (*)");
  if (chosen.isEmpty()) return "";
  std::string name = chosen.toStdString();
  if (TTavikPath::PathExtractExt(name).empty()) name += ".tavik";
  return name;
}

namespace {

// Text the editor can show and give back: no NUL in the first block (as
// UTF-16 and images have) and none of the control codes binary files hold.
bool IsEditableText(const std::string& FileName, const std::string& Bytes) {
  constexpr size_t FIRST_BLOCK = 8192;
  return std::string_view(Bytes).substr(0, FIRST_BLOCK).find('\0') == std::string_view::npos &&
         TTavikFile::FileIsText(FileName);
}

}  // namespace

bool TTavikScriptTab::Load(const std::string& FileName) { return ReadFile(FileName, false); }

bool TTavikScriptTab::Reload() { return ReadFile(FFileName, true); }

bool TTavikScriptTab::ReadFile(const std::string& FileName, bool AsEdit) {
  if (FileName.empty()) return false;
  auto fail = [](const std::string& Reason) {
    TavikDialog(ETavikDialogIcon::ERROR, DialogButton(ETavikDialogButton::OK), "Tavik", "Unable to load script: " + Reason);
    return false;
  };
  if (!TTavikFile::FileExists(FileName)) return fail("\"" + FileName + "\" does not exist");
  // A pipe or a device would block the IDE in its read, or never end.
  if (!TTavikFile::FileIsRegular(FileName)) return fail("\"" + FileName + "\" is not a regular file");
  // Before the read: a change while it reads shows at the next look.
  const TFileStamp stamp = TFileStamp::Of(FileName);
  const std::string bytes = TTavikFile::FileRead(FileName);
  if (bytes.empty() && TTavikFile::FileSize(FileName) != 0) return fail("cannot read \"" + FileName + "\"");
  if (AsEdit) {
    // One undoable edit: Ctrl+Z gives back the text the file replaced.
    FEditor->SetText(bytes);
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    FEditor->ResetChangedLines();
  } else {
    SetSavedText(bytes);
  }
  // A file that is not text is shown, never edited: it goes back out only
  // as the very bytes that came in.
  const bool text = IsEditableText(FileName, bytes);
  FEditor->setReadOnly(!text || ::access(FileName.c_str(), W_OK) != 0);
  SetFile(FileName);
  FFileVersion.Remember(stamp, bytes);
  if (!text) FEditor->ShowReadOnlyNotice();
  NotifyIDE(ETavikIDEEvent::TAB_LOADED, TabEventSender(this));
  return true;
}

void TTavikScriptTab::RememberDiskVersion() {
  if (FFileName.empty())
    FFileVersion.Forget();
  else
    FFileVersion.RememberDisk(FFileName);
}

bool TTavikScriptTab::CanClose() {
  // A script whose process has ended, its end not yet taken in, runs no
  // more: there is nothing to stop and nothing to ask.
  if (FScriptRunner && FScriptRunner->Process() != nullptr && FScriptRunner->Process()->Running()) {
    if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->SetCurrentTab(this);
    if (TavikDialog(ETavikDialogIcon::WARNING,
                    DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO), "Tavik",
                    "Script is still running. Forcefully stop this script?") != ETavikDialogButton::YES)
      return false;
    if (FScriptRunner) FScriptRunner->Kill();
  }
  if (!IsModified()) return true;
  if (TavikScriptTabsForm != nullptr) TavikScriptTabsForm->SetCurrentTab(this);
  switch (TavikDialog(ETavikDialogIcon::WARNING,
                      DialogButton(ETavikDialogButton::YES) | DialogButton(ETavikDialogButton::NO) |
                          DialogButton(ETavikDialogButton::ABORT),
                      "Tavik", "Script has been modified. Save this script?")) {
    case ETavikDialogButton::YES:
      return Save(FFileName);
    case ETavikDialogButton::NO:
      return true;
    default:
      return false;
  }
}

bool TTavikScriptTab::SaveBeforeRun() {
  // The file on disk is not what the editor shows when its save failed:
  // running it would run a version the user does not see.
  if (FEditor->isReadOnly() || FFileName.empty() || Save(FFileName)) return true;
  Say("Not run: the script could not be saved", true);
  return false;
}

void TTavikScriptTab::Say(const std::string& Line, bool Error) {
  if (FOutputBox == nullptr) return;
  const EOutputLineFlags flags = Error ? static_cast<EOutputLineFlags>(EOutputLineFlag::RED) : 0;
  FOutputBox->Add(EncodeOutputLineFlags(flags) + Line + "\n");
}

void TTavikScriptTab::StartRunner(const std::function<void(TTavikScriptTabRunner&)>& Start) {
  if (!SaveBeforeRun()) return;
  FEditor->ClearFocusedLines();
  FScriptRunner = std::make_unique<TTavikScriptTabRunner>(this);
  try {
    Start(*FScriptRunner);
  } catch (...) {
    // A child that never started leaves no runner behind.
    FScriptRunner.reset();
    throw;
  }
}

void TTavikScriptTab::Run(uint64_t Window) {
  if (TavikScriptTabsForm != nullptr && TavikScriptTabsForm->CheckFileChanged()) return;
  TStringArray args;
  if (Window != 0) args.push_back("--target=" + std::to_string(Window));
  if (FScriptRunner && FScriptRunner->Ending()) {
    // A Run right after a Stop means a new run: it waits for the old
    // process's end. Saved now, while the user is there for its questions.
    if (FWaitingRun || !SaveBeforeRun()) return;
    FWaitingRun = args;
    Say("Waiting for the stopped script to end, then it runs again", false);
    return;
  }
  if (FScriptRunner) {
    FScriptRunner->Resume();
    return;
  }
  StartRunner([&args](TTavikScriptTabRunner& runner) { runner.Run(args); });
}

void TTavikScriptTab::StartWaitingRun() {
  if (!FWaitingRun || FScriptRunner) return;
  const TStringArray args = *std::exchange(FWaitingRun, std::nullopt);
  try {
    StartRunner([&args](TTavikScriptTabRunner& runner) { runner.Run(args); });
  } catch (const std::exception& e) {
    // No button press to report to: the start's failure goes where the
    // user looks for the run.
    Say(std::string("Not run: ") + e.what(), true);
  }
}

void TTavikScriptTab::Compile() {
  if (TavikScriptTabsForm != nullptr && TavikScriptTabsForm->CheckFileChanged()) return;
  if (FScriptRunner) return;
  StartRunner([](TTavikScriptTabRunner& runner) { runner.Compile(); });
}

void TTavikScriptTab::Pause() {
  if (FScriptRunner) FScriptRunner->Pause();
}

void TTavikScriptTab::Stop() {
  if (FWaitingRun) {
    // The press cancels the run that waits, nothing more: to the runner,
    // already stopping, it would be a second Stop, which kills the script
    // in its terminate procedures. A further press is that second Stop.
    FWaitingRun.reset();
    Say("Not run: stopped while waiting for the last run to end", true);
    return;
  }
  if (FScriptRunner) FScriptRunner->Stop();
}

ETavikScriptState TTavikScriptTab::GetState() const {
  return FScriptRunner ? FScriptRunner->State() : ETavikScriptState::STATE_NONE;
}

std::string TTavikScriptTab::GetStateText() const {
  switch (GetState()) {
    case ETavikScriptState::STATE_PAUSED:
      return "Paused";
    case ETavikScriptState::STATE_RUNNING:
      return FormatMilliseconds(FScriptRunner->TimeRunning(), "hh:mm:ss");
    default:
      return "Stopped";
  }
}

void TTavikScriptTab::GotoLine(int Line) {
  FEditor->SetCaret(Line, 1);
  FEditor->SetTopLine(std::max(1, Line + 1 - FEditor->LinesInWindow() / 2));
}

void TTavikScriptTab::FocusLine(int Line, int Column) {
  FEditor->FocusLine(Line, Column, ERROR_LINE_COLOR);
  if (FEditor->isVisible()) FEditor->setFocus();
}


void TTavikScriptTab::RunnerEnded(TTavikScriptTabRunner* Runner) {
  if (FScriptRunner.get() != Runner) return;
  FScriptRunner.reset();
  // Not from within the ended runner's own call: the start may ask the
  // user (the save's questions). Dropped with the tab.
  if (FWaitingRun)
    gui::QueueAsyncCall([](void* tab) { static_cast<TTavikScriptTab*>(tab)->StartWaitingRun(); }, this, this);
}
